// SPDX-License-Identifier: MIT
#include "executable.h"

#include "filenames.h"
#include "files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#endif

namespace platform {

QString ExecutableFile()
{
#if defined(Q_OS_LINUX)
    QByteArray path = LinkTarget("/proc/self/exe");
    // An executable replaced while it runs (an upgrade) is shown with this
    // mark; its folder and name are still those it was started from.
    const QByteArray deleted(" (deleted)");
    struct stat info;
    if (path.endsWith(deleted) && ::lstat(path.constData(), &info) != 0)
        path.chop(deleted.size());
    if (path.startsWith('/'))
        return FromNativeName(path);
#endif
    return QCoreApplication::applicationFilePath();
}

QString ExecutableFolder()
{
#if defined(Q_OS_WIN)
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
#else
    const QString sFile = ExecutableFile();
    const qsizetype slash = sFile.lastIndexOf(QLatin1Char('/'));
    // The root keeps its one slash, as Qt gives it.
    return slash > 0 ? sFile.left(slash) : sFile.left(slash + 1);
#endif
}

QChar PathSeparator()
{
    return QDir::separator();
}

QString BesideExecutable(const QString &sName)
{
    return ExecutableFolder() + PathSeparator() + sName;
}

} // namespace platform
