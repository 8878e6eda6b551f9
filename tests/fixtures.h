// SPDX-License-Identifier: MIT
// Small fixtures shared by the window's tests.
#pragma once

#include "platform/report.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Collects the reports of unhandled errors instead of showing a modal box.
class CapturedReports
{
public:
    CapturedReports()
        : m_previous(platform::SetErrorPresenter([this](const QString &sText) { texts << sText; }))
    { }
    ~CapturedReports() { platform::SetErrorPresenter(m_previous); }
    CapturedReports(const CapturedReports &) = delete;
    CapturedReports &operator=(const CapturedReports &) = delete;

    QStringList texts;

private:
    platform::ErrorPresenter m_previous;
};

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

// A tips file named "verza.clv" beside the test's own executable, where the
// program looks for it; removed again at the end of the test.
class TipsFileBesideExecutable
{
public:
    explicit TipsFileBesideExecutable(const QByteArray &bytes)
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture tips file");
    }
    ~TipsFileBesideExecutable() { QFile::remove(path()); }
    TipsFileBesideExecutable(const TipsFileBesideExecutable &) = delete;
    TipsFileBesideExecutable &operator=(const TipsFileBesideExecutable &) = delete;

    static QString path()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("verza.clv"));
    }
};

template <typename T>
T *Control(const QWidget &form, const char *name)
{
    T *control = form.findChild<T *>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control named %s", name);
    return control;
}

// The font the window's design was drawn for, Debian's default: DejaVu Sans
// 9 pt. Where fontconfig makes "Sans Serif" another family, the window is
// scaled to that font's size; at this one its geometry is the table's.
inline QFont DesignFont()
{
    return QFont(QStringLiteral("DejaVu Sans"), 9);
}

// Makes the design font the application's, before any window is built;
// false when it is not installed (Debian: fonts-dejavu-core).
inline bool UseDesignFont()
{
    QApplication::setFont(DesignFont());
    return QFontInfo(QApplication::font()).family() == QLatin1String("DejaVu Sans");
}
