/*
 * Tests how a file's embedded date is found and what snapshot reports. SetUpTestSuite makes one
 * shared folder of images, movies and plain files for the whole suite, writes their Exif or movie
 * metadata, and records in ok whether the fixtures could be made. The fixtures table pairs each
 * file with the text readEmbeddedDate must show, and the tests derive from it the expected kind
 * and whether a value exists. Other tests compare the combined readers with the separate ones,
 * check that a pipe is never opened, read HEIF Exif through libheif, and make sure reading moves
 * no date.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/exif_date_reader.h"
#include "dateshift/movie_date_reader.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <tuple>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

struct Fixture {
    const char* name;
    const char* display;  // what readEmbeddedDate shows in Berlin time
};

// Metadata segments reaching past the first 64 KiB of the file.
void writeLargeMetadata(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    image->exifData()["Exif.Photo.UserComment"] = "charset=Ascii " + std::string(40000, 'x');
    // The date sits next to a 40000-character user comment and a 50000-character JPEG comment. The
    // fixtures table expects it to be found all the same.
    image->exifData()["Exif.Photo.DateTimeOriginal"] = "2020:02:02 02:02:00";
    image->setComment(std::string(50000, 'y'));
    image->writeMetadata();
}

// Every fixture is made once; ffmpeg is too slow to run per test.
class EmbeddedDateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Allocated with new so it outlives every test; TearDownTestSuite deletes it.
        folder = new ScratchFolder;
        const ScratchFolder& f = *folder;
        const char* original = "Exif.Photo.DateTimeOriginal";
        // The && chain stops at the first fixture that cannot be made. ok then stays false, no
        // metadata is written, and SetUp sends every test through QUORVEL_SKIP_OR_FAIL_ON_CI.
        ok = makeImage(f / "photo.jpg") && makeImage(f / "tiff-date.jpg") && makeImage(f / "bad-original.jpg") &&
              makeImage(f / "plain.jpg") && makeImage(f / "large-metadata.jpg") && makeImage(f / "photo.png") && makeImage(f / "photo.tif") &&
              makeImage(f / "photo.webp") &&
              makeMovie(f / "iphone.mov", "-movflags use_metadata_tags -metadata com.apple.quicktime.creationdate=2024-03-15T14:30:00+0500") &&
              makeMovie(f / "dated.mp4", "-metadata 'date=2021:04:05 06:07:08' -metadata creation_time=2020-01-01T00:00:00Z") &&
              makeMovie(f / "container.mp4", "-metadata creation_time=2024-03-15T14:30:00Z") &&
              makeMovie(f / "container.mkv", "-metadata creation_time=2024-03-15T14:30:00Z") && makeMovie(f / "undated.mp4", "");
        if (!ok) return;
        writeExif(f / "photo.jpg", {{original, "2024:03:15 14:30:00"}});
        writeExif(f / "tiff-date.jpg", {{"Exif.Image.DateTime", "2023:01:02 03:04:05"}});
        // The original date is unreadable text, so the digitized date is the one expected.
        writeExif(f / "bad-original.jpg", {{original, "not a date"}, {"Exif.Photo.DateTimeDigitized", "2022:05:06 07:08:09"}});
        writeLargeMetadata(f / "large-metadata.jpg");
        writeExif(f / "photo.png", {{original, "2021:01:01 10:00:00"}});
        writeExif(f / "photo.tif", {{original, "2021:01:01 11:00:00"}});
        writeExif(f / "photo.webp", {{original, "2021:01:01 12:00:00"}});
        // A text file holding a date-like string must still give no date, because only metadata
        // counts.
        writeText(f / "notes.txt", "2024:03:15 14:30:00 is not a date of this file\n");
        writeText(f / "empty", "");
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override {
        if (!ok) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg could not make the fixtures");
    }

    static std::string path(const char* name) { return *folder / name; }

    // dated.mp4 shows its date tag rather than its 2020 creation_time. The container files show
    // creation_time in Berlin winter time, so 14:30Z appears as 15:30.
    static constexpr Fixture fixtures[] = {
        {"photo.jpg", "2024-03-15 14:30 (Date taken)"},
        {"tiff-date.jpg", "2023-01-02 03:04 (Date taken)"},
        {"bad-original.jpg", "2022-05-06 07:08 (Date taken)"},
        {"photo.png", "2021-01-01 10:00 (Date taken)"},
        {"photo.tif", "2021-01-01 11:00 (Date taken)"},
        {"photo.webp", "2021-01-01 12:00 (Date taken)"},
        {"plain.jpg", "(none)"},
        {"large-metadata.jpg", "2020-02-02 02:02 (Date taken)"},
        {"iphone.mov", "2024-03-15 10:30 (Media created)"},  // 09:30 UTC
        {"dated.mp4", "2021-04-05 06:07 (Media created)"},
        {"container.mp4", "2024-03-15 15:30 (Content created)"},
        {"container.mkv", "2024-03-15 15:30 (Content created)"},
        {"undated.mp4", "(none)"},
        {"notes.txt", "(none)"},
        {"empty", "(none)"},
    };

    BerlinTime zone;
    // ok stays false until every fixture has been made and written; SetUp checks it before each
    // test.
    static inline ScratchFolder* folder = nullptr;
    static inline bool ok = false;
};

TEST_F(EmbeddedDateTest, SourcesInOrderWithKindAndDisplay) {
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const EmbeddedDate date = readEmbeddedDate(path(fixture.name));
        EXPECT_EQ(date.display, fixture.display);
        const std::string display = fixture.display;
        const std::size_t open = display.find(" (");
        // The kind is the text inside the parentheses. For "2024-03-15 14:30 (Date taken)", open
        // is 16, so the substring from 18 of length 29-19 is "Date taken". A display without " ("
        // means no kind and no value.
        EXPECT_EQ(date.kind, open == std::string::npos ? "" : display.substr(open + 2, display.size() - open - 3));
        EXPECT_EQ(date.value.has_value(), open != std::string::npos);
    }
    const auto photo = readEmbeddedDate(path("photo.jpg"));
    EXPECT_EQ(photo.value, (Timestamp{BerlinTime::utc(2024, 3, 15, 13, 30, 0), 0}));
    // container.mp4 was written with 14:30Z, so its value is that instant, unlike photo.jpg, whose
    // 14:30 is local.
    EXPECT_EQ(readEmbeddedDate(path("container.mp4")).value, (Timestamp{BerlinTime::utc(2024, 3, 15, 14, 30, 0), 0}));
}

// The first-bytes check may only spare work: on every fixture the result must be what asking
// each reader, whatever the file, gives.
TEST_F(EmbeddedDateTest, FirstBytesCheckChangesNoResult) {
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string file = path(fixture.name);
        const QuietFile opened(file);
        // Each reader is asked directly: libheif first, Exiv2 only when libheif finds nothing,
        // then the movie reader. readEmbeddedDate must return the first of the Exif, media-created
        // and content-created dates that exists.
        auto exif = readExifDateWithLibheif(opened);
        if (!exif) exif = readExifDateWithExiv2(opened, file);
        const std::optional<Timestamp> taken = exif ? std::optional(exif->local) : std::nullopt;
        const MovieDates movie = readMovieDates(opened);
        EXPECT_EQ(readExifDate(file), taken);
        EXPECT_EQ(readQuickTimeDate(file), movie.mediaCreated);
        EXPECT_EQ(readContentCreationDate(file), movie.contentCreated);
        const auto first = taken ? taken : movie.mediaCreated ? movie.mediaCreated : movie.contentCreated;
        EXPECT_EQ(readEmbeddedDate(file).value, first);
    }
}

TEST_F(EmbeddedDateTest, APipeIsNeverOpenedForReading) {
    const std::string pipe = *folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readEmbeddedDate(pipe).display, "(none)");  // would block for ever if opened
    // snapshot must not open the pipe either, yet still succeed because the pipe exists.
    const auto snap = snapshot(pipe);
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(snap->embedded.display, "(none)");
}

// libheif writes the Exif item with its offset header, the way cameras and phones do.
bool makeHeif(const std::string& path, const std::string& original) {
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    // HEVC is tried first and AV1 second. With neither encoder, false is returned and the test
    // skips or fails on CI.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok &&
        heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &encoder).code != heif_error_Ok)
        return false;
    heif_image* image = nullptr;
    // A 64x64 4:2:0 image has a 64-sample luma plane and two 32-sample chroma planes. Each plane
    // is filled with 128 over stride times side bytes.
    heif_image_create(64, 64, heif_colorspace_YCbCr, heif_chroma_420, &image);
    for (const auto& [channel, side] : {std::pair{heif_channel_Y, 64}, {heif_channel_Cb, 32}, {heif_channel_Cr, 32}}) {
        heif_image_add_plane(image, channel, side, side, 8);
        int stride = 0;
        std::memset(heif_image_get_plane(image, channel, &stride), 128, static_cast<std::size_t>(stride * side));
    }
    heif_image_handle* handle = nullptr;
    const bool encoded = heif_context_encode_image(context.get(), image, encoder, nullptr, &handle).code == heif_error_Ok;
    // The encoder and image are released before the early return on a failed encode. The handle is
    // released once the Exif item is written, and the unique_ptr frees the context.
    heif_encoder_release(encoder);
    heif_image_release(image);
    if (!encoded) return false;
    Exiv2::ExifData exif;
    exif["Exif.Photo.DateTimeOriginal"] = original;
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, exif);
    const bool written = heif_context_add_exif_metadata(context.get(), handle, tiff.data(), static_cast<int>(tiff.size())).code == heif_error_Ok &&
                         heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok;
    heif_image_handle_release(handle);
    return written;
}

TEST_F(EmbeddedDateTest, HeifExifComesThroughLibheif) {
    const std::string file = *folder / "phone.heic";
    if (!makeHeif(file, "2024:03:15 14:30:00")) QUORVEL_SKIP_OR_FAIL_ON_CI("libheif has no HEVC or AV1 encoder here");
    EXPECT_EQ(readEmbeddedDate(file).display, "2024-03-15 14:30 (Date taken)");
    const auto fromLibheif = readExifDateWithLibheif(QuietFile(file));
    ASSERT_TRUE(fromLibheif.has_value());
    EXPECT_EQ(fromLibheif->local, readEmbeddedDate(file).value);
}

// The dates of a file as one comparable value.
std::tuple<Timestamp, Timestamp, Timestamp> allDates(const std::string& path) {
    const StatDates dates = statDates(path);
    return {dates.modified, dates.accessed, dates.born};
}

// Looking at a file must not change the dates Date Shift is there to manage. Each file's access
// date is set before its modification date, which a relatime mount moves on the first read.
TEST_F(EmbeddedDateTest, ReadingMovesNoDate) {
    // The control file shows whether a read moves access dates here. If reading leaves accessed as
    // set, a moved date could never be seen, so the test skips.
    const Timestamp modified{1700000000, 123456789}, accessed{1600000000, 987654321};
    const std::string control = *folder / "control.txt";
    writeText(control, "read me");
    ASSERT_TRUE(setDates(control, modified, accessed));
    std::ifstream(control).get();
    if (statDates(control).accessed == accessed) GTEST_SKIP() << "this file system never moves access dates";

    std::vector<std::pair<std::string, std::string>> files;  // path, what its snapshot shows
    for (const auto& fixture : fixtures) files.emplace_back(path(fixture.name), fixture.display);
    // ExifTool keeps a PNG's Exif in an eXIf chunk, as cameras and phones do.
    const std::string png = *folder / "exif-chunk.png";
    // The PNG joins the list only if the shell command succeeds, since ExifTool may not be
    // installed.
    if (makeImage(png) && std::system(("exiftool -q -overwrite_original '-DateTimeOriginal=2021:01:01 13:00:00' '" + png + "'").c_str()) == 0)
        files.emplace_back(png, "2021-01-01 13:00 (Date taken)");
    const std::string heif = *folder / "phone.heic";
    if (makeHeif(heif, "2024:03:15 14:30:00")) files.emplace_back(heif, "2024-03-15 14:30 (Date taken)");

    for (const auto& [file, display] : files) {
        SCOPED_TRACE(file);
        // Dates are reset just before each snapshot, so a change caused by an earlier read cannot
        // be mistaken for one caused by this read.
        ASSERT_TRUE(setDates(file, modified, accessed));
        const auto before = allDates(file);
        const auto snap = snapshot(file);
        ASSERT_TRUE(snap.has_value());
        EXPECT_EQ(snap->embedded.display, display);
        EXPECT_EQ(allDates(file), before);
    }
}

TEST(SnapshotTest, ReadsDatesToTheNanosecondAndNamesTheFile) {
    ScratchFolder folder;
    const std::string file = folder / "report.txt";
    writeText(file, "text");
    const Timestamp modified{1700000000, 123456789}, accessed{1600000000, 987654321};
    ASSERT_TRUE(setDates(file, modified, accessed));
    ASSERT_EQ(symlink(file.c_str(), (folder / "link").c_str()), 0);

    for (const std::string& given : {file, folder / "link"}) {
        SCOPED_TRACE(given);
        const auto snap = snapshot(given);
        ASSERT_TRUE(snap.has_value());
        EXPECT_EQ(snap->path, given);
        EXPECT_EQ(snap->modified, modified);  // a link shows the dates of what it points to
        EXPECT_EQ(snap->accessed, accessed);
        // The birth date is compared only where statDates reports one; otherwise created is
        // compared with itself.
        EXPECT_EQ(snap->created, statDates(file).hasBirth ? statDates(file).born : snap->created);
        EXPECT_EQ(snap->embedded.display, "(none)");
    }
    EXPECT_EQ(snapshot(file)->name, "report.txt");
    EXPECT_EQ(snapshot(folder / "link")->name, "link");
    // A trailing slash is ignored and the folder's last component becomes the name. The root path
    // names itself.
    EXPECT_EQ(snapshot(folder.path() + "/")->name, folder.path().substr(folder.path().rfind('/') + 1));
    EXPECT_EQ(snapshot("/")->name, "/");
}

TEST(SnapshotTest, AMissingFileFailsWithTheSystemError) {
    ScratchFolder folder;
    PosixError error;
    EXPECT_FALSE(snapshot(folder / "gone", &error).has_value());
    // The error carries errno's value together with strerror's text for it.
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.description, std::strerror(ENOENT));
    EXPECT_FALSE(snapshot(folder / "gone").has_value());  // no error wanted, none written
}

}  // namespace
}  // namespace quorvel
