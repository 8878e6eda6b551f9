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

    // Asks the display that Qt is to connect to (CheckDisplay), before the
    // application object is made. false where Qt would wait for it for
    // ever, or be refused by it: the line is said, and the start is to end.
    bool DisplayAnswers();

    // The application object is made. false, the line said, where it has
    // no screen (a platform that found none, as a framebuffer without a
    // device) or one of fewer than 15 bits a pixel, where the window could
    // not be drawn. From here until the guard's end, a connection to the
    // display that breaks (the server ended, the window killed by the
    // window manager) ends the program with "sLost: why." and status 1.
    bool End();

private:
    bool bStarting = true;
    bool bWatching = false;
};

} // namespace platform
