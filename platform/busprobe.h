// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// Whether a D-Bus bus answers before a deadline. A bus's client library
// waits for it without a limit: a daemon that is stopped, a socket that
// something else holds and never reads, or a server that authenticates and
// then says nothing keep their clients waiting for ever. This asks on its
// own, with every wait bounded by the deadline, so that its caller can stay
// away from a bus that would hold it.
enum class BusAnswer {
    Answered, // it authenticated us and replied to Hello
    Refused, // nothing listens there: a client fails at once, as it should
    Silent, // it accepted the connection and has not answered by the deadline
    Unknown, // an address this cannot try (TCP, launchers, ...): not a verdict
};

// A method call of no arguments whose reply is one string.
struct BusStringCall
{
    std::string sDestination;
    std::string sPath;
    std::string sInterface;
    std::string sMember;
};

struct BusProbeResult
{
    BusAnswer answer = BusAnswer::Unknown;
    // The string the call replied with; empty when it was not asked, when
    // it answered with an error or when the bus did not answer.
    std::optional<std::string> sReply;
};

// Connects to the first unix socket that sAddress names (path= or abstract=,
// as libdbus reads a bus address), authenticates as this user, says Hello
// and, when call is given, makes that call. Only Unix sockets are tried;
// elsewhere, and for other transports, the answer is Unknown.
BusProbeResult ProbeBus(const std::string &sAddress, std::chrono::steady_clock::time_point deadline,
                        const BusStringCall *call = nullptr);

// The address that libdbus connects to for the session bus: the
// environment's, or the user's socket in XDG_RUNTIME_DIR when that is unset
// and the socket is there; empty when neither (libdbus would then start a
// bus of its own).
std::string SessionBusAddress();

} // namespace platform
