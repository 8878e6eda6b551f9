// SPDX-License-Identifier: MIT
#include "executable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString ExecutableFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString ExecutableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QChar PathSeparator()
{
    return QDir::separator();
}

} // namespace platform
