// SPDX-License-Identifier: MIT
#include "showtips.h"

#include "platform/settingsstore.h"

#include <memory>

namespace autostart {

bool ShowTipsAtLogin(QSettings::Status status, const QVariant &value)
{
    // A store that could not be read in full may have lost the line that
    // the window wrote after the "0"; the box's own default wins then.
    if (status != QSettings::NoError)
        return true;
    // The window writes text. A number or a list that happens to print as
    // "0" is not its doing.
    if (value.typeId() != QMetaType::QString)
        return true;
    return value.toString() != QStringLiteral("0");
}

bool ReadShowTipsAtLogin(const QString &sApp)
{
    // QSettings writes only what was changed through it, and takes its lock
    // file only to write; so a store that is only read stays as it was.
    const std::unique_ptr<QSettings> store = platform::OpenSettingsStore(sApp);
    const QVariant value
        = store->value(platform::ShowTipsSection() + QLatin1Char('/') + platform::ShowTipsKey());
    return ShowTipsAtLogin(store->status(), value);
}

} // namespace autostart
