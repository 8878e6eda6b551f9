// The program's own start-up, ended at its first paint: the application
// object made as the program makes it, then the program's RunTipWindow()
// (the tip window, Open() with its tips file beside this executable, and the
// event loop). Only the end point is added.
#include "window/startup.h"

#include "firstpaint.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    static char programName[] = "suggerimento";
    char *appArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    int appArgc = 1;
    QApplication app(appArgc, appArgv);
    EndAtFirstPaint::Install();
    return RunTipWindow();
}
