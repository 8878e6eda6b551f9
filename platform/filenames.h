// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Linux names files with bytes. Most are UTF-8, but not all: a folder
// unpacked from an old Windows archive may be named in Latin-1, and the
// program must still open what lies in it. So a name travels in a QString
// the way Python's "surrogateescape" carries it: valid UTF-8 is decoded, and
// each byte of anything else becomes the lone low surrogate U+DC80..U+DCFF,
// which no valid UTF-8 decodes to. ToNativeName gives the very bytes back;
// Qt's own QFile::encodeName could not, since its decoding replaced them.
// Windows names files in UTF-16, which a QString holds as it is.
QString FromNativeName(const QByteArray &bytes);
QByteArray ToNativeName(const QString &sName);

// A name for the user to read: every lone surrogate, and so every byte that
// was not UTF-8, is shown as U+FFFD, as QString::fromUtf8 shows it.
QString DisplayName(const QString &sName);

} // namespace platform
