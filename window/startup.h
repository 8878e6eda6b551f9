// SPDX-License-Identifier: MIT
#pragma once

// Starts the program: the application object, then the tip window, then the
// event loop until the window is closed. Only the program's name reaches Qt,
// so no command-line option changes the program. Returns the exit status.
int RunSuggerimento(const char *sProgramName);

// The same, inside an existing QApplication: loads and shows the tip window
// and serves its events until it is closed.
int RunTipWindow();

// Makes the texts that Qt draws itself (a scroll bar's menu, ...) Italian,
// whatever the locale, from the catalogue compiled into the program. Once
// for each application object; later calls do nothing.
void UseItalianQtTexts();
