// SPDX-License-Identifier: MIT
#include "tipsfile.h"

#include "platform/files.h"

#include <utility>

namespace tips {

std::optional<TipsText> ReadTipsFile(const QString &sPath)
{
    if (!platform::FileExists(sPath))
        return std::nullopt;
    return TipsText::FromBytes(platform::ReadWholeFile(sPath));
}

TipsFileAhead::TipsFileAhead(QString sPath)
    : m_sPath(std::move(sPath))
{
    const auto read = [sPath = m_sPath] {
        std::optional<TipsText> text = ReadTipsFile(sPath);
        if (text && text->count() == 1)
            text->decodeAhead(0);
        return text;
    };
    m_read = std::packaged_task<std::optional<TipsText>()>(read);
    m_result = m_read.get_future();
    // Started last, since the thread may run m_read at once; its future is already taken by then.
    m_bAhead = m_thread.Start([this] { m_read(); });
}

std::optional<TipsText> TipsFileAhead::take()
{
    if (m_bAhead)
        m_thread.Join();
    else
        m_read();
    // The packaged task stored whatever the reading threw, so it is rethrown here, on the caller's
    // thread, whichever thread did the reading.
    return m_result.get();
}

} // namespace tips
