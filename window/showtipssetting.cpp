// SPDX-License-Identifier: MIT
#include "showtipssetting.h"

#include "platform/filenames.h"

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cstdlib>
#endif

namespace showtips {

namespace {

// The file that sFile names, all links resolved; sFile itself when that
// cannot be found (a file that is missing, say).
QString ResolvedFile(const QString &sFile)
{
#if defined(Q_OS_UNIX)
    char *resolved = ::realpath(platform::ToNativeName(sFile).constData(), nullptr);
    if (!resolved)
        return sFile;
    const QString sResolved = platform::FromNativeName(QByteArray(resolved));
    std::free(resolved);
    return sResolved;
#else
    return sFile;
#endif
}

} // namespace

QString ProgramName(const QString &sExecutableFile)
{
#if defined(Q_OS_WIN)
    const qsizetype cut = std::max(sExecutableFile.lastIndexOf(QLatin1Char('/')),
                                   sExecutableFile.lastIndexOf(QLatin1Char('\\')));
#else
    const qsizetype cut = sExecutableFile.lastIndexOf(QLatin1Char('/'));
#endif
    QString sName = platform::DisplayName(sExecutableFile.mid(cut + 1));
#if defined(Q_OS_WIN)
    const QLatin1String exe(".exe");
    if (sName.size() > exe.size() && sName.endsWith(exe, Qt::CaseInsensitive))
        sName.chop(exe.size());
#endif
    return sName;
}

platform::SettingsStore StoreOf(const QString &sExecutableFile)
{
    return platform::UserSettingsStore(ProgramName(ResolvedFile(sExecutableFile)));
}

} // namespace showtips
