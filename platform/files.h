// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A path here is carried as filenames.h says, so ExecutableFolder()'s may be
// given as it is; on Unix its bytes reach the system unchanged.

// True when sPath names a regular file, also through a symbolic link.
// Directories, devices, pipes and sockets do not count: a tips file must be
// something that can be read to its end without blocking.
bool FileExists(const QString &sPath);

// Opens sPath, reads it to its end and closes it. The bytes are kept in one
// allocation of the file's size, because a tips file may be large.
// Throws UnhandledError naming the file and the system's reason.
QByteArray ReadWholeFile(const QString &sPath);

// The file sPath names with every link on the way resolved, as an absolute
// path; empty where that cannot be found (a missing file, a folder on the
// way that may not be searched). sPath itself where the system has no links
// to resolve.
QString ResolvedPath(const QString &sPath);

// Where sPath is a symbolic link, or a chain of them, that ends at a name
// with no file: that name, as an absolute path, which is the file to create
// for the link to lead somewhere. Empty where sPath is no link, or where
// what it leads to is there, or cannot be looked at (a folder on the way
// that may not be searched).
QString MissingLinkTarget(const QString &sPath);

#if defined(Q_OS_UNIX)
// What the symbolic link at the native path link points to, byte for byte;
// empty when it cannot be read (errno says why).
QByteArray LinkTarget(const QByteArray &link);
#endif

} // namespace platform
