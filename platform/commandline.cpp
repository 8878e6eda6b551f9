// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "systemreason.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cerrno>
#include <cstdio>

namespace platform {

StandardOption AskedOption(const QStringList &arguments)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    // False for an option it does not know, which is ignored like the rest;
    // the options it knows are found all the same.
    parser.parse(arguments);
    if (parser.isSet(help))
        return StandardOption::Help;
    if (parser.isSet(version))
        return StandardOption::Version;
    return StandardOption::None;
}

QString HelpText(const QString &sName, const QString &sPurpose)
{
    return QStringLiteral("Uso: %1 [OPZIONE]\n").arg(sName) + sPurpose
        + QStringLiteral("\n"
                         "Opzioni:\n"
                         "  -h, --help     mostra questo aiuto ed esce\n"
                         "      --version  mostra il nome e la versione del programma ed esce\n"
                         "\n"
                         "Ogni altro argomento è ignorato.\n");
}

std::optional<int> AnswerStandardOptions(int argc, char *argv[], const QString &sName,
                                         const QString &sVersion, const QString &sPurpose)
{
    // The common start, from a menu or at login, has nothing to read.
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString sText;
    switch (AskedOption(arguments)) {
    case StandardOption::None:
        return std::nullopt;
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
    const bool bWritten
        = std::fputs(sText.toLocal8Bit().constData(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (bWritten)
        return 0;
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
