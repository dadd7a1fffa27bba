// The GlobalShortcuts client against a fake portal on a private session bus: run under dbus-run-session.
#include "platform/hot_key_manager.h"
#include "platform/portal/global_shortcuts_portal.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvel {
namespace {

constexpr int patienceMs = 10000;
const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

class GlobalShortcutsPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs a session bus");
        }
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import dbus, gi"}) != 0) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("the fake portal needs python3-dbus and python3-gi");
        }
    }

    void TearDown() override {
        if (fake.state() != QProcess::NotRunning) {
            fake.kill();
            fake.waitForFinished();
        }
        // The next test's fake takes the same name.
        ASSERT_TRUE(QTest::qWaitFor([] { return !registered(); }, patienceMs));
    }

    static bool registered() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName); }

    void startFake(const QString& mode) {
        fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fake.start(QStringLiteral(QUORVEL_FAKE_PORTAL), {mode});
        ASSERT_TRUE(QTest::qWaitFor([] { return registered(); }, patienceMs)) << "the fake portal did not start";
    }

    QDBusMessage callFake(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalName, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.quorvel.test.FakePortal"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }

    // What the fake was asked, in order.
    QJsonArray calls() {
        const QDBusMessage reply = callFake(QStringLiteral("Calls"));
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    }

    std::unique_ptr<HotKeyManager> registeredManager() {
        auto manager = std::make_unique<HotKeyManager>(std::make_unique<GlobalShortcutsPortal>());
        manager->onHotKey = [this](HotKeyID id) { pressed.push_back(id); };
        manager->onDesktopAnswer = [this](const DesktopShortcutAnswer& a) { answers.push_back(a); };
        manager->registerAll(false);
        return manager;
    }

    QProcess fake;
    std::vector<HotKeyID> pressed;
    std::vector<DesktopShortcutAnswer> answers;
};

TEST_F(GlobalShortcutsPortalTest, TheSessionCarriesTheShortcutsWhichAreBoundAndActivated) {
    startFake(QStringLiteral("accept"));
    EXPECT_TRUE(GlobalShortcutsPortal::isOffered());
    auto manager = registeredManager();
    // One key per shortcut: Print for a region, F13 refused.
    EXPECT_EQ(manager->registrationCount(), 3u);
    EXPECT_TRUE(manager->printScreenAvailable());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, patienceMs));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->bound,
              (std::map<std::uint32_t, DesktopShortcut>{{1, {"desktop:Print", true, ""}},
                                                        {2, {"desktop:CTRL+SHIFT+LOGO+4", true, ""}},
                                                        {3, {"desktop:CTRL+SHIFT+LOGO+3", true, ""}}}));

    // The new session lacks them: they are bound.
    const QJsonArray asked = calls();
    ASSERT_EQ(asked.size(), 3);
    const QJsonObject creation = asked[0].toObject();
    const QJsonObject binding = asked[2].toObject();
    EXPECT_EQ(creation["method"].toString(), "CreateSession");
    EXPECT_EQ(asked[1].toObject()["method"].toString(), "ListShortcuts");
    EXPECT_EQ(binding["method"].toString(), "BindShortcuts");
    // Both name the same three shortcuts with their preferred triggers.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        ["region-capture", {"description": "Capture a region", "preferred_trigger": "Print"}],
        ["region-capture-alt", {"description": "Capture a region", "preferred_trigger": "CTRL+SHIFT+LOGO+4"}],
        ["full-screen-capture", {"description": "Capture the display under the pointer",
                                 "preferred_trigger": "CTRL+SHIFT+LOGO+3"}]])").array();
    EXPECT_EQ(creation["options"].toObject()["shortcuts"].toArray(), expected);
    EXPECT_EQ(binding["shortcuts"].toArray(), expected);
    const QString session = binding["session"].toString();
    EXPECT_TRUE(session.endsWith("/" + creation["options"].toObject()["session_handle_token"].toString()));

    // Another session's shortcut and a name of no shortcut of ours do nothing; signals keep their order.
    callFake(QStringLiteral("Activate"), {QStringLiteral("region-capture"), false});
    callFake(QStringLiteral("Activate"), {QStringLiteral("screenshot"), true});
    callFake(QStringLiteral("Activate"), {QStringLiteral("region-capture-alt"), true});
    callFake(QStringLiteral("Activate"), {QStringLiteral("full-screen-capture"), true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() >= 2; }, patienceMs));
    EXPECT_EQ(pressed, (std::vector<HotKeyID>{HotKeyID::regionCaptureAlt, HotKeyID::fullScreenCapture}));

    // Letting the manager go closes the session, which releases the shortcuts.
    manager.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls().size() == 4; }, patienceMs));
    EXPECT_EQ(calls()[3].toObject(), (QJsonObject{{"method", "Close"}, {"session", session}}));
}

// KDE Plasma answers BindShortcuts by opening its settings: a session that already holds the shortcuts
// is not asked to bind them.
TEST_F(GlobalShortcutsPortalTest, ASessionHoldingTheShortcutsIsNotAskedToBindThem) {
    startFake(QStringLiteral("kept"));
    auto manager = registeredManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, patienceMs));
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->bound.at(2), (DesktopShortcut{"desktop:CTRL+SHIFT+LOGO+4", true, ""}));
    QStringList methods;
    for (const QJsonValue call : calls()) {
        methods.push_back(call.toObject()["method"].toString());
    }
    EXPECT_EQ(methods, (QStringList{"CreateSession", "ListShortcuts"}));
}

TEST_F(GlobalShortcutsPortalTest, ARefusalIsReportedAndAPortalWithoutTheInterfaceIsNotUsed) {
    startFake(QStringLiteral("refuse"));
    auto manager = registeredManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, patienceMs));
    EXPECT_EQ(answers, std::vector<DesktopShortcutAnswer>{std::nullopt});
    // The session's Close must reach this fake: once the name is free, a call to it would start the
    // real portal where one is installed.
    manager.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls().last().toObject()["method"] == "Close"; }, patienceMs));
    fake.kill();
    fake.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([] { return !registered(); }, patienceMs));

    startFake(QStringLiteral("absent"));
    EXPECT_FALSE(GlobalShortcutsPortal::isOffered());
    // Asked all the same, the portal's error counts as a refusal.
    answers.clear();
    manager = registeredManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, patienceMs));
    EXPECT_EQ(answers, std::vector<DesktopShortcutAnswer>{std::nullopt});
}

}  // namespace
}  // namespace quorvel
