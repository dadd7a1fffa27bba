#include "image_output/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <new>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// Level 1 with the Up filter: screenshots are mostly flat areas and repeated rows, where this is
// within a few per cent of the default level's size at a fraction of its time.
constexpr int compressionLevel = 1;
constexpr unsigned char upFilter = 2;
constexpr int minimumRowsPerBand = 64;
constexpr int bandsPerCore = 4;
constexpr std::size_t largestChunk = 1 << 24;

// Rows [firstRow, endRow) filtered and deflated on their own; the pieces of all bands, concatenated,
// form one zlib stream because every band but the last ends on a byte boundary without finishing.
struct Band {
    int firstRow = 0;
    int endRow = 0;
    QByteArray deflated;
    uLong adler = 0;
    std::size_t rawLength = 0;
    bool ok = false;
};

// The Up filter: each byte minus the byte above it (`above` is zeros for the first row). With 3
// channels the alpha is dropped, and the result is the row's alpha values ANDed together, 255 when
// the row is opaque.
uchar filterRow(const uchar* row, const uchar* above, int width, int channels, unsigned char* out) {
    *out++ = upFilter;
    if (channels == 4) {
        for (int i = 0; i < 4 * width; ++i) {
            out[i] = static_cast<unsigned char>(row[i] - above[i]);
        }
        return 255;
    }
    uchar alpha = 255;
    for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<unsigned char>(row[4 * x] - above[4 * x]);
        out[3 * x + 1] = static_cast<unsigned char>(row[4 * x + 1] - above[4 * x + 1]);
        out[3 * x + 2] = static_cast<unsigned char>(row[4 * x + 2] - above[4 * x + 2]);
        alpha &= row[4 * x + 3];
    }
    return alpha;
}

bool deflateInto(z_stream& stream, QByteArray& out, int flush) {
    int status = Z_OK;
    do {
        if (stream.avail_out == 0) {
            const qsizetype used = out.size();
            out.resize(used + std::max<qsizetype>(used / 2, 1 << 16));
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            stream.avail_out = static_cast<uInt>(out.size() - used);
        }
        status = deflate(&stream, flush);
    } while (stream.avail_out == 0 && status == Z_OK);
    return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
}

// With `transparency` given, the band stops as soon as it, or another band, meets a pixel that is
// not opaque, and says so there. With `rgbCopy` given, each row is also copied there as RGB while it
// is in the cache.
void compressBand(const QImage& rgba, int channels, bool first, bool last, Band& band,
                  std::atomic<bool>* transparency, const RgbCopy* rgbCopy) {
    try {
        z_stream stream{};
        if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return;
        }
        const std::size_t rowLength = 1 + static_cast<std::size_t>(rgba.width()) * channels;
        std::vector<unsigned char> row(rowLength);
        const std::vector<uchar> zeros(band.firstRow == 0 ? 4 * static_cast<std::size_t>(rgba.width()) : 0);
        band.rawLength = rowLength * static_cast<std::size_t>(band.endRow - band.firstRow);
        band.adler = adler32(0, nullptr, 0);
        // The zlib header opens the first band.
        band.deflated.resize(std::max<qsizetype>(static_cast<qsizetype>(band.rawLength / 8), 1 << 16));
        qsizetype start = 0;
        if (first) {
            band.deflated[0] = 0x78;
            band.deflated[1] = 0x01;
            start = 2;
        }
        stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data() + start);
        stream.avail_out = static_cast<uInt>(band.deflated.size() - start);
        bool ok = true;
        for (int y = band.firstRow; y < band.endRow && ok; ++y) {
            const uchar* above = y > 0 ? rgba.constScanLine(y - 1) : zeros.data();
            if (filterRow(rgba.constScanLine(y), above, rgba.width(), channels, row.data()) != 255 &&
                transparency != nullptr) {
                transparency->store(true);
            }
            if (transparency != nullptr && transparency->load()) {
                deflateEnd(&stream);
                return;
            }
            if (rgbCopy != nullptr) {
                copyRgb(rgba.constScanLine(y), rgba.width(), rgbCopy->rows + rgbCopy->stride * static_cast<std::size_t>(y));
            }
            band.adler = adler32(band.adler, row.data(), static_cast<uInt>(rowLength));
            stream.next_in = row.data();
            stream.avail_in = static_cast<uInt>(rowLength);
            ok = deflateInto(stream, band.deflated, Z_NO_FLUSH);
        }
        ok = ok && deflateInto(stream, band.deflated, last ? Z_FINISH : Z_SYNC_FLUSH);
        band.deflated.truncate(band.deflated.size() - stream.avail_out);
        deflateEnd(&stream);
        band.ok = ok;
    } catch (const std::bad_alloc&) {
        band.ok = false;
    }
}

