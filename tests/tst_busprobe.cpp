// SPDX-License-Identifier: MIT
// The bus probe against what it meets: a real bus, nothing listening, a
// socket nobody reads, addresses it cannot try; every wait ends by the
// deadline.
#include "platform/busprobe.h"
#include "scopedvariable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Runs platform::ProbeBus and platform::SessionBusAddress against sockets and a bus that the tests
// set up themselves. The probe gives an answer and, when it was handed a call, perhaps a reply
// string; the tests check the two apart, since a bus can answer without giving a string. Deadlines
// are absolute points on the steady clock, so one of them can bound several probes in a row. The
// socket files lie in one temporary directory shared by the test methods, each under a name of its
// own.
Q_DECLARE_METATYPE(platform::BusAnswer)

namespace {

using platform::BusAnswer;
using Clock = std::chrono::steady_clock;

// A socket that listens and never accepts: the kernel completes the
// connection, and nothing ever answers, as with a stopped daemon.
class DeafSocket
{
public:
    explicit DeafSocket(const QByteArray &path, int backlog = 8)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
            return;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_bListening = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_fd, backlog) == 0;
        m_address = address;
    }
    ~DeafSocket()
    {
        for (const int client : m_clients)
            ::close(client);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_bListening; }

    // Connects clients until the queue of connections not yet accepted is
    // full, as a stopped daemon's fills: the next connect fails with EAGAIN.
    bool fillQueue()
    {
        for (int i = 0; i < 1024; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (client < 0)
                return false;
            m_clients.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr *>(&m_address), sizeof m_address) != 0)
                return errno == EAGAIN;
        }
        return false;
    }

private:
    int m_fd = -1;
    bool m_bListening = false;
    sockaddr_un m_address{};
    std::vector<int> m_clients;
};

} // namespace

class TestBusProbe : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutABus_data();
    void answersWithoutABus();
    void aSocketNobodyReadsIsSilentByTheDeadline();
    void aFullQueueIsSilentAtOnce();
    void aRealBusAnswersAndNamesNoService();
    void sessionAddressIsTheEnvironmentsOrTheUsersSocket();

private:
    // Removed with all it holds when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestBusProbe::answersWithoutABus_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<BusAnswer>("answer");
    // No test may create this name, or the refused row would find a file there.
    const QString missing = m_dir.filePath(QStringLiteral("none.sock"));
    QTest::newRow("a path with nothing there")
        << QStringLiteral("unix:path=") + missing << BusAnswer::Refused;
    // The process id keeps runs at the same time from sharing a name.
    QTest::newRow("an abstract name nobody holds")
        << QStringLiteral("unix:abstract=suggerimento-test-nobody-%1")
               .arg(QCoreApplication::applicationPid())
        << BusAnswer::Refused;
    QTest::newRow("TCP, which libdbus tries itself")
        << QStringLiteral("tcp:host=localhost,port=1") << BusAnswer::Unknown;
    // The second entry alone would give Refused, as in the first row; the launcher before it makes
    // the whole list Unknown.
    QTest::newRow("a launcher first, a socket after")
        << QStringLiteral("autolaunch:;unix:path=") + missing << BusAnswer::Unknown;
    QTest::newRow("an escape cut short")
        << QStringLiteral("unix:path=/tmp/x%2") << BusAnswer::Unknown;
    QTest::newRow("a directory to listen in, not a socket")
        << QStringLiteral("unix:tmpdir=/tmp") << BusAnswer::Unknown;
    QTest::newRow("an address of no kind") << QStringLiteral("disabled:") << BusAnswer::Unknown;
    QTest::newRow("empty") << QString() << BusAnswer::Unknown;
}

void TestBusProbe::answersWithoutABus()
{
    QFETCH(QString, address);
    QFETCH(BusAnswer, answer);
    QVERIFY(m_dir.isValid());
    const auto result
        = platform::ProbeBus(address.toStdString(), Clock::now() + std::chrono::seconds(5));
    QCOMPARE(result.answer, answer);
    QVERIFY(!result.sReply);
}

