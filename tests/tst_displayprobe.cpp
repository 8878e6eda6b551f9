// SPDX-License-Identifier: MIT
// The display probe against servers of the test's own: an X server that
// takes the connection, refuses it, asks for more, closes it or never
// answers, with the authority file's entries it is to choose from; a
// Wayland compositor that answers or not. Every wait ends by the deadline.
#include "platform/displayprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Runs the display probe against a one-client Unix socket server and compares its verdict, reason,
// kept connection and timing with each row's expectation. A test makes a fresh folder, starts a
// FakeServer on a socket there when the row wants one, and calls the probe in the test's thread
// while the server's thread reads the request and replies. The cookie test also writes an
// authority file first, then asks the server which name and data reached it. The server must be
// listening before the probe is called, and it stays alive until the verdict has been checked.
Q_DECLARE_METATYPE(platform::DisplayAnswer)

namespace {

using platform::DisplayAnswer;
using Clock = std::chrono::steady_clock;

// What the fake server does once a client has sent its first bytes.
enum class Reply { Accept, Fail, Authenticate, Close, Never };

// A server on a Unix socket for one client: it reads what the client sends
// first (an X connection set-up, or a Wayland request) and answers as told.
class FakeServer
{
public:
    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns. On failure it returns early with no thread, and callers must check
    // listening(). The thread holds this pointer, so the object must stay where it was made.
    FakeServer(const QByteArray &path, Reply reply, bool bWayland = false)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path that fills sun_path exactly is refused too: the zeroed address must keep one byte
        // for the terminating NUL.
        if (m_listener < 0 || size_t(path.size()) >= sizeof address.sun_path)
            return;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0)
            return;
        m_bListening = true;
        m_thread = std::thread([this, reply, bWayland] { Serve(reply, bWayland); });
    }
    // The order matters: the shutdowns wake the thread from a blocking accept or read, the join
    // waits for it, and only then are the descriptors closed, so the thread never uses a number
    // that has been closed or given out again.
    ~FakeServer()
    {
        // Ends the thread's accept, or its wait after a reply.
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        if (m_client >= 0)
            ::close(m_client);
    }
    bool listening() const { return m_bListening; }
    // The authorisation's name and data that the X client sent.
    QByteArray cookieName() const { return m_name; }
    // Filled in before the reply is written, so ask only after the probe has received an answer;
    // until then it may still be empty.
    QByteArray cookieData() const { return m_data; }

private:
    // Loops because a stream socket may hand over fewer bytes than asked for. End of stream or an
    // error gives false, and n = 0 succeeds without reading, which is the case of a client that
    // sends no cookie.
    bool ReadExactly(QByteArray &out, int n)
    {
        out.resize(n);
        int got = 0;
        while (got < n) {
            const ssize_t r = ::read(m_client, out.data() + got, size_t(n - got));
            if (r <= 0)
                return false;
            got += int(r);
        }
        return true;
    }

    // The thread's whole life: accept one client, read its opening bytes, answer, then wait for
    // the end. Any failed step just returns; the destructor closes both descriptors.
    void Serve(Reply reply, bool bWayland)
    {
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_client < 0)
            return;
        QByteArray head;
        // Twelve bytes are the fixed part of an X connection set-up, and also the length of a
        // Wayland request with a single argument, so one read serves both protocols.
        if (!ReadExactly(head, 12))
            return;
        if (!bWayland) {
            // Reads the low byte first, which fits a little-endian client; the byte-order mark in
            // the first byte of the set-up is not consulted.
            const auto u16 = [&head](int at) {
                return int(uchar(head[at])) | (int(uchar(head[at + 1])) << 8);
            };
            const int nameLength = u16(6), dataLength = u16(8);
            QByteArray name, data;
            // X pads each string to a multiple of four, and the padding must be read as well or
            // the data would start at the wrong byte. An 18-byte name takes (18 + 3) / 4 * 4 = 20
            // bytes; the left() calls below drop the two extra.
            if (!ReadExactly(name, (nameLength + 3) / 4 * 4)
                || !ReadExactly(data, (dataLength + 3) / 4 * 4))
                return;
            m_name = name.left(nameLength);
            m_data = data.left(dataLength);
        }
        QByteArray answer;
        // The explicit size keeps the embedded NUL: 30 characters of text and a newline make 31,
        // and one NUL pads them to 32. The rows expect the text without its newline, so the probe
        // has to trim it.
        const QByteArray reason("Invalid MIT-MAGIC-COOKIE-1 key\n\0\0", 32);
        switch (reply) {
        case Reply::Accept:
            // The X reply is status 1, protocol 11.0 and no further data. The Wayland reply is
            // filler of equal bytes, so that row rests on something arriving, not on what it says.
            answer = bWayland ? QByteArray(12, '\x02') : QByteArray("\x01\0\x0b\0\0\0\0\0", 8);
            break;
        case Reply::Fail:
            // Status 0, the reason's length of 31, version 11.0, then the length of what follows
            // in four-byte units: 32 / 4 = 8. The pieces are given with sizes because a plain C
            // string would end at its first NUL.
            answer = QByteArray("\0", 1) + char(31) + QByteArray("\x0b\0\0\0\x08\0", 6) + reason;
            break;
        case Reply::Authenticate:
            // Status 2 has no field for the reason's length, only the 8 four-byte units, so the
            // probe must find the end of the text within the 32 bytes itself.
            answer = QByteArray("\x02\0\0\0\0\0\x08\0", 8) + reason;
            break;
        case Reply::Close:
            ::shutdown(m_client, SHUT_RDWR);
            return;
        // Leaves the answer empty, so nothing is written and the connection stays open below. That
        // separates a silent server from one that closes.
        case Reply::Never:
            break;
        }
        if (!answer.isEmpty() && ::write(m_client, answer.constData(), size_t(answer.size())) < 0)
            return;
        // Held open until the test ends, as a server keeps its clients.
        char c;
        // Ends when the client closes its side or the destructor shuts the socket down.
        while (::read(m_client, &c, 1) > 0) { }
    }

    int m_listener = -1;
    int m_client = -1;
    bool m_bListening = false;
    QByteArray m_name;
    QByteArray m_data;
    std::thread m_thread;
};

