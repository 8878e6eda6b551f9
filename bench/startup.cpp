// SPDX-License-Identifier: MIT
// The program's own start-up, ended at its first paint: main() is the
// program's, and the end point is hooked in as the application object is
// made, before the tip window exists.
#include "window/startup.h"

#include "firstpaint.h"

#include <QCoreApplication>

static void InstallEndAtFirstPaint()
{
    EndAtFirstPaint::Install();
}
Q_COREAPP_STARTUP_FUNCTION(InstallEndAtFirstPaint)

int main(int argc, char *argv[])
{
    return RunSuggerimento(argc, argv);
}
