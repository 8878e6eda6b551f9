// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The system's reason for a failed file operation, in Italian like the rest
// of the program. On Unix, Qt words the commonest reasons ("Permission
// denied", "No such file or directory") in English whatever the locale, and
// the others in the locale's language, which is often not Italian; so the
// reason is taken from `error`, the errno of the failed call. Where the
// table has no wording, or on Windows, whose messages already come in the
// user's language, the result is sFallback, the text Qt gave.
QString SystemReason(int error, const QString &sFallback);
// The same where no Qt call failed: the C library's wording of `error`
// stands in.
QString SystemReason(int error);

} // namespace platform
