// SPDX-License-Identifier: MIT
#include "startup.h"

#include "buildfacts.h"
#include "commandline.h"
#include "controls.h"
#include "fontsahead.h"
#include "frmtip.h"
#include "platform/display.h"
#include "platform/report.h"
#include "scalevariables.h"
#include "screenreaderbus.h"
#include "tipaccessible.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

int RunSuggerimento(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;
    // Qt reads them as the application object is made.
    design::SetAsideUnfitScales();
    static char programName[] = SUGGERIMENTO_PROGRAM;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    int qtArgc = 1;
    // Asked while Qt starts; answered before the window's first widget
    // would start the bridge to screen readers.
    ScreenReaderBuses buses;
    FontsAhead fonts;
    platform::GraphicalStartGuard guard(QStringLiteral("Impossibile aprire la finestra \"%1\"")
                                            .arg(QString::fromUtf8(design::kWindowCaption)));
    QApplication app(qtArgc, qtArgv);
    guard.End();
    fonts.ApplicationMade();
    buses.Settle();
    return RunTipWindow(&fonts);
}

int RunTipWindow(FontsAhead *fonts)
{
    // Begun before anything else, the tips file is read while Qt's texts
    // are loaded and the window is built.
    auto tipsAhead = std::make_unique<tips::TipsFileAhead>(frmTip::TipsFilePath());
    platform::SetReportTitle(QString::fromUtf8(design::kWindowCaption));
    UseItalianQtTexts();
    InstallTipViewAccessibility();
    if (fonts)
        fonts->Wait();
    frmTip form;
    form.SetTipsAhead(std::move(tipsAhead));
    if (!form.Open())
        return 1;
    return QApplication::exec();
}

void UseItalianQtTexts()
{
    // The translator is the application's child, so it lives as long as the
    // application and a later application object gets one of its own.
    const QString sName = QStringLiteral("qtbase_it");
    QCoreApplication *const app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator *>(sName, Qt::FindDirectChildrenOnly))
        return;
    auto *translator = new QTranslator(app);
    translator->setObjectName(sName);
    // Compiled in: it is missing only from a broken build, and then Qt's
    // texts stay English rather than the program failing.
    if (translator->load(QStringLiteral(":/translations/qtbase_it.qm")))
        QCoreApplication::installTranslator(translator);
}
