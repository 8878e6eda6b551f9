// SPDX-License-Identifier: MIT
#include "settingsstore.h"

#include <QFileInfo>

namespace platform {

QString ProgramName(const QString &sExecutableFile)
{
    return QFileInfo(sExecutableFile).completeBaseName();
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
