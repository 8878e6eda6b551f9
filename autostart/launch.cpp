// SPDX-License-Identifier: MIT
#include "launch.h"

#include "buildfacts.h"
#include "platform/executable.h"
#include "platform/filenames.h"
#include "platform/systemreason.h"
#include "showtips.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <unistd.h>
#endif

namespace autostart {

namespace {

void ReportNotStarted(const QString &sProgram, const QString &sReason)
{
    const QString sText
        = QStringLiteral("Impossibile avviare \"%1\": %2.\n")
              .arg(QDir::toNativeSeparators(platform::DisplayName(sProgram)), sReason);
    std::fputs(sText.toLocal8Bit().constData(), stderr);
}

} // namespace

QString ProgramBeside()
{
    return platform::BesideExecutable(QStringLiteral(SUGGERIMENTO_PROGRAM_FILE));
}

int StartProgram(const QString &sProgram)
{
#ifdef Q_OS_WIN
    // Windows cannot replace a process with another: the launcher waits.
    QProcess process;
    process.setProgram(sProgram);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        ReportNotStarted(sProgram, process.errorString());
        return 127;
    }
    process.waitForFinished(-1);
    return process.exitCode();
#else
    // execv, not execvp: the path is used as it is, never looked up on the
    // PATH, and no shell reads it; its bytes are the folder's own, whatever
    // they are.
    const QByteArray path = platform::ToNativeName(sProgram);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    execv(path.constData(), argv);
    const int error = errno;
    ReportNotStarted(sProgram,
                     platform::SystemReason(error, QString::fromLocal8Bit(strerror(error))));
    return error == ENOENT ? 127 : 126;
#endif
}

int RunLauncher(const char *sLauncherName)
{
    // The launcher takes no arguments: Qt's own are not offered either.
    static char launcherName[] = SUGGERIMENTO_LAUNCHER;
    char *argv[] = {sLauncherName ? const_cast<char *>(sLauncherName) : launcherName, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    const QString sProgram = ProgramBeside();
    if (!ReadShowTipsAtLogin(sProgram))
        return 0;
    return StartProgram(sProgram);
}

} // namespace autostart
