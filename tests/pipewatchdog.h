// SPDX-License-Identifier: MIT
// A guard for tests that meet a named pipe, where a fault would make the
// program wait forever for the other end.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Named pipes are Unix's.
#if defined(Q_OS_UNIX)
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

// When the test has not finished within its deadline, opens the other end of
// the pipe at sPath, so that whatever waits there goes on and the test fails
// on fired() instead of hanging until the suite's time-out.
class PipeWatchdog
{
public:
    enum class Waiter {
        // A reader gets its end of file: the write end is opened and closed.
        Reader,
        // A writer gets a reader that stays until the test ends, so that its
        // writes neither block nor raise SIGPIPE.
        Writer,
    };

    PipeWatchdog(const QString &sPath, Waiter waiter)
        : m_path(QFile::encodeName(sPath))
        , m_thread([this, waiter] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_finished; }))
                return;
            m_fired = true;
            if (waiter == Waiter::Writer) {
                m_fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
            } else if (const int fd = ::open(m_path.constData(), O_WRONLY); fd >= 0) {
                ::close(fd);
            }
        })
    { }
    ~PipeWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_cv.notify_all();
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    bool fired() const { return m_fired; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_finished = false;
    std::atomic<bool> m_fired{false};
    int m_fd = -1;
    std::thread m_thread;
};
#endif
