// SPDX-License-Identifier: MIT
#include "display.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The first platform that QT_QPA_PLATFORM names, without its options.
QByteArray AskedPlatform()
{
    // An unset variable still splits into one empty part, so constFirst() has an element to give;
    // "wayland;xcb" gives "wayland".
    return qgetenv("QT_QPA_PLATFORM").split(';').constFirst().split(':').constFirst().trimmed();
}

bool IsDisplayPlatform(const QByteArray &platform)
{
    return platform.isEmpty() || platform == "xcb" || platform.startsWith("wayland");
}

#ifdef Q_OS_UNIX
// The platforms Qt tries, in its order: QT_QPA_PLATFORM's list, or else
// the session's kind, without their options.
QList<QByteArray> PlatformsInOrder()
{
    QList<QByteArray> platforms;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        for (const QByteArray &entry : asked.split(';'))
            platforms << entry.split(':').constFirst().trimmed();
        return platforms;
    }
    // As Qt, which keeps to X11 on GNOME's Wayland sessions.
    const bool bGnome = qgetenv("XDG_CURRENT_DESKTOP").toLower().contains("gnome")
        || qgetenv("XDG_SESSION_DESKTOP").toLower().contains("gnome");
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && !bGnome)
        platforms << QByteArrayLiteral("wayland");
    platforms << QByteArrayLiteral("xcb");
    return platforms;
}
#endif

QString Named(const char *variable, const QByteArray &value)
{
    return QString::fromLatin1(variable) + QLatin1Char('=') + QString::fromLocal8Bit(value);
}

// The Wayland display's name, and its socket as libwayland finds it: an
// absolute name is the socket; another is in XDG_RUNTIME_DIR, which an
// empty path stands for where that is unset.
QByteArray WaylandName()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    return name.isEmpty() ? QByteArrayLiteral("wayland-0") : name;
}

#ifdef Q_OS_UNIX
std::string WaylandSocket()
{
    const QByteArray name = WaylandName();
    if (name.startsWith('/'))
        return name.toStdString();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? std::string() : (runtime + '/' + name).toStdString();
}
#endif

// The authority file libXau reads, and how the user would name it.
QByteArray AuthorityFile()
{
    if (qEnvironmentVariableIsSet("XAUTHORITY"))
        return qgetenv("XAUTHORITY");
    return qgetenv("HOME") + "/.Xauthority";
}

QString AuthorityProblem()
{
    const QString sFile = QString::fromLocal8Bit(AuthorityFile());
    QString sText = qEnvironmentVariableIsSet("XAUTHORITY")
        ? QStringLiteral("XAUTHORITY=%1").arg(sFile)
        : QStringLiteral("%1 (XAUTHORITY non è impostata)").arg(sFile);
    if (sFile.isEmpty() || !QFileInfo::exists(sFile))
        sText += QStringLiteral(", che non esiste");
    return sText;
}

} // namespace

