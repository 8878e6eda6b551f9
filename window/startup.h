// SPDX-License-Identifier: MIT
#pragma once

// Starts the program: the application object, then the tip window, then the
// event loop until the window is closed. --help, --version and an unknown
// option are answered without a window; otherwise only the program's name
// reaches Qt, so no command-line option changes the program. Without a
// display it ends with a line that says so. Before Qt starts, scale factors
// of the environment that could give no window on the screen are set aside
// (scalevariables.h), and a start without the memory it takes ends with a
// line that says so. Returns the exit status.
int RunSuggerimento(int argc, char *argv[]);

class FontsAhead;

// The same, inside an existing QApplication: loads and shows the tip window
// and serves its events until it is closed. Fonts found ahead, if given,
// are waited for before the window is made.
int RunTipWindow(FontsAhead *fonts = nullptr);

// Makes the texts that Qt draws itself (a scroll bar's menu, ...) Italian,
// whatever the locale, from the catalogue compiled into the program. Once
// for each application object; later calls do nothing.
void UseItalianQtTexts();
