// libFuzzer target for the tips file reader: any bytes in, tips out.
//
// Besides the sanitizers' own checks, every input must keep the reader's
// promises, each checked here against a plain re-statement of the reading
// rules that shares no code with the reader:
// - as many tips as line terminators, plus one when something follows the
//   last of them (past the byte-order mark);
// - no tip holds a line terminator, and every tip is valid UTF-16;
// - the same tips one by one (TipsText::line) and all at once (SplitTips);
// - valid UTF-8 without CR and without a byte-order mark comes back whole
//   when its tips are joined with LF again.

#include "tips/tipstext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Check(bool ok, const char *what)
{
    if (!ok)
        Fail(what);
}

struct Layout
{
    size_t start = 0; // bytes of the byte-order mark
    size_t unit = 1; // bytes per code unit
    bool bigEndian = false;
};

Layout LayoutOf(const uint8_t *data, size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return {3, 1, false};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return {2, 2, false};
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return {2, 2, true};
    return {};
}

// The number of lines the reading rules give: one per CR LF, LF or lone
// CR, counted in whole code units, plus one for a last line that has no
// terminator. A trailing odd byte of UTF-16 is text of the last line.
size_t ExpectedLines(const uint8_t *data, size_t size)
{
    const Layout layout = LayoutOf(data, size);
    const auto unitAt = [&](size_t i) -> unsigned {
        if (layout.unit == 1)
            return data[i];
        return layout.bigEndian ? (unsigned(data[i]) << 8 | data[i + 1])
                                : (unsigned(data[i + 1]) << 8 | data[i]);
    };
    size_t terminators = 0;
    size_t afterLast = layout.start; // where the text after the last terminator begins
    size_t i = layout.start;
    while (i + layout.unit <= size) {
        const unsigned unit = unitAt(i);
        i += layout.unit;
        if (unit == '\r' && i + layout.unit <= size && unitAt(i) == '\n')
            i += layout.unit;
        if (unit == '\r' || unit == '\n') {
            ++terminators;
            afterLast = i;
        }
    }
    return terminators + (afterLast < size ? 1 : 0);
}

// Strict UTF-8 as the Unicode standard defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const uint8_t *data, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = data[i];
        size_t length;
        uint32_t min;
        uint32_t cp;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, min = 0x80, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = lead & 0x07;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (data[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool IsValidUtf16(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= n)
                return false;
            const char16_t next = text.at(i + 1).unicode();
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tips::TipsText text = tips::TipsText::FromBytes(bytes);
    const QStringList tipsList = tips::SplitTips(bytes);

    Check(size_t(tipsList.size()) == ExpectedLines(data, size), "tip count");
    Check(text.count() == tipsList.size(), "TipsText and SplitTips disagree on the count");
    for (qsizetype i = 0; i < tipsList.size(); ++i) {
        const QString &tip = tipsList.at(i);
        Check(text.line(i) == tip, "TipsText::line and SplitTips disagree");
        Check(!tip.contains(QLatin1Char('\n')) && !tip.contains(QLatin1Char('\r')),
              "a tip holds a line terminator");
        Check(IsValidUtf16(tip), "a tip is not valid text");
    }

    const bool bHasBom = LayoutOf(data, size).start != 0;
    if (!bHasBom && std::memchr(data, '\r', size) == nullptr && IsValidUtf8(data, size)) {
        Check(text.encoding() == tips::Encoding::Utf8, "valid UTF-8 not read as UTF-8");
        QByteArray joined = tipsList.join(QLatin1Char('\n')).toUtf8();
        if (size > 0 && data[size - 1] == '\n')
            joined.append('\n');
        Check(joined == bytes, "valid UTF-8 does not come back whole");
    }
    return 0;
}
