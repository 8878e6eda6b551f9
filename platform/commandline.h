// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The options every program of a Debian system answers, and nothing more.
enum class StandardOption { None, Help, Version };

// What the command line arguments (the program's name first, as in argv)
// ask for: --help or -h, else --version, else nothing. Any other argument,
// known to Qt or not, is ignored, so that a desktop entry or a caller that
// passes something still starts the program. A word after a single dash is
// one option ("-stylesheet" is not -s -t -y ... -h), and "--" ends them.
StandardOption AskedOption(const QStringList &arguments);

// The text --help prints for program sName: its usage line, then sPurpose
// (lines that say what the program does), then the options.
QString HelpText(const QString &sName, const QString &sPurpose);

// Answers --help and --version for program sName of version sVersion on
// standard output, before
// anything needs a display, and gives the status to end with: 0, or 1 where
// the text could not be written. Nothing for any other command line.
std::optional<int> AnswerStandardOptions(int argc, char *argv[], const QString &sName,
                                         const QString &sVersion, const QString &sPurpose);

} // namespace platform
