// SPDX-License-Identifier: MIT
// The files that tests write for themselves: QtCore only, for the reader's
// tests and the window's alike.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Makes bytes the whole of the file at sPath and gives sPath back. A test
// that cannot write its own file stops there.
inline QString WriteTestFile(const QString &sPath, const QByteArray &bytes)
{
    QFile file(sPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(sPath));
    return sPath;
}

// The same, with the folders on the way made first, for a test that builds
// a tree of its own: false where they cannot be made.
inline bool WriteFile(const QString &sPath, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(sPath).absolutePath()))
        return false;
    WriteTestFile(sPath, bytes);
    return true;
}
