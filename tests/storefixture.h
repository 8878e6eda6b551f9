// SPDX-License-Identifier: MIT
// The settings store of a test: QtCore only, for the window's tests and the
// launcher's alike.
#pragma once

#include "buildfacts.h"
#include "scopedvariable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// The check box's setting: its address in QSettings, and its lines as the
// store's file holds them, the section in brackets and a space in the key
// as %20.
inline QString SettingAddress()
{
    return QStringLiteral(SUGGERIMENTO_SETTINGS_SECTION "/" SUGGERIMENTO_SETTINGS_KEY);
}
inline QByteArray StoredKey()
{
    return QByteArray(SUGGERIMENTO_SETTINGS_KEY).replace(' ', "%20");
}
// "[section]", then the key's line with the value, each line ended by eol.
inline QByteArray StoredSetting(const char *value, const char *eol = "\n")
{
    return "[" SUGGERIMENTO_SETTINGS_SECTION "]" + QByteArray(eol) + StoredKey() + '=' + value
        + eol;
}
// The same with the section's closing bracket missing.
inline QByteArray BrokenStoredSetting(const char *value)
{
    return "[" SUGGERIMENTO_SETTINGS_SECTION "\n" + StoredKey() + '=' + value + '\n';
}

// Points the user's settings folder at a fresh temporary folder through
// XDG_CONFIG_HOME, which the program reads, for as long as it lives; the
// variable is then as it was.
class TemporarySettingsStore
{
public:
    TemporarySettingsStore()
        : m_config("XDG_CONFIG_HOME", ValidFolder(m_dir))
    { }
    TemporarySettingsStore(const TemporarySettingsStore &) = delete;
    TemporarySettingsStore &operator=(const TemporarySettingsStore &) = delete;

    QString path() const { return m_dir.path(); }
    // Where the program's value lands for an executable named sApp.
    QString fileFor(const QString &sApp) const
    {
        return m_dir.filePath(sApp + QLatin1Char('/') + sApp + QStringLiteral(".conf"));
    }

private:
    // Without its folder the store would be the current folder's.
    static QByteArray ValidFolder(const QTemporaryDir &dir)
    {
        if (!dir.isValid())
            qFatal("no temporary folder for the settings store: %s", qPrintable(dir.errorString()));
        return QFile::encodeName(dir.path());
    }

    QTemporaryDir m_dir;
    ScopedVariable m_config;
};
