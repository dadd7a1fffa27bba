// Two real processes: this test's own SingleInstance or a running `quorvel`, and later starts of
// `quorvel` that hand their command lines over.
#include "../support/large_png.h"
#include "../support/thread_names.h"
#include "app/background_image_load.h"
#include "app/handover_server.h"
#include "app/single_instance.h"
#include "editor/available_memory.h"
#include "../support/skip_or_fail_on_ci.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace quorvel {
namespace {

constexpr int patienceMs = 20000;
constexpr uid_t anotherUser = 65534;

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    return address;
}

// Holds the lock at `path` the way a primary does, for as long as it lives.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
        : fd(open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~HeldLock() { close(fd); }
    bool held() const { return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd;
};

// The process listening on the socket at `path`; 0 when nobody listens.
pid_t listenerOf(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    close(fd);
    return known ? peer.pid : 0;
}

// What later starts see in place of a display: names of servers that do not exist, and no platform
// chosen for the toolkit. A start that opened a display connection would end with an error.
void withoutAnyDisplay(QProcessEnvironment& environment) {
    environment.insert("DISPLAY", ":93517");
    environment.insert("WAYLAND_DISPLAY", "/nonexistent/wayland-93517");
    environment.remove("QT_QPA_PLATFORM");
}

// A connection that sends nothing, or only `bytes`; -1 when no descriptor is left.
int silentConnection(const QString& path, const std::string& bytes = {}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_un address = addressOf(path);
    connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    [[maybe_unused]] const ssize_t sent = write(fd, bytes.data(), bytes.size());
    return fd;
}

// The primary has hung up on this connection.
bool hungUp(int fd) {
    char byte;
    const ssize_t count = read(fd, &byte, 1);
    return count == 0 || (count < 0 && errno == ECONNRESET);
}

// The descriptor limit that leaves exactly `free` descriptors to open; those above it stay usable.
rlim_t limitLeaving(int free) {
    std::set<int> open;
    DIR* folder = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder)) {
            open.insert(std::atoi(entry->d_name));
        }
    }
    closedir(folder);
    int limit = 0;
    for (; free > 0; ++limit) {
        free -= open.contains(limit) ? 0 : 1;
    }
    return static_cast<rlim_t>(limit);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        QDir().mkpath(home.filePath("config"));
    }

    // A start of the real program in the application mode, with this test's folders.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingDirectory = QString(),
                                    const std::function<void(QProcessEnvironment&)>& adapt = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (adapt) {
            adapt(environment);
        }
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(workingDirectory.isEmpty() ? home.path() : workingDirectory);
        process->start(QUORVEL_PROGRAM, arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // A start that must end, left with no display to connect to.
    std::unique_ptr<QProcess> laterStart(const QStringList& arguments, const QString& workingDirectory = QString()) {
        return start(arguments, workingDirectory, withoutAnyDisplay);
    }

    // Starts the program with `arguments` and expects it to hand them over and end with 0.
    void handOver(const QStringList& arguments, const QString& workingDirectory = QString()) {
        const auto process = laterStart(arguments, workingDirectory);
        // The primary may be this very process: keep its event loop turning while waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, patienceMs))
            << arguments.join(' ').toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    // Makes this test the primary, recording what arrives.
    void becomePrimary() {
        instance.emplace(QFile::encodeName(runtime.path()).toStdString());
        ASSERT_EQ(instance->claim({"/", {}}), SingleInstance::Outcome::primary);
        serve(instance->listener());
    }

    void serve(int listener) {
        server.emplace(listener);
        server->onHandover = [this](const Handover& handover) { received.push_back(handover); };
    }

    QString socketPath() const { return runtime.filePath("quorvel.socket"); }

    // Sends raw bytes and waits until the primary has hung up.
    void sendRaw(const std::string& bytes) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(patienceMs));
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, patienceMs));
    }

    QTemporaryDir runtime;
    QTemporaryDir home;
    std::optional<SingleInstance> instance;
    std::optional<HandoverServer> server;
    std::vector<Handover> received;
};

