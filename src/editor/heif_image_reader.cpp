#include "editor/heif_image_reader.h"

#include <QByteArray>
#include <QColorSpace>
#include <QIODevice>
#include <QPointF>

#include <libheif/heif.h>

namespace quorvel {
namespace {

QIODevice& deviceOf(void* userdata) { return *static_cast<QIODevice*>(userdata); }

// libheif pulls the bytes it needs through these; the table must outlive every context that uses it.
const heif_reader deviceReader{
    .reader_api_version = 1,
    .get_position = [](void* userdata) -> std::int64_t { return deviceOf(userdata).pos(); },
    .read = [](void* data, std::size_t size, void* userdata) -> int {
        const auto wanted = static_cast<qint64>(size);
        return deviceOf(userdata).read(static_cast<char*>(data), wanted) == wanted ? 0 : 1;
    },
    .seek = [](std::int64_t position, void* userdata) -> int { return deviceOf(userdata).seek(position) ? 0 : 1; },
    .wait_for_file_size =
        [](std::int64_t target, void* userdata) {
            return target > deviceOf(userdata).size() ? heif_reader_grow_status_size_beyond_eof
                                                      : heif_reader_grow_status_size_reached;
        },
};

QString messageOf(const heif_error& error) { return QString::fromUtf8(error.message); }

// Phones that write no ICC profile describe their colours this way. Qt knows the sRGB curve, gamma
// curves and linear light; the video curves of the BT.709 family are shown as sRGB, as displays do.
// Curves Qt cannot convert from (PQ, HLG) leave the pixels as decoded.
QColorSpace colorSpaceOf(const heif_color_profile_nclx& nclx) {
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (nclx.transfer_characteristics) {
        case heif_transfer_characteristic_IEC_61966_2_1:
        case heif_transfer_characteristic_unspecified:
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
            break;
        case heif_transfer_characteristic_linear:
            transfer = QColorSpace::TransferFunction::Linear;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.2f;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = 2.8f;
            break;
        default:
            return {};
    }
    return QColorSpace(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
                       QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
                       QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
                       QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), transfer, gamma);
}

// The ICC profile where the file has one, else its coded colour description; invalid without either.
QColorSpace colorSpaceOf(const heif_image_handle& handle) {
    if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(&handle); size > 0) {
        QByteArray icc(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(&handle, icc.data()).code == heif_error_Ok) {
            if (QColorSpace space = QColorSpace::fromIccProfile(icc); space.isValid()) {
                return space;
            }
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(&handle, &nclx).code != heif_error_Ok) {
        return {};
    }
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> owned(
        nclx, heif_nclx_color_profile_free);
    return colorSpaceOf(*nclx);
}

}  // namespace

bool HeifImageReader::canRead(QIODevice& device) {
    // The file-type box, with its list of brands, comes first and is short.
    const QByteArray start = device.peek(64);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.constData());
    const int size = static_cast<int>(start.size());
    // Every HEIF still image, AVIF included, lists the brand "mif1"; early HEIC files name only "heic".
    return heif_has_compatible_brand(bytes, size, "mif1") == 1 ||
           heif_check_filetype(bytes, size) == heif_filetype_yes_supported;
}

HeifImageReader::HeifImageReader(QIODevice& device)
    : context(heif_context_alloc(), heif_context_free), primary(nullptr, heif_image_handle_release) {
    if (const heif_error reading = heif_context_read_from_reader(context.get(), &deviceReader, &device, nullptr);
        reading.code != heif_error_Ok) {
        error = messageOf(reading);
        return;
    }
    heif_image_handle* handle = nullptr;
    if (const heif_error finding = heif_context_get_primary_image_handle(context.get(), &handle);
        finding.code != heif_error_Ok) {
        error = messageOf(finding);
        return;
    }
    primary.reset(handle);
}

HeifImageReader::~HeifImageReader() = default;

QSize HeifImageReader::size() const {
    if (!primary) {
        return {};
    }
    // Sizes are given after the file's rotation and cropping.
    return {heif_image_handle_get_width(primary.get()), heif_image_handle_get_height(primary.get())};
}

QImage HeifImageReader::read() {
    if (!primary) {
        return {};
    }
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    // The editor works in 8 bits a channel; libheif applies the rotation and mirroring by default.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (const heif_error decoding = heif_decode_image(primary.get(), &decoded, heif_colorspace_RGB,
                                                      heif_chroma_interleaved_RGBA, options.get());
        decoding.code != heif_error_Ok) {
        error = messageOf(decoding);
        return {};
    }
    int stride = 0;
    uchar* pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    if (pixels == nullptr) {
        heif_image_release(decoded);
        error = QStringLiteral("libheif returned no pixels");
        return {};
    }
    const QImage::Format format = !heif_image_handle_has_alpha_channel(primary.get()) ? QImage::Format_RGBX8888
                                  : heif_image_handle_is_premultiplied_alpha(primary.get())
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    // The image keeps libheif's pixels rather than a copy of them.
    QImage image(
        pixels, heif_image_get_width(decoded, heif_channel_interleaved),
        heif_image_get_height(decoded, heif_channel_interleaved), stride, format,
        [](void* owned) { heif_image_release(static_cast<heif_image*>(owned)); }, decoded);
    image.setColorSpace(colorSpaceOf(*primary));
    return image;
}

}  // namespace quorvel
