// SPDX-License-Identifier: MIT
// Buses that never answer, and an accessibility service that names one, for
// the start-up's bus table; the silent socket serves the display table too,
// as an X server's or a Wayland compositor's:
//
//   busfault silent SOCKET   accepts connections on SOCKET and never reads
//                            nor writes, as a socket that something else
//                            holds
//   busfault mute SOCKET     authenticates every client as a bus does, then
//                            never replies to a message
//   busfault a11y ADDRESS    on the session bus, the accessibility bus's
//                            service for a screen reader's user: its status
//                            says a screen reader runs, and the bus it
//                            names is ADDRESS
//
// Each prints "ready" once it serves, and serves until it is ended.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

class BusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    BusAdaptor(QObject *parent, QString sAddress)
        : QDBusAbstractAdaptor(parent)
        , m_sAddress(std::move(sAddress))
    { }
public slots:
    QString GetAddress() const { return m_sAddress; }

private:
    QString m_sAddress;
};

class StatusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ isEnabled)
public:
    explicit StatusAdaptor(QObject *parent)
        : QDBusAbstractAdaptor(parent)
    { }
    bool isEnabled() const { return true; }
};

int ServeA11y(int argc, char **argv, const char *sAddress)
{
    QCoreApplication app(argc, argv);
    QObject bus;
    new BusAdaptor(&bus, QString::fromLocal8Bit(sAddress));
    new StatusAdaptor(&bus);
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.registerObject(QStringLiteral("/org/a11y/bus"), &bus)
        || !session.registerService(QStringLiteral("org.a11y.Bus"))) {
        std::fprintf(stderr, "busfault: %s\n", qPrintable(session.lastError().message()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int Listen(const char *sPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || std::strlen(sPath) >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, sPath);
    ::unlink(sPath);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 64) != 0)
        return -1;
    return fd;
}

int ServeSocket(const char *sPath, bool bAuthenticate)
{
    const int listener = Listen(sPath);
    if (listener < 0) {
        std::perror("busfault");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    // What each client has sent of its authentication so far, and whether
    // it has begun to send messages, which are never answered.
    std::map<int, std::string> lines;
    std::map<int, bool> begun;
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                fds.push_back({client, short(bAuthenticate ? POLLIN : 0), 0});
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(fds[i].fd);
                lines.erase(fds[i].fd);
                begun.erase(fds[i].fd);
                fds.erase(fds.begin() + std::ptrdiff_t(i--));
                continue;
            }
            if (begun[fds[i].fd])
                continue;
            std::string &sLine = lines[fds[i].fd];
            sLine.append(chunk, size_t(n));
            size_t end;
            while (!begun[fds[i].fd] && (end = sLine.find("\r\n")) != std::string::npos) {
                std::string sCommand = sLine.substr(0, end);
                sLine.erase(0, end + 2);
                if (!sCommand.empty() && sCommand[0] == '\0')
                    sCommand.erase(0, 1);
                std::string sAnswer;
                if (sCommand.rfind("AUTH", 0) == 0)
                    sAnswer = "OK 0123456789abcdef0123456789abcdef\r\n";
                else if (sCommand == "NEGOTIATE_UNIX_FD")
                    sAnswer = "AGREE_UNIX_FD\r\n";
                else if (sCommand == "BEGIN")
                    begun[fds[i].fd] = true;
                else
                    sAnswer = "ERROR\r\n";
                if (!sAnswer.empty() && ::write(fds[i].fd, sAnswer.data(), sAnswer.size()) < 0)
                    std::perror("busfault");
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "silent") == 0)
        return ServeSocket(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "mute") == 0)
        return ServeSocket(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "a11y") == 0)
        return ServeA11y(argc, argv, argv[2]);
    std::fputs("usage: busfault silent|mute SOCKET, or busfault a11y ADDRESS\n", stderr);
    return 2;
}

#include "busfault.moc"
