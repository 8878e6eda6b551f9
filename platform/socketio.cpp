// SPDX-License-Identifier: MIT
#include "socketio.h"

#if defined(__unix__) || defined(__APPLE__)
// Moves bytes over a socket while keeping waits within a deadline. SendAll and ReceiveSome try the
// system call first and turn to WaitFor only when it reports that it would block, so the
// descriptor must be non-blocking for the deadline to hold. Deadlines are absolute, so retries and
// partial transfers share one time budget.
#define SUGGERIMENTO_SOCKET_IO 1
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform::socketio {

Socket::~Socket()
{
#ifdef SUGGERIMENTO_SOCKET_IO
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

Socket &Socket::operator=(Socket &&other) noexcept
{
    if (this != &other) {
        // The old descriptor passes to a temporary, whose destructor closes it at the end of this
        // block.
        Socket old(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

#ifdef SUGGERIMENTO_SOCKET_IO

namespace {

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Rounded up, so that a wait never ends before the deadline has passed.
    return left.count() <= 0 ? 0 : int(std::min<long long>(left.count() + 1, 60000));
}

} // namespace

bool MakeAddress(const std::string &sName, bool bAbstract, sockaddr_un &address, socklen_t &length)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const size_t offset = bAbstract ? 1 : 0;
    // The >= keeps a byte free for a path's closing NUL, which the zeroed address supplies.
    if (sName.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, sName.data(), sName.size());
    // An abstract name counts its leading NUL, a path its closing one: "abc" gives offsetof + 4
    // either way.
    length
        = socklen_t(offsetof(sockaddr_un, sun_path) + offset + sName.size() + (bAbstract ? 0 : 1));
    return true;
}

Io WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const int iLeft = MillisecondsLeft(deadline);
        if (iLeft == 0)
            return Io::TimedOut;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, iLeft);
        // A hang-up or error without the requested event gives Closed; with POLLIN also set it
        // gives Done, so remaining data can still be read. Zero loops round to check the deadline
        // again.
        if (n > 0)
            return (p.revents & events) ? Io::Done : Io::Closed;
        if (n < 0 && errno != EINTR)
            return Io::Closed;
    }
}

// On TimedOut or Closed, part of sData may already have been sent.
Io SendAll(int fd, const std::string &sData, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < sData.size()) {
        const ssize_t n = ::send(fd, sData.data() + sent, sData.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Io io = WaitFor(fd, POLLOUT, deadline);
            if (io != Io::Done)
                return io;
            continue;
        }
        return Io::Closed;
    }
    return Io::Done;
}

Io ReceiveSome(int fd, std::string &sBuffer, Clock::time_point deadline)
{
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            sBuffer.append(chunk, size_t(n));
            return Io::Done;
        }
        // End of stream; sBuffer keeps what earlier calls appended.
        if (n == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Io::Closed;
        const Io io = WaitFor(fd, POLLIN, deadline);
        if (io != Io::Done)
            return io;
    }
}

#endif // SUGGERIMENTO_SOCKET_IO

} // namespace platform::socketio