// Without a display to connect to: a start that hands over never opens a display connection.
TEST_F(SingleInstanceTest, LaterStartsHandTheirCommandLinesToThePrimaryAndEnd) {
    becomePrimary();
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

// The image decodes on a thread of its own, so a later start is answered at once however long it takes:
// the running program's loop, which also serves hot keys, the tray and its windows, is free.
TEST_F(SingleInstanceTest, AHandoverIsAnsweredWithinASecondWhileALargeImageDecodes) {
    constexpr std::uint32_t side = 16000;
    constexpr int answerMs = 1000;
    if (const std::optional<std::uint64_t> available = availableMemory();
        !available || *available < std::uint64_t{4} * 4 * side * side) {
        GTEST_SKIP() << "not enough memory free here for a 256-megapixel image";
    }
    const QString picture = home.filePath("large.png");
    ASSERT_TRUE(testing_support::writeTransparentPng(picture.toStdString(), side, side));
    const auto primary = start({"--open", picture});
    const auto pid = static_cast<pid_t>(primary->processId());
    const auto decoding = [pid] { return testing_support::hasThreadNamed(pid, BackgroundImageLoad::threadName); };
    ASSERT_TRUE(QTest::qWaitFor(decoding, patienceMs)) << "the image never began to decode";

    QLocalSocket socket;
    socket.connectToServer(runtime.filePath("quorvel.socket"));
    ASSERT_TRUE(socket.waitForConnected(patienceMs));
    const std::string frame = *encodeHandover({QFile::encodeName(home.path()).toStdString(), {}});
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    socket.flush();
    // The primary hangs up once it has read the frame: that is its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, answerMs))
        << "no answer within a second";
    EXPECT_TRUE(decoding()) << "the image was decoded before the answer came: this case shows nothing";
    primary->terminate();
    EXPECT_TRUE(primary->waitForFinished(patienceMs));
}

TEST_F(SingleInstanceTest, MalformedFramesAreDroppedAndTheNextGoodOneArrives) {
    becomePrimary();
    sendRaw(std::string("\xff\xff\xff\xff", 4));                // longer than allowed
    sendRaw(std::string("\0\0\0\x04" "abc\0", 8));               // no absolute folder
    sendRaw(std::string("\0\0\0\x03" "/a\0" "extra", 12));      // bytes after the frame
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    sendRaw(*encodeHandover({"/w", {"x"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
    EXPECT_EQ(received, std::vector<Handover>{(Handover{"/w", {"x"}})});
}

TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsRefused) {
    if (geteuid() != 0) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("becoming another user needs root");
    }
    becomePrimary();
    // Open the folder and the socket to everybody, so that only the peer check stands in the way.
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    const QByteArray socketPath = QFile::encodeName(this->socketPath());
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

TEST_F(SingleInstanceTest, AnotherUsersLockOrSocketIsHandedNothing) {
    if (geteuid() != 0) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("becoming another user needs root");
    }
    struct Case {
        const char* what;
        bool herLock;
        bool herSocketFile;
    };
    const Case cases[] = {
        {"her lock, held, and her socket", true, true},
        {"her socket beside our lock", false, true},
        {"her process listening on a socket file of ours", false, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        // Open to her, so that only the ownership checks stand in the way.
        ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
        const HeldLock held(folder.filePath("quorvel.lock"));
        ASSERT_TRUE(held.held());
        if (c.herLock) {
            ASSERT_EQ(chown(QFile::encodeName(folder.filePath("quorvel.lock")).constData(), anotherUser, anotherUser), 0);
        }
        const sockaddr_un address = addressOf(folder.filePath("quorvel.socket"));
        int listener = -1;
        if (!c.herSocketFile) {
            listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        }
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        const pid_t child = fork();
        if (child == 0) {
            // Plain system calls only: this is a copy of a process with threads. Reports "r" once
            // listening, "c" for a connection and "d" for each byte it receives.
            if (setgid(anotherUser) != 0 || setuid(anotherUser) != 0) {
                _exit(2);
            }
            if (listener < 0) {
                listener = socket(AF_UNIX, SOCK_STREAM, 0);
                if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                    _exit(3);
                }
            }
            if (listen(listener, 8) != 0) {
                _exit(4);
            }
            [[maybe_unused]] ssize_t written = write(report[1], "r", 1);
            const int connection = accept(listener, nullptr, nullptr);
            written = write(report[1], "c", 1);
            char byte;
            while (read(connection, &byte, 1) > 0) {
                written = write(report[1], "d", 1);
            }
            _exit(0);
        }
        close(report[1]);
        char ready = 0;
        ASSERT_EQ(read(report[0], &ready, 1), 1) << c.what;

        SingleInstance later(QFile::encodeName(folder.path()).toStdString());
        EXPECT_EQ(later.claim({"/home/ann", {"--open", "secret.png"}}), SingleInstance::Outcome::failed) << c.what;
        const std::string& told = later.failure();
        EXPECT_TRUE(told.find("not this user's") != std::string::npos || told.find("another user") != std::string::npos)
            << c.what << ": " << told;
        if (!c.herSocketFile) {
            // The peer check connects, and hangs up without a byte.
            char connected = 0;
            EXPECT_EQ(read(report[0], &connected, 1), 1) << c.what;
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string rest(16, '\0');
        rest.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(report[0], rest.data(), rest.size()))));
        EXPECT_EQ(rest.find('d'), std::string::npos) << c.what << ": she received the handover";
        close(report[0]);
        if (listener >= 0) {
            close(listener);
        }
    }
}

TEST_F(SingleInstanceTest, AFallbackFolderMadeByAnotherUserIsReportedOnStandardError) {
    if (geteuid() != 0) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("making another user's folder needs root");
    }
    QTemporaryDir temporary;
    ASSERT_EQ(chmod(QFile::encodeName(temporary.path()).constData(), 0777), 0);
    const QString hers = temporary.filePath("quorvel-" + QString::number(geteuid()));
    ASSERT_TRUE(QDir().mkdir(hers));
    ASSERT_EQ(chown(QFile::encodeName(hers).constData(), anotherUser, anotherUser), 0);
    const auto process = start({}, QString(), [&](QProcessEnvironment& environment) {
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", temporary.path());
    });
    QByteArray told;
    const QByteArray expected = "quorvel: " + QFile::encodeName(hers) + " belongs to another user";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            told += process->readAllStandardError();
            return told.contains(expected);
        },
        patienceMs))
        << told.toStdString();
    process->terminate();
    process->waitForFinished(patienceMs);
}

