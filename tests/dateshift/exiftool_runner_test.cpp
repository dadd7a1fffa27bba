/*
 * These tests cover how the ExifTool runner builds its command line, hands files over, picks an
 * executable and reads a run's exit status and output. They cover it at three levels: pure
 * functions that build arguments and lists, real ExifTool and ffmpeg on generated photos and
 * movies, and a small Perl script run in ExifTool's place. The helpers at the top create and read
 * fixtures through the same child-process call the runner uses. The fixture class points TMPDIR at
 * a scratch folder, so each test can check afterwards that no "qvl-files-" folder was left behind.
 */
#include "dateshift/child_process.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/exiftool_hand_over.h"
#include "dateshift/exiftool_runner.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Runs a tool that makes or reads fixtures; fails the test when it does not exit with 0.
std::string runTool(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder = "/") {
    // The child runs with `folder` as its working directory; a failure to start is reported
    // through startError rather than through an exit code.
    const ChildOutcome outcome = runChildProcess(program, arguments, folder);
    EXPECT_FALSE(outcome.startError) << program;
    // A child killed by a signal has exited false, so it fails this check as well as a nonzero
    // code does.
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << program << ": " << outcome.standardError;
    return outcome.standardOutput;
}

// The values of the tags, one a line, in the order asked; "-" for a tag the file lacks.
std::string readTags(const std::string& path, const std::vector<std::string>& tags) {
    // "-s3" prints bare values and "-f" prints "-" for a missing tag, so the output always has one
    // line per tag asked.
    std::vector<std::string> arguments{"-s3", "-f"};
    for (const std::string& tag : tags) arguments.push_back("-" + tag);
    arguments.push_back(path);
    return runTool("/usr/bin/exiftool", arguments);
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement; binary mode keeps
    // "\n" and "\r" in the text as they are.
    std::ofstream(path, std::ios::binary) << text;
}

// Lists what the runner leaves behind: its private folders all begin with "qvl-files-", so a
// nonempty result means one was not removed.
std::vector<std::string> leftoverArgumentFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("qvl-files-")) names.push_back(name);
    }
    return names;
}

