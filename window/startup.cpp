// SPDX-License-Identifier: MIT
#include "startup.h"

#include "frmtip.h"

#include <QApplication>

int RunSuggerimento(const char *sProgramName)
{
    static char programName[] = "suggerimento";
    char *argv[] = {sProgramName ? const_cast<char *>(sProgramName) : programName, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    return RunTipWindow();
}

int RunTipWindow()
{
    frmTip form;
    if (!form.Open())
        return 1;
    return QApplication::exec();
}