TEST_F(SingleInstanceTest, SilentConnectionsAtTheDescriptorLimitDoNotStopAHandover) {
    becomePrimary();
    const sockaddr_un address = addressOf(socketPath());
    const auto connectTo = [&address] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
    };
    // Fewer descriptors left than connections may wait: the primary runs out while accepting them.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = limitLeaving(2 + HandoverServer::maxConnections / 2);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Another process makes connections that never send, many more than that, and holds them until
    // told to end (its end of `hold` closing).
    int hold[2];
    int ready[2];
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(ready, O_CLOEXEC | O_NONBLOCK), 0);
    const pid_t silent = fork();
    if (silent == 0) {
        // Plain system calls only: this is a copy of a process with threads.
        close(hold[1]);
        if (setrlimit(RLIMIT_NOFILE, &saved) != 0) {
            _exit(1);
        }
        for (int i = 0; i < 200; ++i) {
            if (connectTo() < 0) {
                _exit(1);
            }
        }
        [[maybe_unused]] const ssize_t written = write(ready[1], "r", 1);
        char byte;
        [[maybe_unused]] const ssize_t ended = read(hold[0], &byte, 1);
        _exit(0);
    }
    close(hold[0]);
    close(ready[1]);
    char byte = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return read(ready[0], &byte, 1) == 1; }, patienceMs))
        << "the silent connections could not be made";

    const std::string frame = *encodeHandover({"/w", {"at the limit"}});
    const pid_t sender = fork();
    if (sender == 0) {
        const int fd = connectTo();
        if (fd < 0 || write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            _exit(1);
        }
        while (read(fd, &byte, 1) > 0) {
        }
        _exit(0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
    int status = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitpid(sender, &status, WNOHANG) == sender; }, patienceMs));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sender was not answered";
    EXPECT_EQ(received, std::vector<Handover>{(Handover{"/w", {"at the limit"}})});
    close(hold[1]);
    close(ready[0]);
    waitpid(silent, nullptr, 0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    // And the door stays open for the next one.
    received.clear();
    sendRaw(*encodeHandover({"/w", {"after"}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
}

TEST_F(SingleInstanceTest, ConnectionsThatDoNotFinishTheirFrameAreClosed) {
    becomePrimary();
    const std::string frame = *encodeHandover({"/w", {"x"}});
    // Silent ones, one that stops halfway, and more than may wait at once.
    std::vector<int> connections = {silentConnection(socketPath(), frame.substr(0, frame.size() / 2))};
    for (std::size_t i = 0; i < HandoverServer::maxConnections + 4; ++i) {
        connections.push_back(silentConnection(socketPath()));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::all_of(connections, hungUp); }, patienceMs));
    for (const int fd : connections) {
        close(fd);
    }
    EXPECT_TRUE(received.empty());
    sendRaw(frame);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, patienceMs));
}

