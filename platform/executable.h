// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>

namespace platform {

// The folder of the running executable, in the platform's own notation
// (backslashes on Windows), as the system reports it.
QString ExecutableFolder();

// The executable's file name without folder and extension.
QString ExecutableName();

// "\" on Windows, "/" elsewhere.
QChar PathSeparator();

} // namespace platform
