// SPDX-License-Identifier: MIT
#include "displayprobe.h"

#if defined(__unix__) || defined(__APPLE__)
#define SUGGERIMENTO_DISPLAY_PROBE 1
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef SUGGERIMENTO_DISPLAY_PROBE

namespace {

using socketio::Io;
using socketio::Socket;
using Clock = std::chrono::steady_clock;

// Connects to the socket; sets answer to the verdict where it fails.
Socket Connect(const std::string &sName, bool bAbstract, Clock::time_point deadline,
               DisplayAnswer &answer)
{
    sockaddr_un address;
    socklen_t length;
    answer = DisplayAnswer::Absent;
    if (!socketio::MakeAddress(sName, bAbstract, address, length))
        return Socket();
    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.fd() < 0) {
        answer = errno == EMFILE || errno == ENFILE ? DisplayAnswer::NoDescriptors
                                                    : DisplayAnswer::Unknown;
        return Socket();
    }
    if (::connect(s.fd(), reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        answer = DisplayAnswer::Answered;
        return s;
    }
    // A listener whose queue is full, as a stopped one's fills, keeps a
    // client's blocking connect waiting.
    if (errno == EAGAIN) {
        answer = DisplayAnswer::Silent;
        return Socket();
    }
    if (errno == EINPROGRESS) {
        const Io io = socketio::WaitFor(s.fd(), POLLOUT, deadline);
        int error = 0;
        socklen_t size = sizeof error;
        if (io == Io::TimedOut)
            answer = DisplayAnswer::Silent;
        else if (io == Io::Done && ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0
                 && error == 0) {
            answer = DisplayAnswer::Answered;
            return s;
        }
    }
    return Socket();
}

struct DisplayName
{
    std::string sNumber;
};

// "[unix]:N[.S]" or ":N": the local display's number; nullopt for another
// host, another protocol or a name that is not a display's.
std::optional<DisplayName> LocalDisplay(const std::string &sDisplay)
{
    const size_t colon = sDisplay.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string sHost = sDisplay.substr(0, colon);
    if (!sHost.empty() && sHost != "unix")
        return std::nullopt;
    std::string sNumber = sDisplay.substr(colon + 1);
    sNumber = sNumber.substr(0, sNumber.find('.'));
    if (sNumber.empty() || sNumber.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return DisplayName{sNumber};
}

uint16_t Big16(const std::string &b, size_t at)
{
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

struct Cookie
{
    bool bUsable = true; // false: the best entry is of a kind only libxcb can send
    std::string sName;
    std::string sData;
};

// The authorisation libxcb sends to the local display sNumber, from the
// authority file as libXau reads it: the first entry for this host (or any
// host) and this display (or any), of the kind libxcb prefers, where
// XDM-AUTHORIZATION-1 comes before MIT-MAGIC-COOKIE-1. None where nothing
// matches or the file cannot be read: libxcb then sends none either.
Cookie CookieFor(const std::string &sNumber, const std::string &sAuthorityFile)
{
    Cookie cookie;
    // Read with the system's calls: the C++ streams would set up their
    // locales, which nothing else in the program needs, for this alone.
    std::string b;
    const int fd = ::open(sAuthorityFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return cookie;
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            b.append(chunk, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    constexpr uint16_t kFamilyLocal = 256;
    constexpr uint16_t kFamilyWild = 65535;
    const std::string kXdm = "XDM-AUTHORIZATION-1";
    const std::string kMit = "MIT-MAGIC-COOKIE-1";
    bool bFound = false;
    size_t at = 0;
    const auto field = [&b, &at](std::string &sOut) {
        if (at + 2 > b.size())
            return false;
        const size_t n = Big16(b, at);
        if (at + 2 + n > b.size())
            return false;
        sOut = b.substr(at + 2, n);
        at += 2 + n;
        return true;
    };
    while (at + 2 <= b.size()) {
        const uint16_t family = Big16(b, at);
        at += 2;
        std::string sAddress, sEntryNumber, sName, sData;
        if (!field(sAddress) || !field(sEntryNumber) || !field(sName) || !field(sData))
            break;
        const bool bHost = family == kFamilyWild || (family == kFamilyLocal && sAddress == host);
        const bool bNumber = sEntryNumber.empty() || sEntryNumber == sNumber;
        if (!bHost || !bNumber)
            continue;
        if (sName == kXdm)
            return Cookie{false, sName, sData};
        if (sName == kMit && !bFound) {
            bFound = true;
            cookie.sName = sName;
            cookie.sData = sData;
        }
    }
    return cookie;
}

void Put16(std::string &b, uint16_t v)
{
    b += char(v & 0xff);
    b += char(v >> 8);
}

void Pad(std::string &b)
{
    while (b.size() % 4)
        b += '\0';
}

DisplayProbeResult Settled(Io io)
{
    DisplayProbeResult result;
    result.answer = io == Io::TimedOut ? DisplayAnswer::Silent : DisplayAnswer::Absent;
    return result;
}

} // namespace

DisplayProbeResult ProbeX11(const std::string &sDisplay, const std::string &sSocketFolder,
                            const std::string &sAuthorityFile, Clock::time_point deadline)
{
    DisplayProbeResult result;
    const auto name = LocalDisplay(sDisplay);
    if (!name)
        return result;
    const Cookie cookie = CookieFor(name->sNumber, sAuthorityFile);
    if (!cookie.bUsable)
        return result;
    const std::string sSocket = sSocketFolder + "/X" + name->sNumber;
    DisplayAnswer answer = DisplayAnswer::Absent;
    Socket s;
#ifdef __linux__
    s = Connect(sSocket, true, deadline, answer);
    if (answer == DisplayAnswer::Silent || answer == DisplayAnswer::NoDescriptors) {
        result.answer = answer;
        return result;
    }
#endif
    if (s.fd() < 0)
        s = Connect(sSocket, false, deadline, answer);
    if (s.fd() < 0) {
        result.answer = answer;
        return result;
    }

    // The connection set-up, little-endian: protocol 11.0 and the
    // authorisation's name and data, each padded to four bytes.
    std::string sSetup = {'l', '\0'};
    Put16(sSetup, 11);
    Put16(sSetup, 0);
    Put16(sSetup, uint16_t(cookie.sName.size()));
    Put16(sSetup, uint16_t(cookie.sData.size()));
    Put16(sSetup, 0);
    sSetup += cookie.sName;
    Pad(sSetup);
    sSetup += cookie.sData;
    Pad(sSetup);
    Io io = socketio::SendAll(s.fd(), sSetup, deadline);
    if (io != Io::Done)
        return Settled(io);
    // The reply's first eight bytes say how it went: 1 success, 0 failed
    // and 2 more authentication wanted, the reason after the eight.
    std::string sReply;
    while (sReply.size() < 8) {
        io = socketio::ReceiveSome(s.fd(), sReply, deadline);
        if (io != Io::Done)
            return Settled(io);
    }
    if (sReply[0] == 1) {
        result.answer = DisplayAnswer::Answered;
        result.connection = std::move(s);
        return result;
    }
    result.answer = DisplayAnswer::Refused;
    // A failure gives its reason's length; a wish for more authentication
    // gives only the length of all that follows, in units of four bytes.
    const size_t reasonLength = sReply[0] == 0
        ? uint8_t(sReply[1])
        : 4 * (size_t(uint8_t(sReply[6])) | size_t(uint8_t(sReply[7])) << 8);
    while (sReply.size() < 8 + reasonLength) {
        if (socketio::ReceiveSome(s.fd(), sReply, deadline) != Io::Done)
            break;
    }
    std::string sReason = sReply.substr(8, reasonLength);
    while (!sReason.empty() && (sReason.back() == '\n' || sReason.back() == '\0'))
        sReason.pop_back();
    result.sReason = sReason;
    return result;
}

DisplayProbeResult ProbeWayland(const std::string &sPath, Clock::time_point deadline)
{
    DisplayProbeResult result;
    DisplayAnswer answer = DisplayAnswer::Absent;
    Socket s = Connect(sPath, false, deadline, answer);
    result.answer = answer;
    if (s.fd() < 0)
        return result;
    // wl_display.sync (object 1, request 0, twelve bytes) making callback
    // 2, in the host's byte order; the compositor's "done" comes back.
    const uint32_t request[3] = {1, (12u << 16) | 0u, 2};
    std::string sRequest(reinterpret_cast<const char *>(request), sizeof request);
    Io io = socketio::SendAll(s.fd(), sRequest, deadline);
    std::string sReply;
    if (io == Io::Done)
        io = socketio::ReceiveSome(s.fd(), sReply, deadline);
    if (io != Io::Done)
        return Settled(io);
    result.connection = std::move(s);
    return result;
}

#else

DisplayProbeResult ProbeX11(const std::string &, const std::string &, const std::string &,
                            std::chrono::steady_clock::time_point)
{
    return DisplayProbeResult();
}

DisplayProbeResult ProbeWayland(const std::string &, std::chrono::steady_clock::time_point)
{
    return DisplayProbeResult();
}

#endif // SUGGERIMENTO_DISPLAY_PROBE

} // namespace platform