// One record of an X authority file, in the order its fields are written. An empty number stands
// for any display.
struct AuthorityEntry
{
    quint16 family;
    QByteArray address;
    QByteArray number;
    QByteArray name;
    QByteArray data;
};

// The authority file's family numbers: with kLocal the address is a host name, with kWild the
// entry holds for any host.
constexpr quint16 kLocal = 256;
constexpr quint16 kWild = 65535;

// Writes each entry as the family and four counted strings, all numbers high byte first, unlike
// the set-up that Serve reads. Family 256 becomes the bytes 1 and 0, and the number "7" becomes 0,
// 1 and the character 7.
QByteArray AuthorityFile(const QList<AuthorityEntry> &entries)
{
    QByteArray file;
    const auto put16 = [&file](int v) {
        file += char(v >> 8);
        file += char(v & 0xff);
    };
    const auto field = [&](const QByteArray &value) {
        put16(int(value.size()));
        file += value;
    };
    for (const AuthorityEntry &entry : entries) {
        put16(entry.family);
        field(entry.address);
        field(entry.number);
        field(entry.name);
        field(entry.data);
    }
    return file;
}

} // namespace

class TestDisplayProbe : public QObject
{
    Q_OBJECT

private slots:
    void x11Replies_data();
    void x11Replies();
    void x11NamesThatAreNotTried_data();
    void x11NamesThatAreNotTried();
    void cookieAsLibxcbChoosesIt_data();
    void cookieAsLibxcbChoosesIt();
    void wayland_data();
    void wayland();

private:
    // A folder of its own for each row's sockets, its name short: a
    // socket's path has room for 107 bytes.
    QString NewFolder()
    {
        // Counting up gives every row a new name, so no row meets a socket left by an earlier one.
        // An empty string reports that the folder could not be made.
        const QString folder = m_dir.filePath(QString::number(++m_iFolders));
        return QDir().mkpath(folder) ? folder : QString();
    }

    QTemporaryDir m_dir;
    int m_iFolders = 0;
};

void TestDisplayProbe::x11Replies_data()
{
    QTest::addColumn<bool>("bServer");
    QTest::addColumn<int>("reply");
    QTest::addColumn<DisplayAnswer>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("taken in") << true << int(Reply::Accept) << DisplayAnswer::Answered << QString();
    QTest::newRow("refused, with the server's words")
        << true << int(Reply::Fail) << DisplayAnswer::Refused
        << QStringLiteral("Invalid MIT-MAGIC-COOKIE-1 key");
    QTest::newRow("more authentication wanted")
        << true << int(Reply::Authenticate) << DisplayAnswer::Refused
        << QStringLiteral("Invalid MIT-MAGIC-COOKIE-1 key");
    QTest::newRow("closed unanswered")
        << true << int(Reply::Close) << DisplayAnswer::Absent << QString();
    QTest::newRow("never answered")
        << true << int(Reply::Never) << DisplayAnswer::Silent << QString();
    QTest::newRow("nothing there")
        << false << int(Reply::Never) << DisplayAnswer::Absent << QString();
}

