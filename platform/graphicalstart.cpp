// SPDX-License-Identifier: MIT
#include "graphicalstart.h"

#include "thread.h"

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The fewest bits a pixel that the window's colours are drawn with: below
// them Qt's raster engine has no format to paint into, and every widget
// comes out black.
constexpr int kLeastDepth = 15;

// A held message's context keeps its strings, and which were none.
const char *Text(const QByteArray &text)
{
    return text.isNull() ? nullptr : text.constData();
}

struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

struct GuardState
{
    // Over the state, the held messages and stderr; the line that ends
    // the program is said under it too.
    QRecursiveMutex mutex;
    QtMessageHandler previous = nullptr;
    QString sWhat;
    QString sLost;
    // Until End(): the start has not ended, and a verdict of the asking
    // may still end it.
    bool bStarting = false;
    // The asking, on its thread while Qt starts, and what it found there,
    // to be read once it has been joined.
    Thread asking;
    bool bAskedOnThread = false;
    QString sAskedProblem;
    // What the asking found where it ran on the caller's thread; its
    // connection, wherever it ran.
    QString sProblem;
    socketio::Socket connection;
    QString sDisplayInUse;
    // While Qt starts and the asking has not answered, what is written to
    // stderr goes to a file of its own (libX11 writes its refusals there
    // itself, in English), passed on once the display has taken the
    // asking in, or the start has gone well: stderr itself is then
    // realStderr.
    int realStderr = -1;
    int heldStderr = -1;
    std::vector<HeldMessage> held;
};

GuardState &Guard()
{
    static GuardState state;
    return state;
}

// Says the line on the real stderr and ends the program. Nothing of the
// program has begun, or what it stored it stored at each click, so nothing
// is left to save.
[[noreturn]] void EndWith(const QString &sLine)
{
    const QByteArray line = sLine.toLocal8Bit();
    GuardState &state = Guard();
    state.mutex.lock();
    std::fflush(stderr);
#ifdef Q_OS_LINUX
    const int fd = state.realStderr >= 0 ? state.realStderr : 2;
    ssize_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
#else
    (void)state;
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
#endif
    std::_Exit(1);
}

QString StartLine(const QString &sWhy)
{
    return Guard().sWhat + QStringLiteral(": ") + sWhy + QStringLiteral(".\n");
}

// Why the start failed: what the asking found, once it has ended, which
// it does by its deadline.
QString StartFailure()
{
    GuardState &state = Guard();
    state.asking.Join();
    const QString sFound = state.bAskedOnThread ? state.sAskedProblem : state.sProblem;
    return StartLine(StartProblem(sFound));
}

void HoldStderr()
{
#ifdef Q_OS_LINUX
    GuardState &state = Guard();
    const int file = ::memfd_create("stderr", MFD_CLOEXEC);
    const int real = file >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    std::fflush(stderr);
    if (real >= 0 && ::dup2(file, 2) == 2) {
        state.realStderr = real;
        state.heldStderr = file;
        return;
    }
    if (real >= 0)
        ::close(real);
    if (file >= 0)
        ::close(file);
#endif
}

// Puts the real stderr back, and what was written meanwhile on it, unless
// the start failed.
void ReleaseStderr(bool bPassOn)
{
#ifdef Q_OS_LINUX
    GuardState &state = Guard();
    const QMutexLocker lock(&state.mutex);
    if (state.realStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(state.realStderr, 2);
    if (bPassOn && ::lseek(state.heldStderr, 0, SEEK_SET) == 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(state.heldStderr, chunk, sizeof chunk)) > 0) {
            if (::write(2, chunk, size_t(n)) != n)
                break;
        }
    }
    ::close(state.heldStderr);
    ::close(state.realStderr);
    state.heldStderr = state.realStderr = -1;
#else
    (void)bPassOn;
#endif
}

// The asking's verdict, on its thread: a display that would hold Qt for
// ever, or refuse it, ends the start that is still going on; one that
// took the asking in lets stderr be, as does one where nothing answers,
// which libX11 does not remark on.
void Judge(const DisplayCheck &check)
{
    GuardState &state = Guard();
    const QMutexLocker lock(&state.mutex);
    if (!check.bGoOn && state.bStarting)
        EndWith(StartLine(check.sProblem));
    ReleaseStderr(true);
}

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &sText)
{
    // Qt aborts once this returns.
    if (type == QtFatalMsg)
        EndWith(StartFailure());
    GuardState &state = Guard();
    const QMutexLocker lock(&state.mutex);
    state.held.push_back({type, QByteArray(context.file), context.line,
                          QByteArray(context.function), QByteArray(context.category), sText});
}

