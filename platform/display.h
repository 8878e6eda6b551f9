// SPDX-License-Identifier: MIT
#pragma once

#include "displayprobe.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace platform {

// Whether the environment leaves Qt certainly no graphical display to open:
// neither DISPLAY nor WAYLAND_DISPLAY is set, no Wayland session is named,
// and QT_QPA_PLATFORM, if set, asks for X11 alone. Any other platform it
// names (offscreen, vnc, a framebuffer...) may need no display at all.
bool NoDisplayNamed();

// Why the graphical display cannot be used, as far as the environment
// tells, in Italian: no display named, the one named cannot be reached, or
// the platform that QT_QPA_PLATFORM names does not start.
QString DisplayProblem();

// What asking the display before Qt connects to it found.
struct DisplayCheck
{
    // false where Qt would wait for ever for the display, or fail in Xlib's
    // English words: the start is to end at once, with sProblem.
    bool bGoOn = true;
    // Why Qt cannot start there, where the asking found out; empty where
    // nothing was found against the display, and DisplayProblem() stands.
    QString sProblem;
    // The connection to a display that answered: kept until Qt's own is
    // made (see DisplayProbeResult).
    socketio::Socket connection;
};

// How long the display has to answer, counted from the asking.
constexpr std::chrono::milliseconds kDisplayPatience{1500};

// Asks the display that Qt's graphical platform will connect to, as
// QT_QPA_PLATFORM (or, without it, the session) chooses it: X11 at DISPLAY,
// or the Wayland compositor at WAYLAND_DISPLAY. Each platform of the list
// is asked in Qt's order until one answers or would hold Qt; platforms
// that need no display are not asked.
DisplayCheck CheckDisplay(std::chrono::steady_clock::time_point deadline);

// Whether fewer than iWanted more file descriptors can be had, and how
// that is worded.
bool FewDescriptorsLeft(int iWanted);
QString DescriptorsProblem();

// Why Qt's graphical platform did not start, said after the fact: the
// process's file descriptors, where too few are left for Qt; else sFound,
// what CheckDisplay found; else DisplayProblem().
QString StartProblem(const QString &sFound);

// The wording of what a probe of the display named (e.g. "DISPLAY=:3")
// found: empty for an answer or for no verdict.
QString ProbeProblem(const DisplayProbeResult &probe, const QString &sNamed);

// The display that Qt connected to, "DISPLAY=:3" or "WAYLAND_DISPLAY=...",
// as its platform sPlatform ("xcb", "wayland") uses it; empty for others.
QString DisplayInUse(const QString &sPlatform);

} // namespace platform