TEST(ExiftoolRunnerTest, ArgumentsCarryEachTagWithAnOperatorExifToolAccepts) {
    // runFilesIn places files.txt, errors.txt and skipped.txt inside the given folder, as the
    // expected arguments below show.
    const ExiftoolRunner::RunFiles files = ExiftoolRunner::runFilesIn("/tmp/qvl-files-X");
    const std::vector<std::string> forward{
        "/opt/exiftool/exiftool",
        "-@",
        "/tmp/qvl-files-X/files.txt",
        "-common_args",
        "-overwrite_original_in_place",
        "-P",
        "-AllDates+=0:0:1 2:3:0",
        "-MediaCreateDate+=0:0:1 2:3:0",
        "-MediaModifyDate+=0:0:1 2:3:0",
        "-TrackCreateDate+=0:0:1 2:3:0",
        "-TrackModifyDate+=0:0:1 2:3:0",
        "-Keys:CreationDate+=0:0:1 2:3:0",
        "-ContentCreateDate+=0:0:1 2:3:0",
        "-if3",
        "Image::ExifTool::CanWrite($FileName) or Image::ExifTool::CanWrite($FileType)",
        "-efile",
        "/tmp/qvl-files-X/errors.txt",
        "-efile4",
        "/tmp/qvl-files-X/skipped.txt",
        "-charset",
        "filename=utf8",
    };
    // The argument file comes first. Everything after -common_args applies to every command in
    // that file, so options and tags are written once. The tags cover EXIF plus QuickTime media,
    // track, Keys and item-list dates.
    EXPECT_EQ(ExiftoolRunner::shiftArguments("/opt/exiftool/exiftool", "0:0:1 2:3:0", files), forward);

    // ExifTool refuses "+=-0:0:1 0:0:0", so a negative amount is subtracted instead.
    const auto backward = ExiftoolRunner::shiftArguments("/e", "-0:0:1 0:0:0", files);
    // Index 6 is the first tag, after program, -@, its path, -common_args,
    // -overwrite_original_in_place and -P; index 12 is the seventh and last tag.
    EXPECT_EQ(backward[6], "-AllDates-=0:0:1 0:0:0");
    EXPECT_EQ(backward[12], "-ContentCreateDate-=0:0:1 0:0:0");
    for (const std::string& argument : backward) EXPECT_EQ(argument.find("+="), std::string::npos) << argument;

    // The files marked apart follow the others, each as a command of its own.
    ExiftoolRunner::HandOver handed;
    handed.names = {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"};
    handed.apart = {true, false, true, false};
    // Files not marked apart keep their order in one command. Each marked file then gets its own
    // command, opened by "-execute": b and d first, then a and c.
    EXPECT_EQ(ExiftoolRunner::argumentList(handed), "/b.jpg\n/d.jpg\n-execute\n/a.jpg\n-execute\n/c.jpg");
    handed.names.resize(1);
    handed.apart.resize(1);
    // With one file only, no "-execute" is written, so no empty command precedes it.
    EXPECT_EQ(ExiftoolRunner::argumentList(handed), "/a.jpg");
}

TEST(ExiftoolRunnerTest, EachFileIsHandedOnceAndNamesExifToolCannotTakeBecomeLinks) {
    // One folder holds the inputs; the other receives the links that handOver makes for names it
    // cannot pass as they are.
    ScratchFolder folder, links;
    const std::string photo = folder / "photo.jpg";
    const std::string lineFeed = folder / "line\nfeed.jpg";
    const std::string carriageReturn = folder / "carriage\rreturn.JPG";
    const std::string longName = folder / (std::string(240, 'n') + ".jpeg");
    // A line feed and a space inside the extension, so its link gets no extension at all.
    const std::string oddExtension = folder / "odd\n.j p";
    // Someone else's file, or a link to anywhere, where ExifTool would write its temporary copy.
    const std::string taken = folder / "taken.jpg", planted = folder / "planted.jpg";
    for (const std::string& file : {photo, lineFeed, carriageReturn, longName, oddExtension, taken, planted}) writeText(file, "x");
    // A file already sits where ExifTool would put photo's temporary copy, so this file cannot be
    // handed over as it is.
    writeText(taken + "_exiftool_tmp", "theirs");
    // The temporary-copy slot is a dangling link; it too forces a link for planted.jpg.
    fs::create_symlink(folder / "elsewhere", planted + "_exiftool_tmp");
    fs::create_hard_link(photo, folder / "hard link.jpg");
    fs::create_symlink(photo, folder / "symbolic link.jpg");
    // The FIFO is neither handed over nor reported as a problem, as the expectations show.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);

    // Only ten flags for twelve paths: paths past the end count as not apart, as taken (10) and
    // planted (11) show.
    const ExiftoolRunner::HandOver handed = ExiftoolRunner::handOver(
        {photo, lineFeed, folder / "hard link.jpg", carriageReturn, folder / "symbolic link.jpg", longName,
         oddExtension, folder / "gone.jpg", folder / "pipe.jpg", photo, taken, planted},
        links.path(), {false, false, false, true, false, false, false, false, false, true});

    // Links are named after their slot in `names` (1 to 6) and keep a plain extension such as
    // ".JPG" or ".jpeg"; oddExtension becomes just "4".
    EXPECT_EQ(handed.names, (std::vector<std::string>{photo, links / "1.jpg", links / "2.JPG", links / "3.jpeg",
                                                      links / "4", links / "5.jpg", links / "6.jpg"}));
    // Photo's own path, its hard link, its symbolic link and its repeat (0, 2, 4, 9) share one
    // entry; gone (7) and the pipe (8) map to nothing.
    EXPECT_EQ(handed.pathsOf, (std::vector<std::vector<std::size_t>>{{0, 2, 4, 9}, {1}, {3}, {5}, {6}, {10}, {11}}));
    // A name is apart when any path it stands for is: photo because of index 9, "2.JPG" because of
    // index 3.
    EXPECT_EQ(handed.apart, (std::vector<bool>{true, false, true, false, false, false, false}));
    const std::string targets[] = {lineFeed, carriageReturn, longName, oddExtension, taken, planted};
    // Each link points at the path as it was given, not at a resolved target.
    for (std::size_t k = 1; k < handed.names.size(); ++k) EXPECT_EQ(fs::read_symlink(handed.names[k]), targets[k - 1]);
    // Only beside the files given as they are may ExifTool make its temporary copy.
    EXPECT_EQ(handed.temporaryFiles, std::vector<std::string>{photo + "_exiftool_tmp"});
    // There is one problem slot per input path, and only the missing file carries a message.
    ASSERT_EQ(handed.problems.size(), 12u);
    EXPECT_EQ(handed.problems[7], "No such file or directory");
    EXPECT_EQ(std::count(handed.problems.begin(), handed.problems.end(), std::nullopt), 11);
    // 242 characters plus the 13 of "_exiftool_tmp" make 255, the usual longest file name; one
    // character more is refused.
    EXPECT_FALSE(ExiftoolRunner::takesAsItIs(folder / (std::string(243, 'n'))));
    EXPECT_TRUE(ExiftoolRunner::takesAsItIs(folder / (std::string(242, 'n'))));
}

TEST(ExiftoolRunnerTest, CandidatesKeepTheirOrder) {
    // Two places relative to the executable's folder are checked first, then fixed system paths;
    // without that folder, only the fixed ones are returned.
    EXPECT_EQ(ExiftoolRunner::candidates("/opt/quorvel/bin"),
              (std::vector<std::string>{"/opt/quorvel/bin/../share/quorvel/exiftool/exiftool",
                                        "/opt/quorvel/bin/exiftool/exiftool", "/opt/homebrew/bin/exiftool",
                                        "/usr/local/bin/exiftool", "/usr/bin/exiftool"}));
    EXPECT_EQ(ExiftoolRunner::candidates(std::nullopt),
              (std::vector<std::string>{"/opt/homebrew/bin/exiftool", "/usr/local/bin/exiftool", "/usr/bin/exiftool"}));
}

// Whether every folder from `path` up is owned by root or by us and writable by nobody else.
bool onlyOursFromHereUp(fs::path path) {
    // parent_path of the root is the root itself, so the loop ends through the explicit root check
    // below.
    for (;; path = path.parent_path()) {
        struct stat info {};
        // stat follows links, so the checks apply to each folder's target. A folder writable by
        // group or others, or owned by a third user, ends the walk with false.
        if (::stat(path.c_str(), &info) != 0 || (info.st_uid != 0 && info.st_uid != ::geteuid()) ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (path == path.root_path()) return true;
    }
}

// Another user who can write where a candidate lies could put a script there that runs as us.
TEST(ExiftoolRunnerTest, OnlyACandidateNobodyElseCouldHavePlacedIsRun) {
    // The build folder stands in for a safe place; the temporary folder is writable by everyone.
    const fs::path base = fs::current_path();
    // If a folder above the build folder were open to others, the "safe" folder made below would
    // not really be safe, so the test cannot run.
    if (!onlyOursFromHereUp(base)) GTEST_SKIP() << base << " or a folder above it is writable by others";
    // TMPDIR is set before each scratch folder is created: the build folder for `safe`, /tmp for
    // `anyone`.
    ScopedEnvironment here("TMPDIR", base.string());
    ScratchFolder safe;
    ::chmod(safe.path().c_str(), 0755);
    ScopedEnvironment everyone("TMPDIR", "/tmp");
    ScratchFolder anyone;

    writeText(safe / "plain", "");  // not executable: Perl runs it all the same
    writeText(anyone / "exiftool", "");
    fs::create_directory(safe / "shared");
    ::chmod((safe / "shared").c_str(), 0777);
    writeText(safe / "shared/exiftool", "");
    writeText(safe / "writable", "");
    ::chmod((safe / "writable").c_str(), 0666);
    fs::create_symlink(anyone / "exiftool", safe / "link-out");
    fs::create_symlink(safe / "plain", safe / "link-in");
    // These are refused for the place they lie in, for their own mode, for pointing out of a safe
    // place, for not being a file, or for not existing.
    std::vector<std::string> unsafe{anyone / "exiftool", safe / "shared/exiftool", safe / "writable", safe / "link-out",
                                    safe.path(), safe / "missing"};
    // Giving a file to another uid needs root, so this case is only added when running as root.
    if (::geteuid() == 0) {  // a file another user owns, in a folder of ours
        writeText(safe / "theirs", "");
        ASSERT_EQ(::chown((safe / "theirs").c_str(), 4321, 4321), 0);
        unsafe.push_back(safe / "theirs");
    }

    // With nothing acceptable, firstTrusted gives no path rather than the least bad one.
    EXPECT_EQ(ExiftoolRunner::firstTrusted(unsafe), std::nullopt);
    for (const std::string& path : unsafe) {
        // An unsafe candidate placed first is skipped, and the safe one after it is chosen.
        EXPECT_EQ(ExiftoolRunner::firstTrusted({path, safe / "plain"}), safe / "plain") << path;
    }
    // What runs is the file that was checked, not a link that might later point elsewhere.
    EXPECT_EQ(ExiftoolRunner::firstTrusted({safe / "link-in"}), safe / "plain");
    // The engine finds an ExifTool exactly when the system copy exists on this machine.
    EXPECT_EQ(DateShiftEngine::resolvedExiftoolPath().has_value(), ::access("/usr/bin/exiftool", F_OK) == 0);
}

// Real ExifTool on the kinds of file people shift: a photo, a PNG, a movie and an iPhone movie.
TEST(ExiftoolRunnerTest, ShiftsEmbeddedDatesForwardAndBackInPlace) {
    ScratchFolder folder;
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    // A single 16x16 red frame, made from ffmpeg's lavfi source.
    const std::vector<std::string> still{"-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1"};
    // A 0.2-second clip whose creation time is given in UTC, at 13:30.
    const std::vector<std::string> movie{"-loglevel", "error", "-f", "lavfi", "-i", "color=c=blue:s=16x16:d=0.2",
                                         "-metadata", "creation_time=2024-03-15T13:30:00Z"};
    auto with = [](std::vector<std::string> base, std::initializer_list<std::string> more) {
        base.insert(base.end(), more);
        return base;
    };
    runTool(ffmpeg, with(still, {"photo.jpg"}), folder.path());
    runTool(ffmpeg, with(still, {"picture.png"}), folder.path());
    // The date with its +0100 offset becomes the item-list ContentCreateDate, the tag that keeps
    // an offset in the expectations.
    runTool(ffmpeg, with(movie, {"-metadata", "date=2024-03-15T14:30:00+0100", "clip.mp4"}), folder.path());
    runTool(ffmpeg,
            with(movie, {"-movflags", "use_metadata_tags", "-metadata",
                         "com.apple.quicktime.creationdate=2024-03-15T14:30:00+0100", "iphone.mov"}),
            folder.path());
    // ExifTool writes the EXIF dates that ffmpeg leaves out of the JPEG and the PNG.
    runTool("/usr/bin/exiftool", {"-q", "-overwrite_original", "-AllDates=2024:03:15 14:30:00", "photo.jpg", "picture.png"},
            folder.path());

    // A name ExifTool must take literally, a name that cannot be one line of the argument file
    // (handed over through a link), and a second name for the photo, to show the shift rewrites
    // the file rather than replacing it.
    const std::string awkward = folder / "Fête & \"Ärger\" 'quoted'.jpg";
    const std::string lineFeed = folder / "line\nfeed.jpg";
    fs::rename(folder / "photo.jpg", awkward);
    // The copy keeps the photo's dates, so lineFeed starts with the same values as awkward.
    fs::copy_file(awkward, lineFeed);
    // Someone else's file where ExifTool would make its temporary copy: left as it is.
    const std::string taken = folder / "taken.jpg";
    fs::copy_file(awkward, taken);
    writeText(taken + "_exiftool_tmp", "theirs");
    // The second name raises the link count to 2. Finding 2 afterwards shows the file was
    // rewritten in place, not replaced.
    fs::create_hard_link(awkward, folder / "hard link.jpg");
    // Not every file system takes user attributes, so their check below runs only when this call
    // worked.
    const bool keepsTags = ::setxattr(awkward.c_str(), "user.xdg.tags", "holiday", 7, 0) == 0;
    struct stat before {};
    ::stat(awkward.c_str(), &before);

    // Per file: the tags to read, their values before and after a shift of 1 day 2 h 3 min.
    struct Expectation {
        std::string path;
        std::vector<std::string> tags;
        std::string original;
        std::string shifted;
    };
    // For example, 14:30 on the 15th plus 1 day 2 h 3 min is 16:33 on the 16th. UTC movie dates go
    // from 13:30 to 15:33, and offsets stay as they are.
    const Expectation expectations[] = {
        {awkward,
         {"ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate", "IFD0:ModifyDate"},
         "2024:03:15 14:30:00\n2024:03:15 14:30:00\n2024:03:15 14:30:00\n",
         "2024:03:16 16:33:00\n2024:03:16 16:33:00\n2024:03:16 16:33:00\n"},
        {folder / "hard link.jpg", {"ExifIFD:DateTimeOriginal"}, "2024:03:15 14:30:00\n", "2024:03:16 16:33:00\n"},
        {lineFeed, {"ExifIFD:DateTimeOriginal"}, "2024:03:15 14:30:00\n", "2024:03:16 16:33:00\n"},
        {taken, {"ExifIFD:DateTimeOriginal"}, "2024:03:15 14:30:00\n", "2024:03:16 16:33:00\n"},
        {folder / "picture.png", {"ExifIFD:DateTimeOriginal"}, "2024:03:15 14:30:00\n", "2024:03:16 16:33:00\n"},
        {folder / "clip.mp4",
         {"QuickTime:CreateDate", "Track1:MediaCreateDate", "Track1:TrackModifyDate", "ItemList:ContentCreateDate"},
         "2024:03:15 13:30:00\n2024:03:15 13:30:00\n2024:03:15 13:30:00\n2024:03:15 14:30:00+01:00\n",
         "2024:03:16 15:33:00\n2024:03:16 15:33:00\n2024:03:16 15:33:00\n2024:03:16 16:33:00+01:00\n"},
        {folder / "iphone.mov",
         {"Keys:CreationDate", "Track1:MediaModifyDate", "Track1:TrackCreateDate"},
         "2024:03:15 14:30:00+01:00\n2024:03:15 13:30:00\n2024:03:15 13:30:00\n",
         "2024:03:16 16:33:00+01:00\n2024:03:16 15:33:00\n2024:03:16 15:33:00\n"},
    };
    // The fixtures must hold the expected starting values, or the comparisons below would prove
    // nothing.
    for (const auto& e : expectations) ASSERT_EQ(readTags(e.path, e.tags), e.original) << e.path;

    // One path relative to the current folder: ExifTool runs in its own folder and must still find it.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    // "hard link.jpg" is not passed, yet its dates are checked: they change through awkward, the
    // same file.
    const std::vector<std::string> paths{awkward, lineFeed, taken, "picture.png", folder / "clip.mp4", folder / "iphone.mov"};
    const auto forward = DateShiftEngine::runExifShift(paths, "0:0:1 2:3:0", "/usr/bin/exiftool");
    std::vector<std::string> afterForward;
    for (const auto& e : expectations) afterForward.push_back(readTags(e.path, e.tags));
    struct stat after {};
    ::stat(awkward.c_str(), &after);
    // The negative amount undoes the forward shift, so every tag must end at its original value.
    const auto backward = DateShiftEngine::runExifShift(paths, "-0:0:1 2:3:0", "/usr/bin/exiftool");
    fs::current_path(previous);

    for (const auto& report : {forward, backward}) {
        EXPECT_EQ(report.error, std::nullopt);
        // Each entry empty means every path passed was changed, including the linked and the
        // relative ones.
        EXPECT_THAT(report.notChanged, ::testing::Each(std::nullopt));
    }
    for (std::size_t i = 0; i < std::size(expectations); ++i) {
        EXPECT_EQ(afterForward[i], expectations[i].shifted) << expectations[i].path;
        EXPECT_EQ(readTags(expectations[i].path, expectations[i].tags), expectations[i].original) << expectations[i].path;
    }
    std::ifstream theirs(taken + "_exiftool_tmp");
    // The file sitting in taken's temporary-copy slot must still hold what was put there.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    // The same inode after the shift means the file was rewritten in place rather than replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);  // -P keeps it, to the second
    if (keepsTags) {
        // 7 is the length of "holiday"; the attribute survives because the file was rewritten in
        // place.
        EXPECT_EQ(::getxattr(awkward.c_str(), "user.xdg.tags", nullptr, 0), 7);
    }
}

// A small Perl script stands in for ExifTool, to show how its exit and its output are read.
class StandInTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so `temporary` exists before `tmpdir` points TMPDIR
    // at it.
    ScratchFolder temporary;
    ScratchFolder tools;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path()};

    // Every call overwrites the same "exiftool" file in `tools`; it is run with Perl, so it needs
    // no execute bit.
    std::string standIn(const std::string& perl) {
        const std::string script = tools / "exiftool";
        writeText(script, perl);
        return script;
    }
};

