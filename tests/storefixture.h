// SPDX-License-Identifier: MIT
// The settings store of a test: QtCore only, for the window's tests and the
// launcher's alike.
#pragma once

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// Points the user's native settings store at a fresh temporary folder.
class TemporarySettingsStore
{
public:
    TemporarySettingsStore()
    {
        // Without its folder the store would be the current folder's.
        if (!m_dir.isValid())
            qFatal("no temporary folder for the settings store: %s",
                   qPrintable(m_dir.errorString()));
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
