// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// Stores sValue in the user's native settings store (the registry on
// Windows, an INI file under the configuration folder elsewhere) under
// application sApp, section sSection and key sKey, and puts it on disk at
// once. Throws UnhandledError when the value could not be stored.
void WriteSetting(const QString &sApp, const QString &sSection, const QString &sKey,
                  const QString &sValue);

} // namespace platform
