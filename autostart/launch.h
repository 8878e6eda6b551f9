// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace autostart {

// The tip window's executable: the file SUGGERIMENTO_PROGRAM_FILE in the
// launcher's own folder, by absolute path. Needs a QCoreApplication.
QString ProgramBeside();

// Runs the program sProgram, by its path alone, with no arguments and the
// launcher's environment, and gives its exit status. On Unix it takes the
// launcher's place, so the status, a signal included, is the program's own
// and returns only when it could not start; then, as a shell would, it
// reports why on stderr and gives 127 for a missing file, 126 otherwise.
int StartProgram(const QString &sProgram);

// The launcher's whole run: --help, --version and an unknown option
// answered as the window answers them; else the tips shown at login through
// the program beside it, or an end at once with status 0; or, where the tips
// are to be shown and no display is named, a line that says so and status 1.
int RunLauncher(int argc, char *argv[]);

} // namespace autostart