void appendToBuffer(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void flushNothing(png_structp) {}

// libpng reports errors by a long jump back here; this frame holds nothing that needs destroying.
bool writePng(QByteArray& out, const QImage& rgba, int channels, int dotsPerMeter, const std::vector<Band>& bands) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToBuffer, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()), static_cast<png_uint_32>(rgba.height()), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, static_cast<png_uint_32>(dotsPerMeter), static_cast<png_uint_32>(dotsPerMeter),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The image data was compressed by the bands; it goes out as IDAT chunks as it stands.
    static const png_byte idat[5] = "IDAT";
    for (const Band& band : bands) {
        const auto* data = reinterpret_cast<png_const_bytep>(band.deflated.constData());
        for (std::size_t done = 0, size = static_cast<std::size_t>(band.deflated.size()); done < size;) {
            const std::size_t length = std::min(largestChunk, size - done);
            png_write_chunk(png, idat, data + done, length);
            done += length;
        }
    }
    static const png_byte iend[5] = "IEND";
    png_write_chunk(png, iend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

int coresToUse() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// A few bands per core, so that a core that finishes early, or gets more time, takes on more.
std::vector<Band> bandsFor(int height) {
    const int count = std::clamp(height / minimumRowsPerBand, 1, bandsPerCore * coresToUse());
    std::vector<Band> bands(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[static_cast<std::size_t>(i)].firstRow = height * i / count;
        bands[static_cast<std::size_t>(i)].endRow = height * (i + 1) / count;
    }
    return bands;
}

void compressAll(const QImage& rgba, int channels, std::vector<Band>& bands, std::atomic<bool>* transparency,
                 const RgbCopy* rgbCopy) {
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < bands.size(); i = next++) {
            compressBand(rgba, channels, i == 0, i + 1 == bands.size(), bands[i], transparency, rgbCopy);
        }
    };
    std::vector<std::jthread> workers;
    for (int i = 1; i < std::min(coresToUse(), static_cast<int>(bands.size())); ++i) {
        workers.emplace_back(work);
    }
    work();
}

// `transparency`, when given, is set if the image turns out not to be opaque; nothing is made then.
std::optional<QByteArray> encode(const QImage& rgba, int channels, int dotsPerMeter, std::atomic<bool>* transparency,
                                 const RgbCopy* rgbCopy) {
    std::vector<Band> bands = bandsFor(rgba.height());
    compressAll(rgba, channels, bands, transparency, rgbCopy);
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : bands) {
        if (!band.ok) {
            return std::nullopt;
        }
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        bands.back().deflated.append(static_cast<char>((adler >> shift) & 0xFF));
    }

    qsizetype compressed = 0;
    for (const Band& band : bands) {
        compressed += band.deflated.size();
    }
    QByteArray out;
    out.reserve(compressed + 1024);  // the chunks' headers and the rest of the file are small
    if (!writePng(out, rgba, channels, dotsPerMeter, bands)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<EncodedPng> encodePng(const QImage& image, int dotsPerMeter, std::optional<RgbCopy> rgbCopy) {
    const QImage rgba = inRgbaBytes(image);
    if (rgba.isNull()) {
        return std::nullopt;
    }
    // Screenshots are opaque: RGB first, with the alpha checked on the way.
    std::atomic<bool> transparency = false;
    auto bytes = encode(rgba, 3, dotsPerMeter, rgba.hasAlphaChannel() ? &transparency : nullptr,
                        rgbCopy ? &*rgbCopy : nullptr);
    if (!transparency) {
        return bytes ? std::optional<EncodedPng>({*bytes, {rgba, 3}}) : std::nullopt;
    }
    const auto rows = rgbaRows(rgba);
    if (!rows) {
        return std::nullopt;
    }
    bytes = encode(rows->image, rows->channels, dotsPerMeter, nullptr, nullptr);
    return bytes ? std::optional<EncodedPng>({*bytes, *rows}) : std::nullopt;
}

}  // namespace quorvel
