// SPDX-License-Identifier: MIT
#pragma once

#include "socketio.h"

#include <chrono>
#include <string>

namespace platform {

// Whether a graphical display answers before a deadline. The X11 and
// Wayland client libraries wait for their server without a limit: a server
// that is stopped, or a socket that something else holds and never reads,
// keeps a program from ever showing a window, or from ever saying why. This
// asks on its own, every wait bounded, as the libraries would connect.
enum class DisplayAnswer {
    Answered, // the server took the connection in
    Absent, // nothing listens where the display is named
    Silent, // it accepted the connection and has not answered by the deadline
    Refused, // the server turned the connection away: sReason says why
    NoDescriptors, // the process may open no more files, so no socket either
    Unknown, // a display this cannot try (TCP, ...): not a verdict
};

struct DisplayProbeResult
{
    DisplayAnswer answer = DisplayAnswer::Unknown;
    // The server's own words for a refusal, as it sent them (X11: often
    // about the authorisation).
    std::string sReason;
    // The connection to a server that answered, open as long as this is
    // held: an X server resets itself whenever its last client leaves, and
    // drops a client that arrives meanwhile, so the toolkit's connection is
    // to be made before this one ends.
    socketio::Socket connection;
};

// The X11 display sDisplay, as DISPLAY names it ("[unix]:N[.S]"): connects
// to its socket in sSocketFolder (/tmp/.X11-unix; on Linux first as the
// abstract socket of that name, as libxcb does) and sends the connection
// set-up with the MIT-MAGIC-COOKIE-1 authorisation that the authority file
// sAuthorityFile holds for it, if any. A display on another host is
// Unknown.
DisplayProbeResult ProbeX11(const std::string &sDisplay, const std::string &sSocketFolder,
                            const std::string &sAuthorityFile,
                            std::chrono::steady_clock::time_point deadline);

// The Wayland compositor at the socket sPath: connects and asks for the
// round trip that a client's start begins with.
DisplayProbeResult ProbeWayland(const std::string &sPath,
                                std::chrono::steady_clock::time_point deadline);

} // namespace platform
