// SPDX-License-Identifier: MIT
#include "showtips.h"

#include "platform/settings.h"
#include "window/showtipssetting.h"

namespace autostart {

bool ShowTipsAtLogin(bool bReadInFull, const QVariant &value)
{
    // A store that could not be read in full may have lost the line that
    // the window wrote after the "0"; the box's own default wins then.
    if (!bReadInFull)
        return true;
    // The window writes text. A number or a list that happens to print as
    // "0" is not its doing.
    if (value.typeId() != QMetaType::QString)
        return true;
    return value.toString() != QStringLiteral("0");
}

bool ReadShowTipsAtLogin(const QString &sProgram)
{
    const platform::StoredSetting stored
        = platform::ReadSetting(showtips::StoreOf(sProgram), showtips::Section(), showtips::Key());
    return ShowTipsAtLogin(stored.bReadInFull, stored.value);
}

} // namespace autostart
