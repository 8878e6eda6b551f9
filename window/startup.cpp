// SPDX-License-Identifier: MIT
#include "startup.h"

#include "buildfacts.h"
#include "commandline.h"
#include "controls.h"
#include "fontsahead.h"
#include "frmtip.h"
#include "inputmethod.h"
#include "platform/graphicalstart.h"
#include "platform/limits.h"
#include "platform/report.h"
#include "platform/thread.h"
#include "scalevariables.h"
#include "screenreaderbus.h"
#include "tipaccessible.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// What a start takes of memory beyond what is mapped when it begins: Qt's
// platform, its threads, fontconfig's configuration and caches, the window.
// Measured at 12 to 15 MiB under `ulimit -v` with the threads spared
// (platform::SpareMemoryUnderLimits), 77 MiB being mapped at the start; the
// room asked for is twice that and more, for systems with more fonts.
// Without it, libraries that Qt starts fail in ways of their own:
// fontconfig faults, Qt's connection to the display faults, or waits for
// ever on a thread that never started.
constexpr std::size_t kStartRoom = std::size_t(32) << 20;
// The main thread's stack that a start needs, with room: FreeType, laying
// out the first captions, takes more than 64 KiB of it.
constexpr std::size_t kMainStack = std::size_t(8) << 20;

void SayTooLittleMemory()
{
    std::fputs(SUGGERIMENTO_PROGRAM ": Memoria insufficiente.\n", stderr);
}

int StartWindow(char *program)
{
    char *qtArgv[] = {program, nullptr};
    int qtArgc = 1;
    // Asked while Qt starts; answered before the window's first widget
    // would start the bridge to screen readers.
    ScreenReaderBuses buses;
    FontsAhead fonts;
    const QString sCaption = QString::fromUtf8(design::kWindowCaption);
    platform::GraphicalStartGuard guard(
        QStringLiteral("Impossibile aprire la finestra \"%1\"").arg(sCaption),
        QStringLiteral("La finestra \"%1\" si è chiusa").arg(sCaption));
    // The display, too, is asked while Qt starts.
    if (!guard.DisplayAnswers())
        return 1;
    QApplication app(qtArgc, qtArgv);
    guard.End();
    fonts.ApplicationMade();
    buses.Settle();
    return RunTipWindow(&fonts);
}

} // namespace

int RunSuggerimento(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;
    // Qt reads them as the application object is made.
    design::SetAsideUnfitScales();
    LeaveOutUnconfiguredInputMethod();
    platform::SpareMemoryUnderLimits();
    if (!platform::RoomForMore(kStartRoom)) {
        SayTooLittleMemory();
        return 1;
    }
    static char programName[] = SUGGERIMENTO_PROGRAM;
    char *const program = argc > 0 && argv[0] ? argv[0] : programName;
    if (platform::MainStackHolds(kMainStack))
        return StartWindow(program);
    // Under a small `ulimit -s` the program runs on a thread of its own,
    // whose stack is as large as a start needs; Qt takes the thread that
    // makes the application object for its main one.
    int status = 1;
    platform::Thread main;
    if (!main.Start([&status, program] { status = StartWindow(program); }, kMainStack)) {
        SayTooLittleMemory();
        return 1;
    }
    main.Join();
    return status;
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
