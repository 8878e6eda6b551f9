// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "systemreason.h"

#include <cerrno>
#include <cstdio>

namespace platform {

// Turns a program's arguments into an exit status, or into nothing when the program should go on.
// AnswerStandardOptions converts argv to a QStringList, AskedOption scans that list and settles on
// one option, and the text builders word the answer that is then written to stdout or stderr. The
// scan only records what it meets; precedence is decided after it, so the order of the words on
// the command line doesn't change which kind of option wins.
AskedOptions AskedOption(const QStringList &arguments)
{
    AskedOptions asked;
    bool bHelp = false;
    bool bVersion = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &sWord = arguments.at(i);
        // Words after this one are not looked at: "prog --version -- --help" gives Version.
        if (sWord == QLatin1String("--"))
            break;
        if (!sWord.startsWith(QLatin1Char('-')) || sWord == QLatin1String("-"))
            continue;
        if (sWord == QLatin1String("-h") || sWord == QLatin1String("--help")
            || sWord == QLatin1String("-help"))
            bHelp = true;
        else if (sWord == QLatin1String("--version") || sWord == QLatin1String("-version"))
            bVersion = true;
        else if (asked.sUnknown.isNull())
            asked.sUnknown = sWord;
    }
    // Help answers any command line, a mistyped one too: it is what the
    // line for an unknown option points to.
    if (bHelp)
        asked.option = StandardOption::Help;
    else if (!asked.sUnknown.isNull())
        asked.option = StandardOption::Unknown;
    else if (bVersion)
        asked.option = StandardOption::Version;
    // With "--foo --help" the scan has stored "--foo" but Help wins; clearing it keeps sUnknown
    // set only alongside Unknown.
    if (asked.option != StandardOption::Unknown)
        asked.sUnknown.clear();
    return asked;
}

QString HelpText(const QString &sName, const QString &sPurpose)
{
    // The name is filled in before sPurpose is appended, so a "%1" inside sPurpose is printed as
    // it stands.
    return QStringLiteral("Uso: %1 [OPZIONE]\n").arg(sName) + sPurpose
        + QStringLiteral(
               "\n"
               "Opzioni:\n"
               "  -h, --help     mostra questo aiuto ed esce\n"
               "      --version  mostra il nome e la versione del programma ed esce\n"
               "\n"
               "Un'opzione non riconosciuta termina il programma con stato 2, senza\n"
               "aprire finestre. Le opzioni di Qt (-platform, -style, -display, ...) non\n"
               "sono supportate; valgono le variabili d'ambiente di Qt, come\n"
               "QT_QPA_PLATFORM. Ogni altro argomento, come il nome di un file, è\n"
               "ignorato.\n");
}

QString UnknownOptionLine(const QString &sName, const QString &sOption)
{
    // Both values go in with one arg call: an option typed as "%2" is shown as typed, where
    // chained calls would replace it with the name.
    return QStringLiteral(
               "Opzione non riconosciuta: \"%1\". Usare \"%2 --help\" per l'elenco delle "
               "opzioni.\n")
        .arg(sOption, sName);
}

std::optional<int> AnswerStandardOptions(int argc, char *argv[], const QString &sName,
                                         const QString &sVersion, const QString &sPurpose)
{
    // The common start, from a menu or at login, has nothing to read.
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    // Stops at a null entry too, so an argc larger than the array's real content is not followed.
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const AskedOptions asked = AskedOption(arguments);
    QString sText;
    switch (asked.option) {
    case StandardOption::None:
        return std::nullopt;
    case StandardOption::Unknown:
        std::fputs(UnknownOptionLine(sName, asked.sUnknown).toLocal8Bit().constData(), stderr);
        return 2;
    case StandardOption::Help:
        sText = HelpText(sName, sPurpose);
        break;
    case StandardOption::Version:
        sText = QStringLiteral("%1 %2\n").arg(sName, sVersion);
        break;
    }
    // A text that did not reach its reader, on a full disk say, is a
    // failure, as for any program that prints.
    errno = 0;
    // stdout may be buffered, so a full disk can show only at the flush; fputs succeeding is not
    // enough.
    const bool bWritten
        = std::fputs(sText.toLocal8Bit().constData(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (bWritten)
        return 0;
    // Saved before the message is built, since the calls that follow may change errno.
    const int error = errno;
    const QString sReason = SystemReason(error);
    std::fputs(QStringLiteral("Impossibile scrivere sullo standard output: %1.\n")
                   .arg(sReason)
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return 1;
}

} // namespace platform
