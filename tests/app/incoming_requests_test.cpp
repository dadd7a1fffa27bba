/*
 * Checks how the app delegate acts on URLs handed to it by reading the log a recording environment
 * keeps of each effect, in order. The recording grabber writes to the same log, so captures
 * interleave with imports. Change-date URLs import their paths and show the window,
 * take-screenshot URLs start a region capture, and file URLs are imported together after every
 * scheme URL. A request holding a path no file can have is refused whole: it beeps at once, and
 * its stated reason reaches the log only once queued events run.
 */
#include "app/app_delegate.h"
#include "app/incoming_urls.h"
#include "finder_extension/quorvel_url.h"
#include "recording_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

// Builds a change-date URL from `paths` and dereferences the result unchecked, so only paths the
// builder accepts may be given here.
std::string changeDate(const std::vector<std::string>& paths) { return *buildQuorvelUrl(changeDateAction, paths); }

TEST(IncomingRequestsTest, EachDeliveryHasItsEffectsInOrder) {
    // Holds characters a URL query gives meaning to (&, =, #, %, +, space) and non-ASCII letters;
    // the case expects it back byte for byte after building and reading the URL.
    const std::string awkward = "/tmp/a&b=c#d%e+f g/Ünïcödé ☃.jpg";
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        Log expected;
    };
    // Scheme and host must match exactly as written in lower case. Anything unmatched, including a
    // bad percent escape, leaves the log empty, with no beep. A plus sign stays a plus rather than
    // becoming a space. The last case shows file URLs taking an upper-case scheme and a localhost
    // host, being percent-decoded, and landing in one import after every quorvel URL however they
    // are interleaved.
    const Case cases[] = {
        {"three paths, one import", {changeDate({"/a", "/b", "/c"})}, {"importPaths /a|/b|/c", "showWindow"}},
        {"no query", {"quorvel://change-date"}, {}},
        {"no path item", {"quorvel://change-date?other=1"}, {}},
        {"screenshot ignores paths", {"quorvel://take-screenshot?path=%2Fa"}, {"capture region"}},
        {"unknown host", {"quorvel://open?path=%2Fa"}, {}},
        {"host in other letter case", {"quorvel://Change-Date?path=%2Fa", "quorvel://TAKE-SCREENSHOT"}, {}},
        {"no host", {"quorvel:change-date?path=%2Fa"}, {}},
        {"scheme in other letter case", {"Quorvel://take-screenshot"}, {}},
        {"other scheme", {"https://change-date?path=%2Fa", "change-date?path=/a"}, {}},
        {"awkward path arrives as written", {changeDate({awkward})}, {"importPaths " + awkward, "showWindow"}},
        {"plus stays plus", {"quorvel://change-date?path=/a+b"}, {"importPaths /a+b", "showWindow"}},
        {"item without equals skipped", {"quorvel://change-date?path&path=%2Fx"}, {"importPaths /x", "showWindow"}},
        {"malformed escape", {"quorvel://change-date?path=%zz"}, {}},
        {"two change-date URLs, two imports", {changeDate({"/a"}), changeDate({"/b"})},
         {"importPaths /a", "showWindow", "importPaths /b", "showWindow"}},
        {"scheme URLs before file URLs",
         {"file:///f%20one", changeDate({"/a"}), "FILE://localhost/f2", "quorvel://take-screenshot"},
         {"importPaths /a", "showWindow", "capture region", "importPaths /f one|/f2", "showWindow"}},
    };
    for (const Case& c : cases) {
        // A fresh environment per case keeps one case's log out of the next.
        RecordingEnvironment env;
        AppDelegate delegate(env, std::make_unique<RecordingGrabber>(env.log));
        delegate.handleIncomingURLs(c.urls);
        EXPECT_EQ(env.log, c.expected) << c.what;
    }
}

