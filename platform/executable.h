// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>

namespace platform {

// The running executable's path as the system gives it. On Linux that is
// the link /proc/self/exe, byte for byte, carried as filenames.h says, so
// that a folder whose name is not UTF-8 still leads to the file; elsewhere
// Qt's own, which on Windows is the system's UTF-16 path already.
QString ExecutableFile();

// The folder of the running executable, in the platform's own notation
// (backslashes on Windows), as the system reports it; carried as
// ExecutableFile() is, so it is for the platform's file functions and, for
// the user, for DisplayName().
QString ExecutableFolder();

// "\" on Windows, "/" elsewhere.
QChar PathSeparator();

// The file sName in the executable's folder. The two are joined as they
// are: a folder that already ends in a separator gives two.
QString BesideExecutable(const QString &sName);

} // namespace platform
