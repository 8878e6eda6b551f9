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

#if defined(Q_OS_WIN)
#include <QUuid>
#include <qt_windows.h>
#endif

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

#if defined(Q_OS_WIN)
// On Windows the store is the registry, which XDG_CONFIG_HOME does not move:
// for as long as it lives, this process's HKEY_CURRENT_USER is a fresh key
// of its own, HKEY_CURRENT_USER\Software\suggerimento-test-<uuid>, so that the program's
// Software\<name> lands beneath it; the key is then removed, and
// HKEY_CURRENT_USER is the user's own again. Only this process is moved: a
// program it starts reads the user's own registry.
class TemporaryRegistryRoot
{
public:
    TemporaryRegistryRoot()
        : m_name(QStringLiteral("Software\\suggerimento-test-")
                 + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(m_name), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr)
                != ERROR_SUCCESS
            || RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
            qFatal("no registry key of the test's own for the settings store");
        RegCloseKey(key);
    }
    ~TemporaryRegistryRoot()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(m_name));
        RegDeleteKeyW(HKEY_CURRENT_USER, Wide(m_name));
    }
    TemporaryRegistryRoot(const TemporaryRegistryRoot &) = delete;
    TemporaryRegistryRoot &operator=(const TemporaryRegistryRoot &) = delete;

    // The key that stands for HKEY_CURRENT_USER, below the user's own.
    QString name() const { return m_name; }

    // The check box's value that the registry holds for application sApp,
    // read with the system's own call, not QSettings; a null string where
    // there is none.
    QString value(const QString &sApp) const
    {
        wchar_t data[64] = {};
        DWORD size = sizeof data - sizeof data[0];
        if (RegGetValueW(HKEY_CURRENT_USER, Wide(ValueKey(sApp)), Wide(ValueName()), RRF_RT_REG_SZ,
                         nullptr, data, &size)
            != ERROR_SUCCESS)
            return QString();
        return QString::fromWCharArray(data);
    }
    // Stores sValue there, as the program would.
    bool setValue(const QString &sApp, const QString &sValue) const
    {
        return RegSetKeyValueW(HKEY_CURRENT_USER, Wide(ValueKey(sApp)), Wide(ValueName()), REG_SZ,
                               sValue.utf16(), DWORD((sValue.size() + 1) * sizeof(wchar_t)))
            == ERROR_SUCCESS;
    }
    // True while nothing at all has been stored.
    bool isEmpty() const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD subkeys = 0;
        DWORD values = 0;
        const bool bRead = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                            nullptr, &values, nullptr, nullptr, nullptr, nullptr)
            == ERROR_SUCCESS;
        RegCloseKey(key);
        return bRead && subkeys == 0 && values == 0;
    }

private:
    static const wchar_t *Wide(const QString &s)
    {
        return reinterpret_cast<const wchar_t *>(s.utf16());
    }
    static QString ValueKey(const QString &sApp)
    {
        return QStringLiteral("Software\\%1\\%1\\" SUGGERIMENTO_SETTINGS_SECTION).arg(sApp);
    }
    static QString ValueName() { return QStringLiteral(SUGGERIMENTO_SETTINGS_KEY); }

    QString m_name;
};
#endif

// Points the user's settings folder at a fresh temporary folder through
// XDG_CONFIG_HOME, which the program reads, for as long as it lives; the
// variable is then as it was. On Windows the registry is moved too.
class TemporarySettingsStore
{
public:
    TemporarySettingsStore()
        : m_config("XDG_CONFIG_HOME", ValidFolder(m_dir))
    { }
    TemporarySettingsStore(const TemporarySettingsStore &) = delete;
    TemporarySettingsStore &operator=(const TemporarySettingsStore &) = delete;

    QString path() const { return m_dir.path(); }
#if defined(Q_OS_WIN)
    const TemporaryRegistryRoot &registry() const
    {
        return m_registry;
    }
#endif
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
#if defined(Q_OS_WIN)
    TemporaryRegistryRoot m_registry;
#endif
};