void TestDisplayProbe::x11Replies()
{
    QFETCH(bool, bServer);
    QFETCH(int, reply);
    QFETCH(DisplayAnswer, answer);
    QFETCH(QString, reason);
    QVERIFY(m_dir.isValid());
    const QString folder = NewFolder();
    QVERIFY(!folder.isEmpty());
    std::unique_ptr<FakeServer> server;
    if (bServer) {
        server = std::make_unique<FakeServer>(QFile::encodeName(folder + QStringLiteral("/X7")),
                                              Reply(reply));
        QVERIFY(server->listening());
    }
    QElapsedTimer timer;
    timer.start();
    // Display ":7.0" must lead to the socket X7 in the given folder, with the screen number left
    // out. The authority path names no file, so these rows run without a cookie.
    auto result = platform::ProbeX11(":7.0", QFile::encodeName(folder).toStdString(),
                                     "/nonexistent", Clock::now() + std::chrono::milliseconds(300));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(result.answer, answer);
    QCOMPARE(QString::fromStdString(result.sReason), reason);
    // A server that took the connection in keeps it until the probe's
    // result goes; no other verdict holds one.
    QCOMPARE(result.connection.fd() >= 0, answer == DisplayAnswer::Answered);
    // Silent by the deadline, and not much later; the others at once.
    if (answer == DisplayAnswer::Silent)
        QVERIFY2(elapsed >= 290 && elapsed < 5000, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed < 290, qPrintable(QString::number(elapsed)));
}

void TestDisplayProbe::x11NamesThatAreNotTried_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("another host") << QByteArray("example.org:0");
    QTest::newRow("no number") << QByteArray(":");
    QTest::newRow("not a number") << QByteArray(":x");
    QTest::newRow("no colon") << QByteArray("7");
}

void TestDisplayProbe::x11NamesThatAreNotTried()
{
    QFETCH(QByteArray, display);
    QVERIFY(m_dir.isValid());
    const auto result
        = platform::ProbeX11(display.toStdString(), QFile::encodeName(m_dir.path()).toStdString(),
                             "/nonexistent", Clock::now() + std::chrono::seconds(5));
    // Unknown, not Absent: no socket exists in this folder, so a local name that was really tried
    // would come out as Absent, as in the "nothing there" row above.
    QCOMPARE(result.answer, DisplayAnswer::Unknown);
}

// What the server is sent from the authority file: the entry for this
// host, or any host, and display 7, or any display; the first of them.
void TestDisplayProbe::cookieAsLibxcbChoosesIt_data()
{
    QTest::addColumn<QList<AuthorityEntry>>("entries");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<DisplayAnswer>("answer");
    char name[256] = {};
    // One byte less than the array is offered, so the name stays NUL-terminated even if it is cut.
    // The rows need the real host name because the probe matches entries against it.
    QCOMPARE(::gethostname(name, sizeof name - 1), 0);
    const QByteArray host(name);
    const QByteArray mit("MIT-MAGIC-COOKIE-1");
    // The first two entries each fail on one field, the host or the display. The last two both
    // match, so "ours" shows that the earlier one wins.
    QTest::newRow("this host's entry for the display")
        << QList<AuthorityEntry>{{kLocal, "elsewhere", "7", mit, "other host"},
                                 {kLocal, host, "8", mit, "other display"},
                                 {kLocal, host, "7", mit, "ours"},
                                 {kWild, "", "", mit, "later"}}
        << QByteArray("ours") << DisplayAnswer::Answered;
    QTest::newRow("an entry for any host")
        << QList<AuthorityEntry>{{kLocal, host, "8", mit, "other display"},
                                 {kWild, "", "7", mit, "any host"}}
        << QByteArray("any host") << DisplayAnswer::Answered;
    QTest::newRow("an entry for any display")
        << QList<AuthorityEntry>{{kLocal, host, "", mit, "any display"}}
        << QByteArray("any display") << DisplayAnswer::Answered;
    QTest::newRow("no entry for it: none sent")
        << QList<AuthorityEntry>{{kLocal, host, "8", mit, "other display"}} << QByteArray()
        << DisplayAnswer::Answered;
    QTest::newRow("an entry cut short")
        << QList<AuthorityEntry>{{kLocal, host, "7", mit, "ours"}, {kLocal, host, "7", mit, ""}}
        << QByteArray("ours") << DisplayAnswer::Answered;
    // libxcb prefers it, and computes it from the time: left to libxcb.
    QTest::newRow("XDM-AUTHORIZATION-1: not tried")
        << QList<AuthorityEntry>{{kLocal, host, "7", mit, "ours"},
                                 {kLocal, host, "7", "XDM-AUTHORIZATION-1", "xdm"}}
        << QByteArray() << DisplayAnswer::Unknown;
}

