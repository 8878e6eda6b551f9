// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// A failure that the program does not handle itself: it travels up to the
// platform's report (see report.h), which shows `message()` and ends the
// program. The message is Italian and names what failed and why.
class UnhandledError : public std::runtime_error
{
public:
    explicit UnhandledError(const QString &sMessage)
        : std::runtime_error(sMessage.toStdString())
        , m_message(sMessage)
    { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace platform
