// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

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

// From its making until End(), a failure of Qt to start its graphical
// platform ends the program with status 1 and one Italian line on stderr,
// "sWhat: DisplayProblem().", instead of Qt's abort and its English advice
// to reinstall. Qt reports such a failure as fatal, and nothing but the
// platform's start is fatal while the application object is made, so the
// guard spans just that. Qt's other messages meanwhile are held and then
// passed on as they would have been. One guard at a time.
class GraphicalStartGuard
{
public:
    explicit GraphicalStartGuard(const QString &sWhat);
    ~GraphicalStartGuard();
    GraphicalStartGuard(const GraphicalStartGuard &) = delete;
    GraphicalStartGuard &operator=(const GraphicalStartGuard &) = delete;

    void End();

private:
    bool bActive = true;
};

} // namespace platform
