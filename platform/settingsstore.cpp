// SPDX-License-Identifier: MIT
#include "settingsstore.h"

#include "filenames.h"

#include <algorithm>

namespace platform {

QString ProgramName(const QString &sExecutableFile)
{
#if defined(Q_OS_WIN)
    const qsizetype cut = std::max(sExecutableFile.lastIndexOf(QLatin1Char('/')),
                                   sExecutableFile.lastIndexOf(QLatin1Char('\\')));
#else
    const qsizetype cut = sExecutableFile.lastIndexOf(QLatin1Char('/'));
#endif
    QString sName = DisplayName(sExecutableFile.mid(cut + 1));
#if defined(Q_OS_WIN)
    const QLatin1String exe(".exe");
    if (sName.size() > exe.size() && sName.endsWith(exe, Qt::CaseInsensitive))
        sName.chop(exe.size());
#endif
    return sName;
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString &sApp)
{
    // The application name is the organization too, so that every program
    // name gets a place of its own in the store.
    auto settings
        = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp);
    // Only the user's own file holds the value; the others QSettings would
    // consult (the organization's, the system's) are of no concern.
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace platform
