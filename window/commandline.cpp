// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "platform/commandline.h"

std::optional<int> AnswerCommandLine(int argc, char *argv[])
{
    return platform::AnswerStandardOptions(
        argc, argv, QStringLiteral("suggerimento"),
        QStringLiteral(
            "Apre la finestra \"Suggerimento del giorno\" e mostra un suggerimento scelto\n"
            "a caso dal file verza.clv nella cartella del programma.\n"));
}
