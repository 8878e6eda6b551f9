// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// The window's answer to its command line: --help and --version are printed,
// and an unknown option named, and give the status to end with; any other
// command line gives nothing, and the window opens as it would with none.
std::optional<int> AnswerCommandLine(int argc, char *argv[]);
