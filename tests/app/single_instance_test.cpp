// Two real processes: this test's own SingleInstance or a running `quorvel`, and later starts of
// `quorvel` that hand their command lines over.
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace quorvel {
namespace {

constexpr int patienceMs = 20000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        QDir().mkpath(home.filePath("config"));
    }

    // A start of the real program in the application mode, with this test's folders.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingDirectory = QString()) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(workingDirectory.isEmpty() ? home.path() : workingDirectory);
        process->start(QUORVEL_PROGRAM, arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Starts the program with `arguments` and expects it to hand them over and end with 0.
    void handOver(const QStringList& arguments) {
        const auto process = start(arguments);
        // The primary may be this very process: keep its event loop turning while waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, patienceMs))
            << arguments.join(' ').toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    // Makes this test the primary, recording what arrives.
    std::unique_ptr<SingleInstance> becomePrimary() {
        auto primary = std::make_unique<SingleInstance>(runtime.path());
        EXPECT_EQ(primary->claim({"/", {}}), SingleInstance::Outcome::primary);
        primary->onHandover = [this](const Handover& handover) { received.push_back(handover); };
        return primary;
    }

    // Sends raw bytes and waits until the primary has hung up.
    void sendRaw(const SingleInstance& primary, const std::string& bytes) {
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        ASSERT_TRUE(socket.waitForConnected(patienceMs));
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, patienceMs));
    }

    QTemporaryDir runtime;
    QTemporaryDir home;
    std::vector<Handover> received;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirCommandLinesToThePrimaryAndEnd) {
    const auto primary = becomePrimary();
    const QStringList deliveries[] = {
        {"quorvel://change-date?path=%2Ftmp%2Fa%26b", "file:///tmp/x"},
        {"--open", "relative/picture.png", "folder"},
        {},
    };
    for (const QStringList& arguments : deliveries) {
        received.clear();
        handOver(arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
        std::vector<std::string> expected;
        for (const QString& argument : arguments) {
            expected.push_back(argument.toStdString());
        }
        EXPECT_EQ(received.front(), (Handover{QFile::encodeName(home.path()).toStdString(), expected}));
    }
}

TEST_F(SingleInstanceTest, MalformedFramesAreDroppedAndTheNextGoodOneArrives) {
    const auto primary = becomePrimary();
    sendRaw(*primary, std::string("\xff\xff\xff\xff", 4));                // longer than allowed
    sendRaw(*primary, std::string("\0\0\0\x04" "abc\0", 8));               // no absolute folder
    sendRaw(*primary, std::string("\0\0\0\x03" "/a\0" "extra", 12));      // bytes after the frame
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    sendRaw(*primary, *encodeHandover({"/w", {"x"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
    EXPECT_EQ(received, std::vector<Handover>{(Handover{"/w", {"x"}})});
}

TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "becoming another user needs root";
    }
    const auto primary = becomePrimary();
    // Open the folder and the socket to everybody, so that only the peer check stands in the way.
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    const QByteArray socketPath = QFile::encodeName(primary->socketPath());
    ASSERT_EQ(chmod(socketPath.constData(), 0777), 0);
    const std::string frame = *encodeHandover({"/", {"quorvel://take-screenshot"}});

    const pid_t child = fork();
    if (child == 0) {
        // Plain system calls only: this is a copy of a process with threads.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            _exit(3);
        }
        [[maybe_unused]] const ssize_t sent = write(fd, frame.data(), frame.size());
        char byte;
        while (read(fd, &byte, 1) > 0) {
        }
        _exit(0);  // the primary hung up
    }
    int status = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, patienceMs));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstanceTest, AStartAfterAKilledPrimaryTakesOverItsLeftoverSocket) {
    QLocalSocket probe;
    const QString socketPath = runtime.filePath("quorvel.socket");
    const auto listening = [&] {
        probe.connectToServer(socketPath);
        const bool connected = probe.waitForConnected(200);
        probe.abort();
        return connected;
    };
    const auto first = start({});
    ASSERT_TRUE(QTest::qWaitFor(listening, patienceMs));
    kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(patienceMs));
    ASSERT_TRUE(QFile::exists(socketPath));

    const auto second = start({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            qint64 pid = 0;
            QString host, application;
            return QLockFile(runtime.filePath("quorvel.lock")).getLockInfo(&pid, &host, &application) &&
                   pid == second->processId() && listening();
        },
        patienceMs));
    handOver({});
    EXPECT_EQ(second->state(), QProcess::Running);
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(patienceMs));
}

}  // namespace
}  // namespace quorvel
