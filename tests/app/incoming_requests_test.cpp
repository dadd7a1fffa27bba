#include "app/app_delegate.h"
#include "finder_extension/quorvel_url.h"
#include "recording_environment.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

std::string changeDate(const std::vector<std::string>& paths) { return *buildQuorvelUrl(changeDateAction, paths); }

TEST(IncomingRequestsTest, EachDeliveryHasItsEffectsInOrder) {
    const std::string awkward = "/tmp/a&b=c#d%e+f g/Ünïcödé ☃.jpg";
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        Log expected;
    };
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
        {"item without equals skipped, empty value kept",
         {"quorvel://change-date?path&path=&path=%2Fx"},
         {"importPaths |/x", "showWindow"}},
        {"malformed escape", {"quorvel://change-date?path=%zz"}, {}},
        {"two change-date URLs, two imports", {changeDate({"/a"}), changeDate({"/b"})},
         {"importPaths /a", "showWindow", "importPaths /b", "showWindow"}},
        {"scheme URLs before file URLs",
         {"file:///f%20one", changeDate({"/a"}), "FILE://localhost/f2", "quorvel://take-screenshot"},
         {"importPaths /a", "showWindow", "capture region", "importPaths /f one|/f2", "showWindow"}},
    };
    for (const Case& c : cases) {
        RecordingEnvironment env;
        AppDelegate delegate(env, std::make_unique<RecordingGrabber>(env.log));
        delegate.handleIncomingURLs(c.urls);
        EXPECT_EQ(env.log, c.expected) << c.what;
    }
}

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
