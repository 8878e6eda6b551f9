// SPDX-License-Identifier: MIT
#pragma once

#include "platform/thread.h"
#include "tipstext.h"

#include <QString>

#include <future>
#include <optional>

namespace tips {

// The tips file at sPath, read and indexed: nothing when there is no such
// file (see platform::FileExists). Throws what reading throws.
std::optional<TipsText> ReadTipsFile(const QString &sPath);

// Reads a tips file on a thread of its own from the moment it is made. The
// window is built meanwhile, which takes Qt tens of milliseconds, so a file
// of megabytes costs the start little more than a small one.
//
// A file of one tip opens on that tip whatever the draw gives, so that tip
// is decoded there as well (TipsText::decodeAhead). Where no thread can be
// had, the file is read when it is taken.
class TipsFileAhead
{
public:
    // Destroyed untaken, it waits for the reading to end.
    explicit TipsFileAhead(QString sPath);

    TipsFileAhead(const TipsFileAhead &) = delete;
    TipsFileAhead &operator=(const TipsFileAhead &) = delete;

    const QString &path() const { return m_sPath; }

    // Waits, then gives what ReadTipsFile(path()) gave, or throws what it
    // threw. Once only.
    std::optional<TipsText> take();

private:
    QString m_sPath;
    std::packaged_task<std::optional<TipsText>()> m_read;
    std::future<std::optional<TipsText>> m_result;
    bool m_bAhead = false;
    // Last, so that it is joined before the task it runs is destroyed.
    platform::Thread m_thread;
};

} // namespace tips
