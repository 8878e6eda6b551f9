// SPDX-License-Identifier: MIT
// The settings store of a test: QtCore only, for the window's tests and the
// launcher's alike.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the user's settings folder at a fresh temporary folder through
// XDG_CONFIG_HOME, which the program reads, for as long as it lives; the
// variable is then as it was.
class TemporarySettingsStore
{
public:
    TemporarySettingsStore()
        : m_bHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    ~TemporarySettingsStore()
    {
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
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
    bool m_bHadConfig;
    QByteArray m_oldConfig;
};
