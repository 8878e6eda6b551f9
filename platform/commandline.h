// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The options every program of a Debian system answers, and a word that
// looks like an option but is none of them.
enum class StandardOption { None, Help, Version, Unknown };

struct AskedOptions
{
    StandardOption option = StandardOption::None;
    // The first word that looks like an option and is not one, as typed.
    QString sUnknown;
};

// What the command line arguments (the program's name first, as in argv)
// ask for: --help or -h, else an unknown option, else --version, else
// nothing. An option is a word that starts with "-"; "-help" and "-version"
// are taken for the long ones, a lone "-" is no option, and "--" ends them.
// A word after a single dash is one option ("-stylesheet" is not -s -t -y
// ... -h); "--help=yes" is no --help. Qt's own options ("-platform",
// "-style", ...) are unknown: only the environment's settings reach Qt.
// Any other word, such as a file name a desktop passes, is ignored.
AskedOptions AskedOption(const QStringList &arguments);

// The text --help prints for program sName: its usage line, then sPurpose
// (lines that say what the program does), then the options.
QString HelpText(const QString &sName, const QString &sPurpose);

// The line that an unknown option sOption gives program sName.
QString UnknownOptionLine(const QString &sName, const QString &sOption);

// Answers the command line of program sName of version sVersion before
// anything needs a display, and gives the status to end with: --help and
// --version are printed on standard output, with 0, or 1 where the text
// could not be written; an unknown option is named on standard error, with
// 2. Nothing for any other command line.
std::optional<int> AnswerStandardOptions(int argc, char *argv[], const QString &sName,
                                         const QString &sVersion, const QString &sPurpose);

} // namespace platform
