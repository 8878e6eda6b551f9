// SPDX-License-Identifier: MIT
#pragma once

#include "buildfacts.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace platform {

// Where the check box "Mostra i suggerimenti all'avvio" keeps its state:
// this section and key of the store of the program's own name. The window
// writes it; whatever reads it must find it at the very same address.
inline QString ShowTipsSection()
{
    return QStringLiteral(SUGGERIMENTO_SETTINGS_SECTION);
}
inline QString ShowTipsKey()
{
    return QStringLiteral(SUGGERIMENTO_SETTINGS_KEY);
}

// The program's name in the store, from its executable's file: the file
// name without its folder and, on Windows, without the ".exe" that Windows
// runs it by, in any case. Nothing else is cut: on Linux an executable has
// no extension, so "consiglio-1.0" is named "consiglio-1.0" and ".consiglio"
// ".consiglio". A file name is never left empty: a Windows file named only
// ".exe" keeps it. What is not text (the bytes of a Linux name that are not
// UTF-8, carried as filenames.h says, or as Qt decodes them) is named with
// U+FFFD, as the user is shown it; the store's path is text, so those bytes
// cannot reach it.
QString ProgramName(const QString &sExecutableFile);

// The user's own native store of application sApp: the registry on
// Windows, an INI file under the configuration folder elsewhere.
std::unique_ptr<QSettings> OpenSettingsStore(const QString &sApp);

} // namespace platform