void TestBusProbe::aSocketNobodyReadsIsSilentByTheDeadline()
{
    QVERIFY(m_dir.isValid());
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("deaf.sock")));
    DeafSocket deaf(path);
    QVERIFY(deaf.listening());
    const platform::BusStringCall call{"org.example.Service", "/", "org.example.Service", "Name"};
    QElapsedTimer timer;
    timer.start();
    const auto result = platform::ProbeBus("unix:path=" + path.toStdString(),
                                           Clock::now() + std::chrono::milliseconds(300), &call);
    // Read before the checks, so that only the probe is timed. The timer started before the
    // deadline was computed, so a full wait takes about 300 ms; the lower bound of 290 leaves a
    // little for rounding.
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(result.answer, BusAnswer::Silent);
    QVERIFY(!result.sReply);
    // It waited to the deadline, and not much longer: a watchdog.
    QVERIFY2(elapsed >= 290 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

// A listener whose queue is full refuses a connect that would not wait, but
// a client's blocking connect waits for it as long as it stays full.
void TestBusProbe::aFullQueueIsSilentAtOnce()
{
    QVERIFY(m_dir.isValid());
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("full.sock")));
    DeafSocket full(path, 0);
    QVERIFY(full.listening());
    QVERIFY(full.fillQueue());
    QElapsedTimer timer;
    timer.start();
    const auto result = platform::ProbeBus("unix:path=" + path.toStdString(),
                                           Clock::now() + std::chrono::seconds(5));
    QCOMPARE(result.answer, BusAnswer::Silent);
    QVERIFY(!result.sReply);
    // It knew without waiting for the deadline.
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
}

void TestBusProbe::aRealBusAnswersAndNamesNoService()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed (Debian: dbus-daemon)");
    QVERIFY(m_dir.isValid());
    const QString socket = m_dir.filePath(QStringLiteral("bus.sock"));
    QProcess bus;
    // Without forking, the daemon stays the child that QProcess holds, so terminate() reaches it.
    // If a check returns early, the destructor of QProcess kills it.
    bus.start(daemon,
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--nopidfile"), QStringLiteral("--address=unix:path=") + socket,
               QStringLiteral("--print-address")});
    QVERIFY(bus.waitForStarted());
    // The printed address is also the sign that the daemon is up; probing sooner could find no
    // socket.
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 20000);
    const std::string address = bus.readLine().trimmed().toStdString();

    // One limit for the four probes below together, not 20 seconds for each.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    QCOMPARE(platform::ProbeBus(address, deadline).answer, BusAnswer::Answered);
    // The same socket with its path escaped, as a bus address may have it.
    const std::string escaped
        = "unix:path=" + QFile::encodeName(socket).replace("/", "%2f").toStdString() + ",guid=01";
    QCOMPARE(platform::ProbeBus(escaped, deadline).answer, BusAnswer::Answered);
    // The bus's own name, then a service that is not there: an error reply,
    // which is an answer too.
    const platform::BusStringCall id{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetId"};
    const auto named = platform::ProbeBus(address, deadline, &id);
    QCOMPARE(named.answer, BusAnswer::Answered);
    QVERIFY(named.sReply);
    // A bus id is 128 bits written as hex digits: 128 / 4 = 32 characters.
    QCOMPARE(named.sReply->size(), size_t(32));
    const platform::BusStringCall absent{"org.example.Absent", "/org/example/Absent",
                                         "org.example.Absent", "GetAddress"};
    const auto none = platform::ProbeBus(address, deadline, &absent);
    QCOMPARE(none.answer, BusAnswer::Answered);
    QVERIFY(!none.sReply);
    bus.terminate();
    QVERIFY(bus.waitForFinished());
}

void TestBusProbe::sessionAddressIsTheEnvironmentsOrTheUsersSocket()
{
    QVERIFY(m_dir.isValid());
    // The space in the name is there to make the address need escaping.
    const QString runtime = m_dir.filePath(QStringLiteral("run time"));
    QVERIFY(QDir().mkpath(runtime));
    const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    {
        // Expected back unchanged, though nothing listens at that path.
        const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus");
        QCOMPARE(platform::SessionBusAddress(), std::string("unix:path=/somewhere/bus"));
    }

    const ScopedVariable noAddress("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    // No socket there: libdbus would start a bus of its own.
    QCOMPARE(platform::SessionBusAddress(), std::string());
    // Created only after the check for an empty address, because the same call must now find this
    // socket.
    DeafSocket socket(QFile::encodeName(runtime + QStringLiteral("/bus")));
    QVERIFY(socket.listening());
    // Only the space changes: "run time" becomes "run%20time", while the slashes stay as they are.
    const std::string expected
        = "unix:path=" + QFile::encodeName(runtime).replace(" ", "%20").toStdString() + "/bus";
    QCOMPARE(platform::SessionBusAddress(), expected);
}

QTEST_GUILESS_MAIN(TestBusProbe)
#include "tst_busprobe.moc"
