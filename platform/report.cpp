// SPDX-License-Identifier: MIT
#include "report.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

namespace platform {

namespace {

// Puts the text of an unhandled error before the user through a replaceable presenter, then asks
// the event loop to end; title and presenter are function-local statics, built at first use.
QString &ReportTitle()
{
    static QString sTitle;
    return sTitle;
}

void ShowMessageBox(const QString &sText)
{
    QMessageBox::critical(nullptr, ReportTitle(), sText);
}

ErrorPresenter &Presenter()
{
    static ErrorPresenter presenter = ShowMessageBox;
    return presenter;
}

} // namespace

void SetReportTitle(const QString &sTitle)
{
    ReportTitle() = sTitle;
}

ErrorPresenter SetErrorPresenter(ErrorPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

void ReportUnhandledError(const QString &sWhat)
{
    Presenter()(QStringLiteral("Si è verificato un errore imprevisto e il programma verrà "
                               "chiuso.\n\n%1")
                    .arg(sWhat));
    // Comes after the presenter returns: the default box is modal, so the user has closed it by
    // then.
    QCoreApplication::exit(1);
}

} // namespace platform
