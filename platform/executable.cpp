// SPDX-License-Identifier: MIT
#include "executable.h"

#include "settingsstore.h"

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
    return ProgramName(QCoreApplication::applicationFilePath());
}

QChar PathSeparator()
{
    return QDir::separator();
}

} // namespace platform
