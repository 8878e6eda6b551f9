// SPDX-License-Identifier: MIT
#pragma once

#include "buildfacts.h"
#include "platform/settings.h"

#include <QString>

// Where the check box "Mostra i suggerimenti all'avvio" keeps its state: a
// section and key of the user's store of the program's own name. The window
// writes it and the launcher at login reads it; both find it here, so that
// they always meet at the very same address.
namespace showtips {

inline QString Section()
{
    return QStringLiteral(SUGGERIMENTO_SETTINGS_SECTION);
}
inline QString Key()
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

// The store of the program whose executable is sExecutableFile. A program
// is named after its file, not after a link that leads there: the system
// runs the file, and the window knows itself only by it (a window started
// through "suggerimento -> suggerimento-1.0" is "suggerimento-1.0"), so the
// launcher, which starts it through whatever lies beside it, asks with the
// same path and is given the same store.
platform::SettingsStore StoreOf(const QString &sExecutableFile);

} // namespace showtips
