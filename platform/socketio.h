// SPDX-License-Identifier: MIT
#pragma once

// Talking to a local server over a Unix socket with every wait bounded by a
// deadline, for the probes that ask a bus or a display before a library
// that would wait for it without a limit. Unix only.

#include <chrono>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/socket.h>
#include <sys/un.h>
#endif

namespace platform::socketio {

using Clock = std::chrono::steady_clock;

// A descriptor closed with its owner.
class Socket
{
public:
    explicit Socket(int fd = -1)
        : m_fd(fd)
    { }
    ~Socket();
    Socket(Socket &&other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Socket &operator=(Socket &&other) noexcept;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

enum class Io { Done, Closed, TimedOut };

#if defined(__unix__) || defined(__APPLE__)
// A Unix socket's address: a path, or, on Linux, an abstract name. False
// where the name does not fit in one.
bool MakeAddress(const std::string &sName, bool bAbstract, sockaddr_un &address, socklen_t &length);
#endif

// Waits until fd is ready for events (POLLIN, POLLOUT) or the deadline.
Io WaitFor(int fd, short events, Clock::time_point deadline);
Io SendAll(int fd, const std::string &sData, Clock::time_point deadline);
// Reads what has come, appending it to sBuffer, waiting for something.
Io ReceiveSome(int fd, std::string &sBuffer, Clock::time_point deadline);

} // namespace platform::socketio
