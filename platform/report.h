// SPDX-License-Identifier: MIT
#pragma once

#include "unhandlederror.h"

#include <QString>

#include <exception>
#include <functional>
#include <new>

namespace platform {

// Shows the text of an unhandled error to the user. The default shows a
// modal message box; tests replace it so that nothing waits for a click.
using ErrorPresenter = std::function<void(const QString &sText)>;

// Installs a presenter and returns the one it replaces.
ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);

// The title of the default presenter's message box: the program's, which
// it gives before anything can fail.
void SetReportTitle(const QString &sTitle);

// The platform's report of an unhandled error: tells the user what failed
// and why, then ends the program with exit status 1 (at once if the event
// loop runs, or when the caller returns 1 before starting it).
void ReportUnhandledError(const QString &sWhat);

// Runs handler; an exception that leaves it is reported as above, so that no
// exception ever crosses Qt's event loop. Returns false after a report.
template <typename Handler>
bool RunGuarded(Handler &&handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const UnhandledError &error) {
        ReportUnhandledError(error.message());
    } catch (const std::bad_alloc &) {
        ReportUnhandledError(QStringLiteral("Memoria insufficiente."));
    } catch (const std::exception &) {
        // what() is the library's English, which the user could not read.
        ReportUnhandledError(QStringLiteral("Errore interno del programma."));
    } catch (...) {
        ReportUnhandledError(QStringLiteral("Errore sconosciuto."));
    }
    return false;
}

// Wraps an event handler for connect(): the handler runs guarded.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler] { RunGuarded(handler); };
}

} // namespace platform
