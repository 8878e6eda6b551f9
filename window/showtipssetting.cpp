// SPDX-License-Identifier: MIT
#include "showtipssetting.h"

#include "platform/filenames.h"
#include "platform/files.h"

#include <algorithm>

namespace showtips {

QString ProgramName(const QString &sExecutableFile)
{
#if defined(Q_OS_WIN)
    // Windows paths may mix both separators, so the later of the two ends the folder: "C:\a/b.exe"
    // is cut at the slash.
    const qsizetype cut = std::max(sExecutableFile.lastIndexOf(QLatin1Char('/')),
                                   sExecutableFile.lastIndexOf(QLatin1Char('\\')));
#else
    const qsizetype cut = sExecutableFile.lastIndexOf(QLatin1Char('/'));
#endif
    // Without a separator cut is -1, and mid(0) keeps the whole name.
    QString sName = platform::DisplayName(sExecutableFile.mid(cut + 1));
#if defined(Q_OS_WIN)
    const QLatin1String exe(".exe");
    // The strict size comparison leaves at least one character after the chop: "Tip.EXE" becomes
    // "Tip".
    if (sName.size() > exe.size() && sName.endsWith(exe, Qt::CaseInsensitive))
        sName.chop(exe.size());
#endif
    return sName;
}

platform::SettingsStore StoreOf(const QString &sExecutableFile)
{
    // A file that cannot be resolved (a missing one, say) is named as given.
    const QString sResolved = platform::ResolvedPath(sExecutableFile);
    // The path is resolved first because ProgramName works on the text alone and would return a
    // link's own name.
    return platform::UserSettingsStore(
        ProgramName(sResolved.isEmpty() ? sExecutableFile : sResolved));
}

} // namespace showtips
