// SPDX-License-Identifier: MIT
#pragma once

#include "platform/busprobe.h"
#include "platform/thread.h"

#include <future>

// Qt's bridge to screen readers connects, on the main thread and without a
// time limit, to the accessibility bus that AT_SPI_BUS_ADDRESS names, or
// else to the session bus and then to the accessibility bus that the
// session bus names. A bus that accepts a connection and never answers (a
// stopped daemon, a socket that something else now holds, a server that
// authenticates and then says nothing) would keep the window from ever
// showing. Both buses are asked first, on a thread of their own while Qt
// starts, each wait bounded; where one would hold the window, the bridge is
// kept away from them for this run, and screen readers go without the
// window rather than everyone.
class ScreenReaderBuses
{
public:
    // How long the buses have to answer, counted from the start.
    static constexpr std::chrono::milliseconds kPatience{1000};

    // Starts asking. Call it before any other thread of the program starts:
    // it may name the session bus in the environment as libdbus finds it.
    ScreenReaderBuses();
    // Waits for the asking to end, which it does by its deadline.
    ~ScreenReaderBuses();

    ScreenReaderBuses(const ScreenReaderBuses &) = delete;
    ScreenReaderBuses &operator=(const ScreenReaderBuses &) = delete;

    // Waits for the answers and, when a bus would hold the window, keeps
    // Qt's bridge off both; before the first window or widget is made, and
    // once the application object is. Returns whether it did.
    //
    // Where the buses answer and the bridge will connect to the session
    // bus, the thread connects to it now, as Qt's shared connection: the
    // bridge, made with the first widget, then finds it ready, where
    // otherwise the main thread would wait for the connection and its
    // Hello.
    bool Settle();

private:
    // Asks on a thread of its own; where none can be had, Settle() asks,
    // within the same deadline.
    void Ask(std::function<bool()> ask);
    // Tells the thread whether to connect to the session bus; once.
    void Connect(bool bConnect);

    std::packaged_task<bool()> m_ask;
    std::promise<bool> m_connect;
    bool m_bToldConnect = false;
    std::future<bool> m_bHolds;
    bool m_bAhead = false;
    // The variable that names the bus the bridge would wait on.
    const char *m_variable = nullptr;
    // Last, so that it is joined before what it uses is destroyed.
    platform::Thread m_thread;
};
