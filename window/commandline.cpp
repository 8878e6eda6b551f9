// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "buildfacts.h"
#include "platform/commandline.h"

// Hands the arguments to the shared platform code, adding only this program's name, version and
// Italian description.
std::optional<int> AnswerCommandLine(int argc, char *argv[])
{
    // The SUGGERIMENTO_ macros must expand to string literals: QStringLiteral builds its text at
    // compile time, and the file name is joined to its neighbouring literals.
    return platform::AnswerStandardOptions(
        argc, argv, QStringLiteral(SUGGERIMENTO_PROGRAM), QStringLiteral(SUGGERIMENTO_VERSION),
        QStringLiteral(
            "Apre la finestra \"Suggerimento del giorno\" e mostra un suggerimento scelto\n"
            "a caso dal file " SUGGERIMENTO_TIPS_FILE " nella cartella del programma.\n"));
}
