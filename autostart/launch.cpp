// SPDX-License-Identifier: MIT
#include "launch.h"

#include "buildfacts.h"
#include "platform/commandline.h"
#include "platform/display.h"
#include "platform/executable.h"
#include "platform/filenames.h"
#include "platform/systemreason.h"
#include "showtips.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <fcntl.h>
#include <sys/stat.h>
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

#ifndef Q_OS_WIN
// The first bytes of the file at path, as many as the kernel reads to
// decide how to run it; none where it cannot be read.
QByteArray FileStart(const QByteArray &path)
{
    QByteArray start(256, '\0');
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? read(fd, start.data(), start.size()) : -1;
    if (fd >= 0)
        close(fd);
    start.truncate(got > 0 ? got : 0);
    return start;
}

// The interpreter that a script's "#!" line names, as the kernel reads it:
// after "#!" and any blanks, up to the next blank or the line's end. Empty
// for a file that is no such script.
QByteArray Interpreter(const QByteArray &start)
{
    if (!start.startsWith("#!"))
        return QByteArray();
    const QByteArray line = start.mid(2).split('\n').constFirst();
    return line.simplified().split(' ').constFirst();
}

// Why execv refused the program at path with errno `error`, and the status
// a shell gives for it. The system words a fault of what the program needs
// as one of the program's own: a script whose interpreter is missing fails
// as if the script were, one whose interpreter may not be run as if the
// script might not, and a script without its "#!" line is refused, in
// English, as an executable of an unknown format. The file's start tells
// these apart.
std::pair<QString, int> WhyNotStarted(const QByteArray &path, int error)
{
    const QString sSystem = platform::SystemReason(error);
    struct stat info;
    if (error == ENOENT && stat(path.constData(), &info) != 0)
        return {sSystem, 127};
    if (error != ENOENT && error != ENOEXEC && error != EACCES)
        return {sSystem, 126};
    const QByteArray start = FileStart(path);
    const QByteArray interpreter = Interpreter(start);
    const QString sInterpreter = platform::DisplayName(platform::FromNativeName(interpreter));
    if (!interpreter.isEmpty() && error == ENOENT)
        return {QStringLiteral("manca il suo interprete \"%1\", indicato nella prima riga")
                    .arg(sInterpreter),
                126};
    if (!interpreter.isEmpty() && error == EACCES && access(interpreter.constData(), X_OK) != 0)
        return {QStringLiteral("il suo interprete \"%1\", indicato nella prima riga, non si può "
                               "eseguire: %2")
                    .arg(sInterpreter, sSystem),
                126};
    if (!interpreter.isEmpty() && error == ENOEXEC)
        return {QStringLiteral("il suo interprete \"%1\", indicato nella prima riga, non è un "
                               "programma")
                    .arg(sInterpreter),
                126};
    if (error == ENOENT)
        return {QStringLiteral("manca il caricatore dinamico che il programma richiede"), 126};
    const bool bText = !start.isEmpty()
        && !start.startsWith("\x7f"
                             "ELF")
        && !start.contains('\0');
    if (error == ENOEXEC && interpreter.isEmpty() && bText)
        return {QStringLiteral("non è un programma, e come script non ha la riga \"#!\" che ne "
                               "indica l'interprete"),
                126};
    return {sSystem, 126};
}
#endif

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
    const auto [sReason, status] = WhyNotStarted(path, errno);
    ReportNotStarted(sProgram, sReason);
    return status;
#endif
}

int RunLauncher(int argc, char *argv[])
{
    if (const std::optional<int> status = platform::AnswerStandardOptions(
            argc, argv, QStringLiteral(SUGGERIMENTO_LAUNCHER), QStringLiteral(SUGGERIMENTO_VERSION),
            QStringLiteral(
                "All'accesso apre la finestra \"Suggerimento del giorno\" che ha accanto, se\n"
                "la casella \"Mostra i suggerimenti all'avvio\" è selezionata; altrimenti\n"
                "termina subito.\n")))
        return *status;
    // Any other argument is ignored; Qt's own options, unknown, ended above.
    static char launcherName[] = SUGGERIMENTO_LAUNCHER;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : launcherName, nullptr};
    int qtArgc = 1;
    QCoreApplication app(qtArgc, qtArgv);
    const QString sProgram = ProgramBeside();
    if (!ReadShowTipsAtLogin(sProgram))
        return 0;
    // A login without a display is told so here, rather than by a window
    // started only to find none.
    if (platform::NoDisplayNamed()) {
        std::fputs(QStringLiteral("Suggerimenti all'accesso non mostrati: %1.\n")
                       .arg(platform::DisplayProblem())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }
    return StartProgram(sProgram);
}

} // namespace autostart
