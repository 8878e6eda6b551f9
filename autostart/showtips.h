// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

namespace autostart {

// Whether the tips are shown at login, given what the store gave for the
// check box: whether it could be read in full, and the value read. Only a
// clean "0", the box unticked by a click, holds them back; anything else
// shows them, since the box itself opens ticked.
bool ShowTipsAtLogin(bool bReadInFull, const QVariant &value);

// The same, read from the store of the program sProgram, where that
// program's window writes the box's state (showtips::StoreOf). Reading never
// creates, locks or rewrites the store, never waits, and reads nothing but
// it: a store that is not a regular file shows the tips, as a missing one.
bool ReadShowTipsAtLogin(const QString &sProgram);

} // namespace autostart
