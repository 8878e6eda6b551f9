// SPDX-License-Identifier: MIT
#include "tipsfile.h"

#include "platform/files.h"

#include <system_error>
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
    // The path is captured by value, so the thread reads no member of this object.
    const auto read = [sPath = m_sPath] {
        std::optional<TipsText> text = ReadTipsFile(sPath);
        if (text && text->count() == 1)
            text->decodeAhead(0);
        return text;
    };
    try {
        m_result = std::async(std::launch::async, read);
    } catch (const std::system_error &) {
        // Deferred, read runs inside get(), on the thread that calls take().
        m_result = std::async(std::launch::deferred, read);
    }
}

std::optional<TipsText> TipsFileAhead::take()
{
    // get() rethrows what read threw and leaves m_result without a state, hence the single call.
    return m_result.get();
}

} // namespace tips
