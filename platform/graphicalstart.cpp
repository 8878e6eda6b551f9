// SPDX-License-Identifier: MIT
#include "graphicalstart.h"

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <vector>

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
    QMutex mutex;
    QtMessageHandler previous = nullptr;
    QString sWhat;
    QString sLost;
    // Why the start failed, where the display's asking found out.
    QString sProblem;
    // The connection of the asking, until Qt's own is made.
    socketio::Socket connection;
    QString sDisplayInUse;
    std::vector<HeldMessage> held;
};

GuardState &Guard()
{
    static GuardState state;
    return state;
}

// Says the line and ends the program. Nothing of the program has begun,
// or what it stored it stored at each click, so nothing is left to save.
[[noreturn]] void EndWith(const QString &sLine)
{
    std::fputs(sLine.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

QString StartFailure()
{
    GuardState &state = Guard();
    return state.sWhat + QStringLiteral(": ") + StartProblem(state.sProblem)
        + QStringLiteral(".\n");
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

void WatchMessage(QtMsgType type, const QMessageLogContext &context, const QString &sText)
{
    GuardState &state = Guard();
    if (IsLostConnection(sText)) {
        const QString sNamed = state.sDisplayInUse.isEmpty()
            ? QString()
            : QStringLiteral(" (%1)").arg(state.sDisplayInUse);
        EndWith(state.sLost
                + QStringLiteral(": la connessione al display grafico%1 si è interrotta: il suo "
                                 "server è terminato, o ha chiuso la finestra.\n")
                      .arg(sNamed));
    }
    state.previous(type, context, sText);
}

} // namespace

GraphicalStartGuard::GraphicalStartGuard(const QString &sWhat, const QString &sLost)
{
    GuardState &state = Guard();
    state.sWhat = sWhat;
    state.sLost = sLost;
    state.sProblem.clear();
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
    DisplayCheck check = CheckDisplay(std::chrono::steady_clock::now() + kDisplayPatience);
    state.sProblem = check.sProblem;
    state.connection = std::move(check.connection);
    if (check.bGoOn)
        return true;
    const QString sLine = StartFailure();
    std::fputs(sLine.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    bStarting = false;
    qInstallMessageHandler(state.previous);
    const QMutexLocker lock(&state.mutex);
    state.held.clear();
    return false;
}

bool GraphicalStartGuard::End()
{
    if (!bStarting)
        return true;
    bStarting = false;
    GuardState &state = Guard();
    // Qt's connection is made: the asking's may go.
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
        if (!screen) {
            sFailure = StartFailure();
        } else if (screen->depth() < kLeastDepth) {
            const QString sNamed = state.sDisplayInUse.isEmpty()
                ? QString()
                : QStringLiteral(" (%1)").arg(state.sDisplayInUse);
            sFailure = state.sWhat
                + QStringLiteral(": il display grafico indicato%1 ha solo %2 bit per punto, e la "
                                 "finestra ne richiede almeno %3.\n")
                      .arg(sNamed)
                      .arg(screen->depth())
                      .arg(kLeastDepth);
        }
    }
    qInstallMessageHandler(state.previous);
    if (!sFailure.isEmpty()) {
        std::fputs(sFailure.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return false;
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(Text(message.file), message.line, Text(message.function),
                                         Text(message.category));
        state.previous(message.type, context, message.text);
    }
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qInstallMessageHandler(WatchMessage);
        bWatching = true;
    }
    return true;
}

} // namespace platform
