// SPDX-License-Identifier: MIT
#include "busprobe.h"

#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
// Without this define, ProbeBus gives back a default result and SessionBusAddress knows only the
// environment's own address.
#define SUGGERIMENTO_BUS_PROBE 1
#include "socketio.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef SUGGERIMENTO_BUS_PROBE

// Takes digits of either case and gives -1 for any other character, which Unescape turns into a
// malformed value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value in a bus address, %xx escapes undone; nullopt when malformed.
std::optional<std::string> Unescape(const std::string &sValue)
{
    std::string sOut;
    for (size_t i = 0; i < sValue.size(); ++i) {
        if (sValue[i] != '%') {
            sOut += sValue[i];
            continue;
        }
        // Both digits must be there: "%4" at the end has i + 2 equal to the size and is refused,
        // while "%41" just fits.
        if (i + 2 >= sValue.size())
            return std::nullopt;
        const int hi = HexDigit(sValue[i + 1]);
        const int lo = HexDigit(sValue[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "%2f" gives 2 * 16 + 15 = 47, a slash.
        sOut += char(hi * 16 + lo);
        i += 2;
    }
    return sOut;
}

// The inverse of Unescape, for a path put into an address. Commas, semicolons and percent signs
// are escaped, so FirstUnixSocket cannot take them for its separators.
std::string Escape(const std::string &sValue)
{
    static const char kHex[] = "0123456789abcdef";
    std::string sOut;
    for (const char c : sValue) {
        // Unsigned, since a byte above 127 may be a negative char, and its shift would then index
        // kHex below zero.
        const auto u = static_cast<unsigned char>(c);
        const bool bPlain = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
            || (u >= 'A' && u <= 'Z') || std::strchr("-_/.\\*", c) != nullptr;
        // strchr also finds the string's terminating nul, so a zero byte would count as plain
        // without the second test.
        if (bPlain && u != 0) {
            sOut += c;
        } else {
            sOut += '%';
            sOut += kHex[u >> 4];
            sOut += kHex[u & 15];
        }
    }
    return sOut;
}

using socketio::Io;
using socketio::ReceiveSome;
using socketio::SendAll;
using socketio::Socket;
using socketio::WaitFor;

struct UnixSocketAddress
{
    std::string sName;
    bool bAbstract = false;
};

// The first of the address's entries, as libdbus tries them in turn; only
// a unix socket it can name is of use here.
std::optional<UnixSocketAddress> FirstUnixSocket(const std::string &sAddress)
{
    const std::string sEntry = sAddress.substr(0, sAddress.find(';'));
    const std::string kUnix = "unix:";
    if (sEntry.compare(0, kUnix.size(), kUnix) != 0)
        return std::nullopt;
    size_t pos = kUnix.size();
    while (pos <= sEntry.size()) {
        // With no further comma, find gives npos; the minimum turns that into the entry's end, and
        // pos then moves past it and ends the loop.
        const size_t end = std::min(sEntry.find(',', pos), sEntry.size());
        const std::string sPair = sEntry.substr(pos, end - pos);
        const size_t eq = sPair.find('=');
        if (eq != std::string::npos) {
            const std::string sKey = sPair.substr(0, eq);
            if (sKey == "path" || sKey == "abstract") {
                const auto sValue = Unescape(sPair.substr(eq + 1));
                // A bad or empty path gives up the whole entry; later pairs are not tried. Pairs
                // with other keys are passed over.
                if (!sValue || sValue->empty())
                    return std::nullopt;
                return UnixSocketAddress{*sValue, sKey == "abstract"};
            }
        }
        pos = end + 1;
    }
    return std::nullopt;
}

// The wire format, as far as a method call without arguments and its reply
// go: little-endian, header fields of strings, object paths and one
// unsigned reply serial.
void Align(std::string &b, size_t n)
{
    // Padding counts from the start of b, so b must hold one message from its first byte and
    // nothing before it.
    while (b.size() % n)
        b += '\0';
}

// Lowest byte first, whatever the host's own order: 300 goes out as 2c 01 00 00.
void Put32(std::string &b, uint32_t v)
{
    Align(b, 4);
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xff);
}

// One header field: its code, a one-letter signature with length and nul, then the string. The
// length written leaves out the string's closing nul.
void PutField(std::string &b, char code, char type, const std::string &sValue)
{
    Align(b, 8);
    b += code;
    b += '\1';
    b += type;
    b += '\0';
    Put32(b, uint32_t(sValue.size()));
    b += sValue;
    b += '\0';
}

// Builds the message in a string of its own, so that offsets and padding are right even when the
// caller appends it to other bytes.
std::string MethodCall(uint32_t serial, const BusStringCall &call)
{
    std::string b = {'l', '\1', '\0', '\1'};
    Put32(b, 0); // no body
    Put32(b, serial);
    Put32(b, 0); // the fields' length, set below
    const size_t start = b.size();
    PutField(b, 1, 'o', call.sPath);
    PutField(b, 2, 's', call.sInterface);
    PutField(b, 3, 's', call.sMember);
    PutField(b, 6, 's', call.sDestination);
    const auto length = uint32_t(b.size() - start);
    // The length sits at offset 12, after four single bytes and two numbers. It is taken before
    // the final padding, which the format does not count in it.
    for (int i = 0; i < 4; ++i)
        b[12 + i] = char((length >> (8 * i)) & 0xff);
    Align(b, 8);
    return b;
}

struct Reply
{
    bool bComplete = false; // a whole message is in the buffer
    bool bMalformed = false;
    // Bytes the message takes in the buffer, padding and body included; the caller drops that many
    // to reach the next one.
    size_t size = 0;
    uint32_t replySerial = 0;
    bool bError = false;
    // Set only for a successful reply whose body is exactly one string.
    std::optional<std::string> sString;
};

// A bounded cursor over a received message. A read past the end returns zero or an empty string
// and clears ok() for good, so callers may do several reads and check once. It keeps a reference,
// so the buffer must outlive it and stay unchanged.
class Reader
{
public:
    Reader(const std::string &b, size_t end)
        : m_b(b)
        , m_end(end)
    {
        m_bBig = !b.empty() && b[0] == 'B';
    }
    bool ok() const { return m_bOk; }
    size_t pos() const { return m_pos; }
    void seek(size_t p) { m_pos = p; }
    // Rounds up to a multiple of n: 13 aligned to 8 gives 16. The result may pass the end; the
    // next read catches that.
    void align(size_t n) { m_pos = (m_pos + n - 1) / n * n; }
    uint8_t byte()
    {
        if (m_pos >= m_end) {
            m_bOk = false;
            return 0;
        }
        return uint8_t(m_b[m_pos++]);
    }
    uint32_t u32()
    {
        align(4);
        if (m_pos + 4 > m_end) {
            m_bOk = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byteValue = uint8_t(m_b[m_pos + size_t(i)]);
            // The sender picks the byte order: the first byte is shifted by 24 in a big-endian
            // message, by 0 otherwise.
            v |= byteValue << (8 * (m_bBig ? 3 - i : i));
        }
        m_pos += 4;
        return v;
    }
    std::string bytes(size_t n)
    {
        // The first test keeps m_end - n from wrapping round when a received length exceeds the
        // buffer.
        if (n > m_end || m_pos > m_end - n) {
            m_bOk = false;
            return {};
        }
        std::string s = m_b.substr(m_pos, n);
        m_pos += n + 1; // and its terminating nul
        return s;
    }

private:
    const std::string &m_b;
    size_t m_end;
    size_t m_pos = 0;
    bool m_bBig = false;
    bool m_bOk = true;
};

// Reads the message at the buffer's start. With too few bytes it returns bComplete false, and the
// caller calls again with more; nothing is kept between calls.
Reply ParseMessage(const std::string &b)
{
    Reply reply;
    if (b.size() < 16)
        return reply;
    Reader head(b, b.size());
    head.seek(4);
    const uint32_t bodyLength = head.u32();
    head.u32(); // its serial
    const uint32_t fieldsLength = head.u32();
    constexpr uint32_t kLimit = 1u << 24;
    // A length above 16 MiB is malformed at once, so the caller does not go on collecting bytes
    // for it.
    if (bodyLength > kLimit || fieldsLength > kLimit) {
        reply.bMalformed = true;
        return reply;
    }
    const size_t fieldsEnd = 16 + size_t(fieldsLength);
    // The body starts at a multiple of 8: fields ending at 77 put it at 80.
    const size_t headerEnd = (fieldsEnd + 7) / 8 * 8;
    reply.size = headerEnd + bodyLength;
    if (b.size() < reply.size)
        return reply;
    reply.bComplete = true;
    const auto type = uint8_t(b[1]);
    reply.bError = type == 3;

    // Bounded by the fields' end, so a wrong length in a field cannot run on into the body.
    Reader r(b, fieldsEnd);
    r.seek(16);
    std::string sSignature;
    while (r.ok() && r.pos() < fieldsEnd) {
        r.align(8);
        const uint8_t code = r.byte();
        const uint8_t signatureLength = r.byte();
        const std::string sType = r.bytes(signatureLength);
        if (!r.ok() || sType.size() != 1) {
            reply.bMalformed = true;
            return reply;
        }
        switch (sType[0]) {
        case 'u': {
            const uint32_t v = r.u32();
            if (code == 5)
                reply.replySerial = v;
            break;
        }
        case 's':
        case 'o':
            // Read only to step over it; the value is not needed.
            r.bytes(r.u32());
            break;
        case 'g': {
            const std::string s = r.bytes(r.byte());
            if (code == 8)
                sSignature = s;
            break;
        }
        default:
            // The size of a value of another type is unknown here, so the fields after it could
            // not be found.
            reply.bMalformed = true;
            return reply;
        }
    }
    if (!r.ok()) {
        reply.bMalformed = true;
        return reply;
    }
    if (type == 2 && sSignature == "s") {
        Reader body(b, reply.size);
        body.seek(headerEnd);
        std::string s = body.bytes(body.u32());
        if (body.ok())
            reply.sString = std::move(s);
    }
    return reply;
}

#endif // SUGGERIMENTO_BUS_PROBE

} // namespace