void TestDisplayProbe::cookieAsLibxcbChoosesIt()
{
    QFETCH(QList<AuthorityEntry>, entries);
    QFETCH(QByteArray, cookie);
    QFETCH(DisplayAnswer, answer);
    QVERIFY(m_dir.isValid());
    const QString folder = NewFolder();
    QVERIFY(!folder.isEmpty());
    QByteArray file = AuthorityFile(entries);
    // Tied to the row's name. The second entry ends in a two-byte zero length for its empty data,
    // so cutting three bytes removes that and the last character of its name, while the first
    // entry stays whole.
    if (QByteArray(QTest::currentDataTag()).contains("cut short"))
        file.chop(3);
    QFile authority(folder + QStringLiteral("/authority"));
    QVERIFY(authority.open(QIODevice::WriteOnly));
    QCOMPARE(authority.write(file), qint64(file.size()));
    authority.close();
    FakeServer server(QFile::encodeName(folder + QStringLiteral("/X7")), Reply::Accept);
    QVERIFY(server.listening());
    const auto result = platform::ProbeX11(":7", QFile::encodeName(folder).toStdString(),
                                           QFile::encodeName(authority.fileName()).toStdString(),
                                           Clock::now() + std::chrono::seconds(20));
    QCOMPARE(result.answer, answer);
    // A display that was not tried sends the server nothing, so there is no cookie to compare.
    if (answer != DisplayAnswer::Answered)
        return;
    QCOMPARE(server.cookieData(), cookie);
    // With no matching entry the name must be empty too, not just the data.
    QCOMPARE(server.cookieName(), cookie.isEmpty() ? QByteArray() : "MIT-MAGIC-COOKIE-1");
}

// Fail and Authenticate have no rows here, since they are replies to an X set-up.
void TestDisplayProbe::wayland_data()
{
    QTest::addColumn<bool>("bServer");
    QTest::addColumn<int>("reply");
    QTest::addColumn<DisplayAnswer>("answer");
    QTest::newRow("answered") << true << int(Reply::Accept) << DisplayAnswer::Answered;
    QTest::newRow("never answered") << true << int(Reply::Never) << DisplayAnswer::Silent;
    QTest::newRow("closed") << true << int(Reply::Close) << DisplayAnswer::Absent;
    QTest::newRow("nothing there") << false << int(Reply::Never) << DisplayAnswer::Absent;
}

void TestDisplayProbe::wayland()
{
    QFETCH(bool, bServer);
    QFETCH(int, reply);
    QFETCH(DisplayAnswer, answer);
    QVERIFY(m_dir.isValid());
    // ProbeWayland takes the socket's full path, where ProbeX11 takes a folder and finds the
    // socket by display number.
    const QByteArray path = QFile::encodeName(NewFolder() + QStringLiteral("/wayland-7"));
    std::unique_ptr<FakeServer> server;
    if (bServer) {
        server = std::make_unique<FakeServer>(path, Reply(reply), true);
        QVERIFY(server->listening());
    }
    QElapsedTimer timer;
    timer.start();
    const auto result
        = platform::ProbeWayland(path.toStdString(), Clock::now() + std::chrono::milliseconds(300));
    QCOMPARE(result.answer, answer);
    // The probe gets 300 ms; the check allows 10 ms less for rounding between the two clocks.
    if (answer == DisplayAnswer::Silent)
        QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
}

// Runs without a GUI application, so the test needs no display of its own.
QTEST_GUILESS_MAIN(TestDisplayProbe)
#include "tst_displayprobe.moc"
