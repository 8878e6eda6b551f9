// SPDX-License-Identifier: MIT
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace platform {

// Where the check box "Mostra i suggerimenti all'avvio" keeps its state:
// this section and key of the store of the program's own name. The window
// writes it; whatever reads it must find it at the very same address.
inline QString ShowTipsSection()
{
    return QStringLiteral("Options");
}
inline QString ShowTipsKey()
{
    return QStringLiteral("Show Tips at Startup");
}

// The program's name in the store, from its executable's file: the file
// name without folder and extension.
QString ProgramName(const QString &sExecutableFile);

// The user's own native store of application sApp: the registry on
// Windows, an INI file under the configuration folder elsewhere.
std::unique_ptr<QSettings> OpenSettingsStore(const QString &sApp);

} // namespace platform