TEST_F(StandInTest, ExitStatusBelowTwoIsSuccessAndAboveIsTheOutput) {
    struct Case {
        const char* perl;
        std::optional<std::string> result;
    };
    const std::string large(200000, 'e');
    // Exit 0 or 1 is success. From 2 up, the result is standard error without leading blanks, a
    // line break, then standard output without trailing line breaks. Silence gives "". In the 3
    // case, standard error is left out of the result.
    const Case cases[] = {
        {"print 'all done'; exit 0;", std::nullopt},
        {"print STDERR 'Warning: nothing to shift'; exit 1;", std::nullopt},
        {"print STDERR \"  Error: bad file\\n\"; print \"0 image files updated\\n\\n\"; exit 2;",
         "Error: bad file\n\n0 image files updated"},
        {"exit 2;", ""},
        {"print STDERR \"\\xff\\xfe broken\"; print 'readable'; exit 3;", "readable"},
        // Far more than a pipe holds, on both streams: reading one only would never end.
        {"print STDERR 'e' x 200000; print 'o' x 200000; exit 2;", large + "\n" + std::string(200000, 'o')},
        {"kill 'KILL', $$;", "ExifTool failed: ended by signal 9 (Killed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perl);
        // The error message is compared exactly, output included, with the script's text given for
        // each case.
        EXPECT_EQ(DateShiftEngine::runExifShift({"/a.jpg"}, "0:0:1 0:0:0", standIn(c.perl)).error, c.result);
    }
    // Every run, whether it succeeded, failed or was killed, removes its argument folder.
    EXPECT_THAT(leftoverArgumentFiles(temporary.path()), ::testing::IsEmpty());
}

TEST_F(StandInTest, ChildRunsInTheScriptFolderAndReadsTheArgumentFileInAPrivateFolder) {
    // The script reports its working folder, the modes of the argument folder and file, whether
    // the folder is named "qvl-files-…", and its first argument. It then echoes the argument file
    // and exits 2, so all of this comes back as the error text.
    const std::string script = standIn(
        "use Cwd; use File::Basename; my $file = $ARGV[1]; my $dir = dirname($file);"
        "my @d = stat($dir); my @s = stat($file); open(my $in, '<', $file) or die; local $/; my $text = <$in>;"
        "$text =~ s/\\Q$dir\\E/<private>/g; my $named = basename($dir) =~ /^qvl-files-/ ? 'named' : 'unnamed';"
        "printf STDERR \"%s %o %o %s %s\", getcwd(), $d[2] & 07777, $s[2] & 0777, $named, $ARGV[0];"
        "print \"[$text]\"; exit 2;");
    const ScratchFolder data;
    for (const char* name : {"one.jpg", "two words.png", "x\ny"}) writeText(data / name, "x");
    const auto report =
        DateShiftEngine::runExifShift({data / "one.jpg", data / "two words.png", data / "x\ny", data / "gone"},
                                      "0:0:1 0:0:0", script);
    // The working folder is the script's own; the folder has mode 700 and the file mode 600.
    // "x\ny" is linked as "2", its slot in the names, with no extension; the missing file is not
    // listed.
    EXPECT_EQ(report.error, tools.path() + " 700 600 named -@\n[" + data / "one.jpg" + "\n" + data / "two words.png" +
                                "\n<private>/2]");
    EXPECT_EQ(report.notChanged,
              (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt,
                                                       "embedded date not changed: No such file or directory"}));
    EXPECT_THAT(leftoverArgumentFiles(temporary.path()), ::testing::IsEmpty());
}

