// SPDX-License-Identifier: MIT
// The settings store of a test: QtCore only, for the window's tests and the
// launcher's alike.
#pragma once

#include "buildfacts.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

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

// Points the user's native settings store at a fresh temporary folder.
class TemporarySettingsStore
{
public:
    TemporarySettingsStore()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    ~TemporarySettingsStore()
    {
        // Leave no path to a removed folder behind for a later test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QDir::temp().filePath(QStringLiteral("suggerimento-tests-no-store")));
    }
    TemporarySettingsStore(const TemporarySettingsStore &) = delete;
    TemporarySettingsStore &operator=(const TemporarySettingsStore &) = delete;

    QString path() const { return m_dir.path(); }
    // Where the program's value lands for an executable named sApp.
    QString fileFor(const QString &sApp) const
    {
        return m_dir.filePath(sApp + QLatin1Char('/') + sApp + QStringLiteral(".conf"));
    }

private:
    QTemporaryDir m_dir;
};