TEST_F(SingleInstanceTest, AHandoverOverTheSizeLimitSaysSo) {
    becomePrimary();
    QStringList arguments;
    for (int i = 0; i < 300; ++i) {
        arguments.append(QString(4000, 'a'));
    }
    const auto process = laterStart(arguments);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, patienceMs));
    EXPECT_EQ(process->exitCode(), 1);
    const QByteArray told = process->readAllStandardError();
    EXPECT_TRUE(told.contains("too long") && told.contains("1 MiB")) << told.toStdString();
    EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstanceTest, AStartAfterAKilledPrimaryTakesOverItsLeftoverSocket) {
    const auto listeningIs = [this](const QProcess& process) {
        return [&process, this] { return listenerOf(socketPath()) == static_cast<pid_t>(process.processId()); };
    };
    const auto first = start({});
    ASSERT_TRUE(QTest::qWaitFor(listeningIs(*first), patienceMs));
    kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(patienceMs));
    ASSERT_TRUE(QFile::exists(socketPath()));

    const auto second = start({});
    ASSERT_TRUE(QTest::qWaitFor(listeningIs(*second), patienceMs));
    handOver({});
    EXPECT_EQ(second->state(), QProcess::Running);
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(patienceMs));
}

// Starts at the same moment with nobody running: one becomes the primary, and the others hand over to
// it instead of running beside it or failing.
TEST_F(SingleInstanceTest, OfStartsAtOnceExactlyOneRunsAndTheOthersHandOver) {
    constexpr int starts = 4;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < starts; ++i) {
        processes.push_back(start({QString::number(i)}));
    }
    const auto ended = [&] {
        return std::ranges::count_if(processes, [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended() == starts - 1; }, patienceMs)) << ended() << " ended";
    for (const auto& process : processes) {
        if (process->state() == QProcess::NotRunning) {
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
            continue;
        }
        EXPECT_EQ(listenerOf(socketPath()), static_cast<pid_t>(process->processId())) << "the one left is no primary";
        process->terminate();
        EXPECT_TRUE(process->waitForFinished(patienceMs));
    }
}

// A primary takes the lock just before it listens: a start in between waits for its socket, and hands
// over the exact arguments and working directory once it is there.
TEST_F(SingleInstanceTest, AStartThatFindsTheLockHeldWaitsForTheSocketAndHandsOver) {
    const HeldLock held(runtime.filePath("quorvel.lock"));
    ASSERT_TRUE(held.held());
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(runtime.filePath("quorvel.lock")).constData(), IN_OPEN), 0);
    const QString folder = home.filePath("a folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList arguments = {"--capture", "region", "", "two words", "caf\u00e9"};
    const auto process = laterStart(arguments, folder);
    // It opens the lock only when no socket answered.
    char events[4096];
    ASSERT_TRUE(QTest::qWaitFor([&] { return read(watch, events, sizeof events) > 0; }, patienceMs));
    close(watch);

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socketPath());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    serve(listener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, patienceMs));
    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    std::vector<std::string> expected;
    for (const QString& argument : arguments) {
        expected.push_back(argument.toStdString());
    }
    EXPECT_EQ(received, std::vector<Handover>{(Handover{QFile::encodeName(folder).toStdString(), expected})});
    server.reset();
    close(listener);
}

// Wrong capture arguments end the start before anything is handed over, whoever runs.
TEST_F(SingleInstanceTest, BadCaptureArgumentsEndWithStatusTwoAndAreNotHandedOver) {
    becomePrimary();
    const QStringList rejected[] = {{"--capture", "everything"}, {"--capture", "region", "--delay", "0"}, {"--delay", "3"}};
    for (const QStringList& arguments : rejected) {
        const auto process = laterStart(arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, patienceMs));
        EXPECT_EQ(process->exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(process->readAllStandardError().startsWith("quorvel: --")) << arguments.join(' ').toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace quorvel