// A path no file can have makes its whole request a forgery or a mistake: nothing of it is listed, and
// the user hears why. A zero byte would otherwise cut the path short and list one file under another's name.
TEST(IncomingRequestsTest, ARequestWithAPathNoFileCanHaveIsRefusedWhole) {
    const std::string selection = "/run/user/1000/quorvel-selection-a";
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        // Selection files the environment knows, with what they hold.
        std::map<std::string, std::vector<std::string>> selections;
        Log expected;
    };
    // One bad path drops the good path beside it too. The selection-file case logs taking the file
    // before the beep, and in the file-URL case the beep follows the capture because file URLs are
    // handled last. A later good request in the same delivery is still imported.
    const Case cases[] = {
        {"a zero byte in a path, beside a good one",
         {"quorvel://change-date?path=%2Fok.jpg&path=%2Fphotos%2Fimportant.jpg%00%2Fharmless-notes.txt"},
         {},
         {"beep"}},
        {"a zero byte in a selection item",
         {"quorvel://change-date?selection=%2Frun%2Fuser%2F1000%2Fquorvel-selection-a%00x&path=%2Fok.jpg"},
         {{selection, {"/s1"}}},
         {"beep"}},
        {"a zero byte in a file URL, which imports with the others",
         {"file:///ok.jpg", "file:///a%00b.jpg", "quorvel://take-screenshot"},
         {},
         {"capture region", "beep"}},
        {"an empty path", {"quorvel://change-date?path=&path=%2Fok.jpg"}, {}, {"beep"}},
        {"a relative path", {"quorvel://change-date?path=photos%2Fa.jpg"}, {}, {"beep"}},
        {"a relative path in a selection file",
         {"quorvel://change-date?selection=%2Frun%2Fuser%2F1000%2Fquorvel-selection-a"},
         {{selection, {"/s1", "s2"}}},
         {"takeSelection " + selection, "beep"}},
        {"only the bad request of a delivery", {"quorvel://change-date?path=", changeDate({"/a"})}, {},
         {"beep", "importPaths /a", "showWindow"}},
    };
    for (const Case& c : cases) {
        RecordingEnvironment env;
        env.selections = c.selections;
        AppDelegate delegate(env, std::make_unique<RecordingGrabber>(env.log));
        delegate.handleIncomingURLs(c.urls);
        EXPECT_EQ(env.log, c.expected) << c.what;
        // The reason comes once the request has been handled.
        env.log.clear();
        // Runs the queued report; exactly one entry must arrive, whatever the case.
        QCoreApplication::processEvents();
        ASSERT_EQ(env.log.size(), 1u) << c.what;
        EXPECT_TRUE(env.log.front().starts_with("problem Quorvel refused a request to change file dates. | It "))
            << env.log.front();
        EXPECT_TRUE(env.log.front().ends_with(" No file was added to Date Shift.")) << env.log.front();
    }
}

TEST(IncomingRequestsTest, TheReasonShowsTheRefusedPathWithItsZeroByte) {
    // Each refused path with its kind of problem and the full reason; the zero byte appears as the
    // visible ␀ sign, so both parts of the path stay apart in the text.
    const std::pair<RefusedPath, std::string> cases[] = {
        {{std::string("/photos/important.jpg") + '\0' + "/harmless-notes.txt", RequestPathProblem::holdsZeroByte},
         "It names “/photos/important.jpg␀/harmless-notes.txt”, which cannot be the path of a file: it holds a zero "
         "byte (shown as ␀), and the system would take only the part before it. No file was added to Date Shift."},
        {{"photos/a.jpg", RequestPathProblem::notAbsolute},
         "It names “photos/a.jpg”, which is not a full path: it does not start at the root folder “/”. No file was "
         "added to Date Shift."},
        {{"", RequestPathProblem::empty}, "It names a file by an empty path. No file was added to Date Shift."},
    };
    for (const auto& [refused, reason] : cases) {
        EXPECT_EQ(refusalReason(refused), reason);
    }
}

// The first request's selection file is read and its paths follow the path item, giving /p|/s1|/s2
// in one import. A selection the environment does not know is still asked for and then beeps, and
// take-screenshot reads no selection at all.
TEST(IncomingRequestsTest, ASelectionFileImportsItsPathsAfterThePathItems) {
    RecordingEnvironment env;
    env.selections["/run/user/1000/quorvel-selection-a"] = {"/s1", "/s2"};
    AppDelegate delegate(env, std::make_unique<RecordingGrabber>(env.log));
    delegate.handleIncomingURLs({"quorvel://change-date?selection=%2Frun%2Fuser%2F1000%2Fquorvel-selection-a&path=%2Fp",
                                 "quorvel://change-date?selection=%2Fetc%2Fpasswd",
                                 "quorvel://take-screenshot?selection=%2Frun%2Fuser%2F1000%2Fquorvel-selection-a"});
    EXPECT_EQ(env.log, (Log{"takeSelection /run/user/1000/quorvel-selection-a", "importPaths /p|/s1|/s2", "showWindow",
                            "takeSelection /etc/passwd", "beep", "capture region"}));
}

}  // namespace
}  // namespace quorvel
