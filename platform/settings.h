// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The user's own settings store of one application: on Windows its key in
// the registry, elsewhere one INI file in the format of Qt's QSettings (see
// inifile.h). Only that one place is read or written: no other file of the
// organization or of the system is consulted.
struct SettingsStore
{
    // The application's name, as given.
    QString sApp;
    // Its file, carried as filenames.h says; elsewhere the registry's key,
    // for messages only. Empty when no home folder can be found.
    QString sFile;
};

// The folder of the user's settings, as the XDG Base Directory rules have
// it: XDG_CONFIG_HOME when it is an absolute path, else ".config" in HOME
// when that is one, else in the home folder that the system's user database
// gives the running user. Empty when none is found.
#if defined(Q_OS_UNIX)
QString UserConfigFolder();
#endif

// The store of application sApp: the file sApp/sApp.conf in
// UserConfigFolder(), where QSettings puts an application of that name and
// organization.
SettingsStore UserSettingsStore(const QString &sApp);

// Stores the text sValue under key sKey of section sSection of store, and
// puts it on disk at once. Either the store's file holds the value with
// every other byte of what it held (inifile.h's WithIniValue), or it is
// left byte for byte as it was; then this throws UnhandledError with the
// reason, a file that is no text or would hide the value included. On Unix
// the file is replaced as a whole through a file beside it, keeping its
// mode; a link to it is followed only when the running user owns it, and a
// file that another user owns is never replaced; a link to a character
// device (/dev/null, say) is written through; anything else (a folder, a
// pipe, a socket) is refused unopened.
void WriteSetting(const SettingsStore &store, const QString &sSection, const QString &sKey,
                  const QString &sValue);

// What the store holds under sKey of sSection, read as QSettings would read
// it. Reading never creates, locks or changes anything, never waits, and
// never opens what is not a regular file.
struct StoredSetting
{
    // Invalid when the key is absent, or the store cannot be read.
    QVariant value;
    // False when the store exists but could not be read to its end or in
    // full (see IniValue), or is not a regular file that may be read.
    bool bReadInFull = true;
};
StoredSetting ReadSetting(const SettingsStore &store, const QString &sSection, const QString &sKey);

} // namespace platform
