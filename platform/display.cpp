// SPDX-License-Identifier: MIT
#include "display.h"

#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// The first platform that QT_QPA_PLATFORM names, without its options.
QByteArray AskedPlatform()
{
    // An unset variable still splits into one empty part, so constFirst() has an element to give;
    // "wayland;xcb" gives "wayland".
    return qgetenv("QT_QPA_PLATFORM").split(';').constFirst().split(':').constFirst().trimmed();
}

// An empty name counts, since Qt then picks the platform itself; the prefix also takes names such
// as "wayland-egl".
bool IsDisplayPlatform(const QByteArray &platform)
{
    return platform.isEmpty() || platform == "xcb" || platform.startsWith("wayland");
}

// A held message's context keeps its strings, and which were none.
const char *Text(const QByteArray &text)
{
    return text.isNull() ? nullptr : text.constData();
}

// QMessageLogContext only points to its strings, which may be gone once the handler returns, so a
// message kept for later needs copies.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// A Qt message handler is a plain function with no argument for data of its own, so what the guard
// and HoldMessage share lives in one static object.
struct GuardState
{
    QMutex mutex;
    QtMessageHandler previous = nullptr;
    // Built before the handler is installed, so a fatal message only has to write it out.
    QByteArray failureLine;
    std::vector<HeldMessage> held;
};

GuardState &Guard()
{
    static GuardState state;
    return state;
}

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &sText)
{
    GuardState &state = Guard();
    if (type == QtFatalMsg) {
        // Qt aborts once this returns; nothing of the program has begun,
        // so nothing is left to save or close.
        std::fputs(state.failureLine.constData(), stderr);
        // _Exit flushes no stream and runs no destructors or atexit functions, so the line is
        // pushed out here.
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QMutexLocker lock(&state.mutex);
    // A null context string becomes a null QByteArray, which Text() later turns back into a null
    // pointer.
    state.held.push_back({type, QByteArray(context.file), context.line,
                          QByteArray(context.function), QByteArray(context.category), sText});
}

} // namespace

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

GraphicalStartGuard::GraphicalStartGuard(const QString &sWhat)
{
    GuardState &state = Guard();
    state.failureLine
        = (sWhat + QStringLiteral(": ") + DisplayProblem() + QStringLiteral(".\n")).toLocal8Bit();
    state.previous = qInstallMessageHandler(HoldMessage);
}

GraphicalStartGuard::~GraphicalStartGuard()
{
    End();
}

void GraphicalStartGuard::End()
{
    // The destructor calls this again after an explicit End(); the flag keeps that second call
    // from reinstalling the handler.
    if (!bActive)
        return;
    bActive = false;
    GuardState &state = Guard();
    // The earlier handler returns first, so messages logged during the replay below go straight to
    // it instead of being held.
    qInstallMessageHandler(state.previous);
    std::vector<HeldMessage> held;
    {
        const QMutexLocker lock(&state.mutex);
        held.swap(state.held);
    }
    for (const HeldMessage &message : held) {
        // The context borrows the strings of message, which stay alive in the local vector
        // throughout the call.
        const QMessageLogContext context(Text(message.file), message.line, Text(message.function),
                                         Text(message.category));
        state.previous(message.type, context, message.text);
    }
}

} // namespace platform