bool FewDescriptorsLeft(int iWanted)
{
#ifdef Q_OS_UNIX
    std::vector<int> taken;
    for (int i = 0; i < iWanted; ++i) {
        const int fd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    const bool bFew = taken.size() < size_t(iWanted) && (errno == EMFILE || errno == ENFILE);
    for (const int fd : taken)
        ::close(fd);
    return bFew;
#else
    (void)iWanted;
    return false;
#endif
}

QString DescriptorsProblem()
{
    QString sLimit;
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        sLimit = QStringLiteral(" (ulimit -n %1)").arg(quint64(limit.rlim_cur));
#endif
    return QStringLiteral("il programma ha esaurito i descrittori di file che può aprire%1")
        .arg(sLimit);
}

bool NoDisplayNamed()
{
    const QByteArray platform = AskedPlatform();
    // A variable set to nothing counts as unset. The Wayland cases are left out because a Wayland
    // client can find its default socket without WAYLAND_DISPLAY.
    return (platform.isEmpty() || platform == "xcb") && qgetenv("XDG_SESSION_TYPE") != "wayland"
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString DisplayProblem()
{
    const QByteArray platform = AskedPlatform();
    if (!IsDisplayPlatform(platform))
        return QStringLiteral(
                   "la piattaforma grafica \"%1\" indicata da QT_QPA_PLATFORM non si avvia")
            .arg(QString::fromLocal8Bit(platform));
    // With DISPLAY=:0 alone set, the message ends in "(DISPLAY=:0)"; with both set, they are
    // joined by a comma.
    QStringList named;
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QString sValue = qEnvironmentVariable(variable);
        if (!sValue.isEmpty())
            named << QString::fromLatin1(variable) + QLatin1Char('=') + sValue;
    }
    if (named.isEmpty())
        return QStringLiteral(
            "nessun display grafico trovato (DISPLAY e WAYLAND_DISPLAY non sono impostate)");
    return QStringLiteral("il display grafico indicato non è raggiungibile (%1)")
        .arg(named.join(QStringLiteral(", ")));
}

QString StartProblem(const QString &sFound)
{
    // Qt's start opens its plug-ins, fonts and connection one after
    // another: where a dozen more cannot be had, they ran out.
    if (FewDescriptorsLeft(12))
        return DescriptorsProblem();
    return sFound.isEmpty() ? DisplayProblem() : sFound;
}

QString ProbeProblem(const DisplayProbeResult &probe, const QString &sNamed)
{
    switch (probe.answer) {
    case DisplayAnswer::Absent:
        return QStringLiteral("il display grafico indicato non è raggiungibile (%1)").arg(sNamed);
    case DisplayAnswer::Silent:
        return QStringLiteral("il display grafico indicato (%1) accetta la connessione ma non "
                              "risponde: il suo server è fermo o bloccato")
            .arg(sNamed);
    case DisplayAnswer::Refused:
        if (probe.sReason.find("Maximum number of clients") != std::string::npos)
            return QStringLiteral("il display grafico indicato (%1) rifiuta la connessione: ha già "
                                  "collegati tutti i programmi che può servire")
                .arg(sNamed);
        return QStringLiteral("il display grafico indicato (%1) rifiuta l'autorizzazione letta da "
                              "%2")
            .arg(sNamed, AuthorityProblem());
    case DisplayAnswer::NoDescriptors:
        return DescriptorsProblem();
    case DisplayAnswer::Answered:
    case DisplayAnswer::Unknown:
        break;
    }
    return QString();
}

DisplayCheck CheckDisplay(std::chrono::steady_clock::time_point deadline)
{
    DisplayCheck check;
#ifdef Q_OS_UNIX
    for (const QByteArray &platform : PlatformsInOrder()) {
        DisplayProbeResult probe;
        QString sNamed;
        bool bNamed = true;
        if (platform == "xcb") {
            const QByteArray display = qgetenv("DISPLAY");
            // Without a name libxcb fails at once, and DisplayProblem says so.
            if (display.isEmpty())
                continue;
            sNamed = Named("DISPLAY", display);
            probe = ProbeX11(display.toStdString(), "/tmp/.X11-unix", AuthorityFile().toStdString(),
                             deadline);
        } else if (platform.startsWith("wayland")) {
            const std::string sSocket = WaylandSocket();
            if (sSocket.empty() || qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
                continue;
            // Unnamed, the compositor is looked for at wayland-0; where it
            // is not there, no display was named, as DisplayProblem says.
            bNamed = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
            sNamed = bNamed ? Named("WAYLAND_DISPLAY", WaylandName())
                            : QString::fromStdString(sSocket);
            probe = ProbeWayland(sSocket, deadline);
        } else {
            // A platform that needs no display, or one this does not know.
            return check;
        }
        switch (probe.answer) {
        case DisplayAnswer::Answered:
        case DisplayAnswer::Unknown:
            check.sProblem.clear();
            check.connection = std::move(probe.connection);
            return check;
        case DisplayAnswer::Absent:
            // Qt fails at once there and tries the next platform; the
            // first one's reason stands if none starts.
            if (check.sProblem.isEmpty() && bNamed)
                check.sProblem = ProbeProblem(probe, sNamed);
            continue;
        case DisplayAnswer::Silent:
        case DisplayAnswer::Refused:
        case DisplayAnswer::NoDescriptors:
            check.bGoOn = false;
            check.sProblem = ProbeProblem(probe, sNamed);
            return check;
        }
    }
#else
    // Windows' own platform has no display to ask.
    (void)deadline;
#endif
    return check;
}

QString DisplayInUse(const QString &sPlatform)
{
    if (sPlatform == QLatin1String("xcb"))
        return Named("DISPLAY", qgetenv("DISPLAY"));
    if (sPlatform.startsWith(QLatin1String("wayland")))
        return Named("WAYLAND_DISPLAY", WaylandName());
    return QString();
}

} // namespace platform
