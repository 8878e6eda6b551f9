// SPDX-License-Identifier: MIT
#pragma once

#include "display.h"

#include <QString>

namespace platform {

// The start of Qt's graphical platform, and the end of its connection,
// told in one Italian line on stderr and status 1, never hung and never in
// Qt's English. One guard at a time, made before the application object.
//
// From its making until End(), Qt's messages are held: passed on as they
// would have been once the start has gone well, dropped where it fails. A
// failure of the platform's start, which Qt reports as fatal and with its
// advice to reinstall, is told as "sWhat: why." instead; nothing but the
// platform's start is fatal while the application object is made.
class GraphicalStartGuard
{
public:
    // sWhat begins the line of a start that fails; sLost the line of a
    // connection to the display that breaks once the start has gone well.
    GraphicalStartGuard(const QString &sWhat, const QString &sLost);
    ~GraphicalStartGuard();
    GraphicalStartGuard(const GraphicalStartGuard &) = delete;
    GraphicalStartGuard &operator=(const GraphicalStartGuard &) = delete;

    // Before the application object is made: false, the line said, where
    // the process has too few file descriptors left for Qt's start. Else
    // the display that Qt is to connect to is asked (CheckDisplay) on a
    // thread of its own while Qt starts, so that a healthy display waits
    // for nothing; where it would hold Qt for ever, or refuse it, its
    // verdict ends the start with the line, and a failure of Qt is worded
    // by what it found. Until the display has answered, stderr is held as
    // Qt's messages are (libX11 says its refusals there itself, in
    // English). Without a
    // thread, the display is asked here, and false where it would hold Qt.
    bool DisplayAnswers();

    // The application object is made. Where it has no screen (a platform
    // that found none, as a framebuffer without a device) or one of fewer
    // than 15 bits a pixel, where the window could not be drawn, ends the
    // program with the line and status 1. From here until the guard's end,
    // a connection to the display that breaks (the server ended, the
    // window killed by the window manager) ends the program with
    // "sLost: why." and status 1.
    void End();

private:
    bool bStarting = true;
    bool bWatching = false;
};

} // namespace platform
