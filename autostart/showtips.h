// SPDX-License-Identifier: MIT
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

namespace autostart {

// Whether the tips are shown at login, given what the store returned for
// the check box: its status and the value read. Only a clean "0", the box
// unticked by a click, holds them back; anything else shows them, since
// the box itself opens ticked.
bool ShowTipsAtLogin(QSettings::Status status, const QVariant &value);

// The same, read from the user's store of program sApp, where the window
// writes the box's state. Reading never creates, locks or rewrites it.
bool ReadShowTipsAtLogin(const QString &sApp);

} // namespace autostart