// ExifTool's list of failed files decides; its words on a file, when it has some, say why.
TEST_F(StandInTest, TheFilesExifToolListsAsFailedAreTheOnesNotChanged) {
    // The prelude pairs each argument with the next, reads the names from the -@ file, and defines
    // `list` to write names into one of ExifTool's result files.
    const std::string readNames =
        "my %a; for my $i (0 .. $#ARGV - 1) { $a{$ARGV[$i]} = $ARGV[$i + 1]; }"
        "open(my $in, '<', $a{'-@'}) or die; my @n = map { chomp; $_ } <$in>;"
        "sub list { my ($f, @names) = @_; open(my $o, '>', $f) or die; print $o map { \"$_\\n\" } @names; }";
    const ScratchFolder data;
    const std::vector<std::string> files{data / "good.jpg", data / "bad - really.jpg", data / "notes.txt"};
    for (const std::string& file : files) writeText(file, "x");
    fs::create_hard_link(files[1], data / "bad link.jpg");
    const std::vector<std::string> paths{files[0], files[1], files[2], data / "bad link.jpg"};
    const std::string couldNot = "embedded date not changed: ExifTool could not write the file";
    struct Case {
        std::string perl;
        std::optional<std::string> error;
        std::vector<std::optional<std::string>> notChanged;
    };
    const Case cases[] = {
        {"list($a{'-efile'}, $n[1]); print STDERR \"Warning: Odd - $n[0]\\nError: Bad data - $n[1]\\n\"; exit 1;",
         std::nullopt, {std::nullopt, couldNot + " (Bad data)", std::nullopt, couldNot + " (Bad data)"}},
        {"list($a{'-efile'}, $n[0]); print STDERR \"Error: Bad data - $n[1]\\n\"; exit 1;",
         std::nullopt, {couldNot, std::nullopt, std::nullopt, std::nullopt}},
        // A date ExifTool would not shift: the file is among the changed ones, or the unchanged.
        {"print STDERR \"Warning: Shift results in negative time when shifting CreateDate - $n[0]\\n\"; exit 0;",
         std::nullopt,
         {"embedded dates not all changed: ExifTool: Shift results in negative time when shifting CreateDate",
          std::nullopt, std::nullopt, std::nullopt}},
        // ExifTool exits with 2 when in some command no file is of a type that holds embedded dates.
        {"list($a{'-efile4'}, @n); exit 2;", std::nullopt, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"list($a{'-efile4'}, $n[2]); exit 2;", std::nullopt, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"print STDERR 'Error: stopped'; exit 2;", "Error: stopped", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perl);
        const auto report = DateShiftEngine::runExifShift(paths, "0:0:1 0:0:0", standIn(readNames + c.perl));
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(report.notChanged, c.notChanged);
    }
    EXPECT_THAT(leftoverArgumentFiles(temporary.path()), ::testing::IsEmpty());
}

