// SPDX-License-Identifier: MIT
// Small fixtures shared by the window's tests.
#pragma once

#include "buildfacts.h"
#include "platform/report.h"
#include "storefixture.h"
#include "window/tipview.h"
#include "writefile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QStringList>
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

// A tips file beside the test's own executable, under the name the program
// looks for; removed again at the end of the test.
class TipsFileBesideExecutable
{
public:
    explicit TipsFileBesideExecutable(const QByteArray &bytes) { WriteTestFile(path(), bytes); }
    ~TipsFileBesideExecutable() { QFile::remove(path()); }
    TipsFileBesideExecutable(const TipsFileBesideExecutable &) = delete;
    TipsFileBesideExecutable &operator=(const TipsFileBesideExecutable &) = delete;

    static QString path()
    {
        return QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(SUGGERIMENTO_TIPS_FILE));
    }
};

// What a control shows as its caption; empty where it shows none.
inline QString CaptionOf(const QWidget *control)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *tip = qobject_cast<const TipView *>(control))
        return tip->text();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return {};
}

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