std::string SessionBusAddress()
{
    const char *sAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (sAddress && *sAddress)
        return sAddress;
#ifdef SUGGERIMENTO_BUS_PROBE
    const char *sRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (sRuntime && *sRuntime) {
        const std::string sPath = std::string(sRuntime) + "/bus";
        struct stat st
        {
        };
        // The default socket counts only if it is a socket and belongs to this user; the path is
        // escaped because ProbeBus will unescape it.
        if (::stat(sPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
            return "unix:path=" + Escape(sPath);
    }
#endif
    return {};
}

// Connects, authenticates, then sends Hello and the optional call, and waits for the last reply,
// every wait bounded by the deadline. The result keeps its default answer if the address cannot be
// used or no socket can be made.
BusProbeResult ProbeBus(const std::string &sAddress, Clock::time_point deadline,
                        const BusStringCall *call)
{
    BusProbeResult result;
#ifdef SUGGERIMENTO_BUS_PROBE
    const auto where = FirstUnixSocket(sAddress);
    if (!where)
        return result;
    sockaddr_un address;
    socklen_t length;
    if (!socketio::MakeAddress(where->sName, where->bAbstract, address, length))
        return result;

    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.fd() < 0)
        return result;
    result.answer = BusAnswer::Refused;
    if (::connect(s.fd(), reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        // A listener whose queue is full, as a stopped one's fills, keeps a
        // client's blocking connect waiting.
        if (errno == EAGAIN || errno == EINPROGRESS) {
            // On EAGAIN no connection is under way, so there is nothing to wait for and the bus is
            // silent at once.
            if (errno == EAGAIN || WaitFor(s.fd(), POLLOUT, deadline) != Io::Done)
                result.answer = BusAnswer::Silent;
        }
        return result;
    }

    const auto settle = [&result](Io io) {
        result.answer = io == Io::TimedOut ? BusAnswer::Silent : BusAnswer::Refused;
        return result;
    };
    std::string sUid;
    for (const char c : std::to_string(::getuid())) {
        static const char kHex[] = "0123456789abcdef";
        // The user id goes as the hex of its decimal digits: 1000 becomes 31303030.
        sUid += kHex[(unsigned char)c >> 4];
        sUid += kHex[c & 15];
    }
    // The protocol wants a nul byte before the first command; it is built apart because a literal
    // would end at it.
    Io io = SendAll(s.fd(), std::string(1, '\0') + "AUTH EXTERNAL " + sUid + "\r\n", deadline);
    if (io != Io::Done)
        return settle(io);
    std::string sBuffer;
    size_t lineEnd;
    while ((lineEnd = sBuffer.find("\r\n")) == std::string::npos) {
        // A peer that sends this much without ending its line is treated as if it had closed.
        if (sBuffer.size() > 4096)
            return settle(Io::Closed);
        io = ReceiveSome(s.fd(), sBuffer, deadline);
        if (io != Io::Done)
            return settle(io);
    }
    if (sBuffer.compare(0, 3, "OK ") != 0) {
        // Another way to authenticate is libdbus' to try; it is a bus that
        // talks, not one that keeps its clients waiting.
        result.answer = BusAnswer::Answered;
        return result;
    }
    // Only the line goes; bytes that came after it already belong to the messages.
    sBuffer.erase(0, lineEnd + 2);

    const BusStringCall hello{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "Hello"};
    // Hello must be the first message on a bus connection. The call follows without waiting for
    // its reply, which saves a round trip.
    std::string sOut = "BEGIN\r\n" + MethodCall(1, hello);
    if (call)
        sOut += MethodCall(2, *call);
    io = SendAll(s.fd(), sOut, deadline);
    if (io != Io::Done)
        return settle(io);
    const uint32_t lastSerial = call ? 2 : 1;
    for (;;) {
        const Reply reply = ParseMessage(sBuffer);
        // Tested before bComplete, since an oversized message is malformed but never complete and
        // would otherwise be waited for.
        if (reply.bMalformed) {
            result.answer = BusAnswer::Answered;
            return result;
        }
        if (!reply.bComplete) {
            io = ReceiveSome(s.fd(), sBuffer, deadline);
            if (io != Io::Done)
                return settle(io);
            continue;
        }
        // The next message must start at index 0, because Reader aligns from there. Signals and,
        // when there is a call, Hello's reply are dropped this way.
        sBuffer.erase(0, reply.size);
        if (reply.replySerial == lastSerial) {
            result.answer = BusAnswer::Answered;
            // An error reply still shows that the bus answers; it just leaves no string.
            if (call && !reply.bError)
                result.sReply = reply.sString;
            return result;
        }
    }
#else
    (void)sAddress;
    (void)deadline;
    (void)call;
    return result;
#endif
}

} // namespace platform