// Qt's words when the connection to the display breaks, after which it
// ends the program itself with status 1 (X11: "The X11 connection broke
// (error 1). Did the X11 server die?", or "...: I/O error (code 1)" from
// Xlib, which then adds lines of its own; Wayland: "The Wayland connection
// broke. Did the Wayland compositor die?" or "... experienced a fatal
// error").
bool IsLostConnection(const QString &sText)
{
    return sText.startsWith(QLatin1String("The X11 connection broke"))
        || sText.startsWith(QLatin1String("The Wayland connection broke"))
        || sText.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

QString InParentheses(const QString &sText)
{
    return sText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(sText);
}

void WatchMessage(QtMsgType type, const QMessageLogContext &context, const QString &sText)
{
    GuardState &state = Guard();
    if (IsLostConnection(sText))
        EndWith(state.sLost
                + QStringLiteral(": la connessione al display grafico%1 si è interrotta: il suo "
                                 "server è terminato, o ha chiuso la finestra.\n")
                      .arg(InParentheses(state.sDisplayInUse)));
    state.previous(type, context, sText);
}

} // namespace

GraphicalStartGuard::GraphicalStartGuard(const QString &sWhat, const QString &sLost)
{
    GuardState &state = Guard();
    state.sWhat = sWhat;
    state.sLost = sLost;
    state.sProblem.clear();
    state.bAskedOnThread = false;
    state.sAskedProblem.clear();
    state.bStarting = true;
    state.previous = qInstallMessageHandler(HoldMessage);
}

GraphicalStartGuard::~GraphicalStartGuard()
{
    End();
    if (bWatching)
        qInstallMessageHandler(Guard().previous);
}

bool GraphicalStartGuard::DisplayAnswers()
{
    GuardState &state = Guard();
    DisplayCheck check;
    // Qt's start needs a few at once: with fewer, GLib's main loop cannot
    // make its pipes and aborts the program, or fontconfig cannot read its
    // configuration and the window has no fonts.
    check.bGoOn = !FewDescriptorsLeft(6);
    if (!check.bGoOn) {
        check.sProblem = DescriptorsProblem();
    } else {
        const auto deadline = std::chrono::steady_clock::now() + kDisplayPatience;
        // Qt starts meanwhile: a healthy display waits for nothing. The
        // verdict ends a start that the display would hold or refuse, and
        // Qt's failure is worded by it. The asking's connection stays open
        // until Qt's is made (End).
        HoldStderr();
        state.bAskedOnThread = state.asking.Start([deadline] {
            DisplayCheck found = CheckDisplay(deadline);
            Judge(found);
            GuardState &asked = Guard();
            asked.sAskedProblem = found.sProblem;
            asked.connection = std::move(found.connection);
        });
        if (state.bAskedOnThread)
            return true;
        // Without a thread, asked here.
        ReleaseStderr(true);
        check = CheckDisplay(deadline);
    }
    state.sProblem = check.sProblem;
    if (check.bGoOn) {
        state.connection = std::move(check.connection);
        return true;
    }
    const QString sLine = StartLine(check.sProblem);
    std::fputs(sLine.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    bStarting = false;
    state.bStarting = false;
    qInstallMessageHandler(state.previous);
    const QMutexLocker lock(&state.mutex);
    state.held.clear();
    return false;
}

void GraphicalStartGuard::End()
{
    if (!bStarting)
        return;
    bStarting = false;
    GuardState &state = Guard();
    {
        const QMutexLocker lock(&state.mutex);
        state.bStarting = false;
    }
    // Qt's connection is made: the asking's may go, once it has ended; a
    // display that answered Qt has answered it long ago.
    state.asking.Join();
    state.connection = socketio::Socket();
    std::vector<HeldMessage> held;
    {
        const QMutexLocker lock(&state.mutex);
        held.swap(state.held);
    }
    QString sFailure;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        state.sDisplayInUse = DisplayInUse(QGuiApplication::platformName());
        if (!screen)
            sFailure = StartLine(StartProblem(state.sProblem));
        else if (screen->depth() < kLeastDepth)
            sFailure = StartLine(QStringLiteral("il display grafico indicato%1 ha solo %2 bit per "
                                                "punto, e la finestra ne richiede almeno %3")
                                     .arg(InParentheses(state.sDisplayInUse))
                                     .arg(screen->depth())
                                     .arg(kLeastDepth));
    }
    ReleaseStderr(sFailure.isEmpty());
    // As where Qt's start fails: the platform's objects, half made, are
    // left as they are.
    if (!sFailure.isEmpty())
        EndWith(sFailure);
    qInstallMessageHandler(state.previous);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(Text(message.file), message.line, Text(message.function),
                                         Text(message.category));
        state.previous(message.type, context, message.text);
    }
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qInstallMessageHandler(WatchMessage);
        bWatching = true;
    }
}

} // namespace platform