TEST_F(StandInTest, FailuresToStartAreReported) {
    // The script leaves a ".ran" file beside itself, so the test can see whether it ever ran.
    const std::string script = standIn("open(my $f, '>', $0 . '.ran'); exit 0;");

    // Here the first argument names the interpreter; since it does not exist, the start fails and
    // the system's reason is reported.
    EXPECT_EQ(ExiftoolRunner::runExifShift(tools / "no-perl", {"/a.jpg"}, "0:0:1 0:0:0", script).error,
              "ExifTool failed: No such file or directory");
    EXPECT_EQ(DateShiftEngine::runExifShift({"/a.jpg"}, "0:0:1 0:0:0", tools / "gone/exiftool").error,
              "ExifTool failed: No such file or directory");
    EXPECT_THAT(leftoverArgumentFiles(temporary.path()), ::testing::IsEmpty());

    {
        // The argument folder cannot be made under a missing TMPDIR, so the run stops before
        // ExifTool is started.
        ScopedEnvironment missingFolder("TMPDIR", temporary / "missing");
        const auto message = DateShiftEngine::runExifShift({"/a.jpg"}, "0:0:1 0:0:0", script).error;
        ASSERT_TRUE(message);
        EXPECT_THAT(*message, ::testing::StartsWith("Could not write ExifTool argument file: " + temporary.path() +
                                                    "/missing/qvl-files-"));
        EXPECT_THAT(*message, ::testing::EndsWith(": No such file or directory"));
    }
    // The failed runs never started the script; only the run with a usable TMPDIR creates ".ran".
    EXPECT_FALSE(fs::exists(script + ".ran"));
    EXPECT_EQ(DateShiftEngine::runExifShift({"/a.jpg"}, "0:0:1 0:0:0", script).error, std::nullopt);
    EXPECT_TRUE(fs::exists(script + ".ran"));
}

}  // namespace
}  // namespace quorvel
