// SPDX-License-Identifier: MIT
#pragma once

#include "platform/thread.h"

#include <future>

// Half of what the window's start costs is finding the fonts: fontconfig
// reads its configuration and caches, then Qt's font database takes in
// every font it lists, all of it on the main thread at the first font the
// window uses. Neither needs the main thread: fontconfig's set-up runs here
// on a thread of its own while the application object is made, and Qt's
// font database is filled on it as soon as that object exists. Both are
// what Qt would do itself, with the same configuration, so the fonts and
// what follows from them stay as they are.
class FontsAhead
{
public:
    // Starts fontconfig's set-up; before the application object is made.
    FontsAhead();
    // Waits for the thread; nothing is left running.
    ~FontsAhead();

    FontsAhead(const FontsAhead &) = delete;
    FontsAhead &operator=(const FontsAhead &) = delete;

    // The application object exists: Qt's font database is filled next.
    void ApplicationMade();
    // Waits for the fonts; before the first widget is made, so that the
    // main thread never sets fontconfig up a second time beside this one.
    void Wait();

private:
    std::promise<bool> m_applicationMade;
    std::future<bool> m_made;
    bool m_bTold = false;
    // Where it cannot start, Qt sets fontconfig and its font database up
    // itself, on the main thread, at the window's first font.
    platform::Thread m_thread;
};
