// SPDX-License-Identifier: MIT
// libFuzzer target for the tips file reader: any bytes in, tips out.
//
// Besides the sanitizers' own checks, every input must keep the reader's
// promises, each checked here against a plain re-statement of the reading
// rules that shares no code with the reader:
// - the encoding: a byte-order mark, else the look of UTF-16 in the first
//   code units, else each line UTF-8 when valid, Windows-1252 when not;
// - the lines: one per CR LF, LF or lone CR, in whole code units, plus one
//   for text after the last terminator (past the byte-order mark);
// - each tip is its line decoded: exactly so for UTF-16, Windows-1252 and
//   valid UTF-8, and valid UTF-16 without a line terminator in any case;
// - a line decoded ahead is given as when decoded on asking, and the other
//   lines are not changed by it;
// - the same bytes read from a file, now or on a thread of its own, give
//   the same tips;
// - valid UTF-8 without CR and without a byte-order mark comes back whole
//   when its tips are joined with LF again;
// - both scans for line ends, the portable one and SSE2's, find the same
//   bytes from any start.
// The fuzz build cuts the reader's work into pieces of a few dozen bytes,
// so that inputs of a few hundred bytes already take the threaded path.

#include "tips/linescan.h"
#include "tips/tipsfile.h"
#include "tips/tipstext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// Without a byte-order mark: UTF-16 when, among the first code units, more
// than half are U+0001..U+00FF read in one byte order and fewer than one in
// eight read so in the other.
Layout LayoutWithoutMark(const uint8_t *data, size_t size)
{
    if (size == 0 || size % 2 != 0)
        return {};
    const size_t units = std::min(size / 2, size_t(tips::kUtf16SampleUnits));
    size_t little = 0;
    size_t big = 0;
    for (size_t k = 0; k < units; ++k) {
        const unsigned asLittle = unsigned(data[2 * k + 1]) << 8 | data[2 * k];
        const unsigned asBig = unsigned(data[2 * k]) << 8 | data[2 * k + 1];
        little += asLittle >= 1 && asLittle <= 0xFF;
        big += asBig >= 1 && asBig <= 0xFF;
    }
    if (little * 2 > units && big * 8 < units)
        return {0, 2, false};
    if (big * 2 > units && little * 8 < units)
        return {0, 2, true};
    return {};
}

Layout LayoutOf(const uint8_t *data, size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return {3, 1, false};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return {2, 2, false};
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return {2, 2, true};
    return LayoutWithoutMark(data, size);
}

struct Line
{
    size_t begin;
    size_t end; // where its terminator, or the file, begins
};

// The lines the reading rules give: one per CR LF, LF or lone CR, counted
// in whole code units, plus one for a last line that has no terminator. A
// trailing odd byte of UTF-16 is text of the last line.
std::vector<Line> ExpectedLines(const uint8_t *data, size_t size, const Layout &layout)
{
    const auto unitAt = [&](size_t i) -> unsigned {
        if (layout.unit == 1)
            return data[i];
        return layout.bigEndian ? (unsigned(data[i]) << 8 | data[i + 1])
                                : (unsigned(data[i + 1]) << 8 | data[i]);
    };
    std::vector<Line> lines;
    size_t afterLast = layout.start; // where the text after the last terminator begins
    size_t i = layout.start;
    while (i + layout.unit <= size) {
        const size_t at = i;
        const unsigned unit = unitAt(i);
        i += layout.unit;
        if (unit == '\r' && i + layout.unit <= size && unitAt(i) == '\n')
            i += layout.unit;
        if (unit == '\r' || unit == '\n') {
            lines.push_back({afterLast, at});
            afterLast = i;
        }
    }
    if (afterLast < size)
        lines.push_back({afterLast, size});
    return lines;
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

// Windows-1252: Latin-1 but for 0x80..0x9F; the five bytes that it leaves
// undefined keep their value, as C1 controls.
QString FromWindows1252(const uint8_t *data, size_t size)
{
    static const char16_t high[32] = {
        u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š',
        u'‹', u'Œ', 0x8D, u'Ž', 0x8F, 0x90, u'‘', u'’', u'“', u'”', u'•',
        u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
    };
    QString text;
    for (size_t i = 0; i < size; ++i)
        text.append(QChar(data[i] >= 0x80 && data[i] < 0xA0 ? high[data[i] - 0x80] : data[i]));
    return text;
}

// UTF-16 as the reader promises it: surrogates only in pairs, any other
// surrogate and a trailing odd byte each become U+FFFD.
QString FromUtf16(const uint8_t *data, size_t size, bool bigEndian)
{
    std::vector<char16_t> units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(bigEndian ? char16_t(data[i] << 8 | data[i + 1])
                                  : char16_t(data[i + 1] << 8 | data[i]));
    QString text;
    for (size_t k = 0; k < units.size(); ++k) {
        const char16_t unit = units[k];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            text.append(QChar(unit)).append(QChar(units[k + 1]));
            ++k;
        } else {
            text.append(QChar(unit >= 0xD800 && unit <= 0xDFFF ? char16_t(0xFFFD) : unit));
        }
    }
    if (size % 2 != 0)
        text.append(QChar(0xFFFD));
    return text;
}

// The line ends that the portable scan finds in data[from, size), checked
// against SSE2's where the build has it.
void CheckScans(const char *data, qsizetype from, qsizetype size)
{
    std::vector<qsizetype> portable;
    const auto add
        = [](std::vector<qsizetype> &ends) { return [&ends](qsizetype i) { ends.push_back(i); }; };
    tips::linescan::Portable<false>(data, from, size, add(portable));
    Check(tips::linescan::Portable<true>(data, from, size, [](qsizetype) {})
              == qsizetype(portable.size()),
          "the portable scan counts other ends than it finds");
#if defined(TIPS_HAVE_SSE2_SCAN)
    std::vector<qsizetype> sse2;
    tips::linescan::Sse2<false>(data, from, size, add(sse2));
    Check(sse2 == portable, "the two scans find different line ends");
    Check(tips::linescan::Sse2<true>(data, from, size, [](qsizetype) {})
              == qsizetype(portable.size()),
          "the SSE2 scan counts other ends than it finds");
#endif
}

// Each line decoded ahead, in turn, on one copy of the text: the line kept
// and every other line are what decoding them when asked gives.
void CheckDecodedAhead(const tips::TipsText &text, const QStringList &tips)
{
    tips::TipsText ahead = text;
    for (qsizetype i = 0; i < text.count() && i < 8; ++i) {
        ahead.decodeAhead(i);
        Check(ahead.line(i) == tips.at(i), "a line decoded ahead differs");
        Check(ahead.line(i).constData() == ahead.line(i).constData(),
              "a line decoded ahead is decoded again");
        for (qsizetype j = 0; j < text.count() && j < 8; ++j)
            Check(ahead.line(j) == tips.at(j), "decoding ahead changes another line");
    }
}

// The bytes as a file in memory, read as the program reads its tips file:
// at once, and ahead on a thread of its own, which keeps a single line
// decoded.
void CheckReadFromFile(const QByteArray &bytes, const QStringList &tips)
{
    static const int fd = ::memfd_create("verza.clv", MFD_CLOEXEC);
    Check(fd >= 0, "no file in memory");
    Check(::ftruncate(fd, 0) == 0
              && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size()),
          "the file in memory cannot be written");
    const QString sPath = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const auto linesOf = [](const std::optional<tips::TipsText> &text) {
        Check(text.has_value(), "the file is not found");
        QStringList lines;
        for (qsizetype i = 0; i < text->count(); ++i)
            lines.append(text->line(i));
        return lines;
    };
    Check(linesOf(tips::ReadTipsFile(sPath)) == tips, "the file reads otherwise than its bytes");
    tips::TipsFileAhead ahead(sPath);
    Check(linesOf(ahead.take()) == tips, "the file read ahead reads otherwise than its bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const size_t from : {size_t(0), size / 3})
        CheckScans(reinterpret_cast<const char *>(data), qsizetype(from), qsizetype(size));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tips::TipsText text = tips::TipsText::FromBytes(bytes);

    const Layout layout = LayoutOf(data, size);
    const bool bValidUtf8
        = layout.unit == 1 && IsValidUtf8(data + layout.start, size - layout.start);
    tips::Encoding expected = tips::Encoding::Utf8;
    if (layout.unit == 2)
        expected = layout.bigEndian ? tips::Encoding::Utf16BE : tips::Encoding::Utf16LE;
    else if (layout.start == 0 && !bValidUtf8)
        expected = tips::Encoding::Windows1252;
    Check(text.encoding() == expected, "encoding");

    const std::vector<Line> lines = ExpectedLines(data, size, layout);
    Check(size_t(text.count()) == lines.size(), "tip count");
    QStringList tipsList;
    for (qsizetype i = 0; i < text.count(); ++i) {
        const QString tip = text.line(i);
        const uint8_t *const begin = data + lines[size_t(i)].begin;
        const size_t length = lines[size_t(i)].end - lines[size_t(i)].begin;
        if (layout.unit == 2)
            Check(tip == FromUtf16(begin, length, layout.bigEndian), "a UTF-16 tip differs");
        else if (expected == tips::Encoding::Windows1252 && !IsValidUtf8(begin, length))
            Check(tip == FromWindows1252(begin, length), "a Windows-1252 tip differs");
        else if (expected == tips::Encoding::Windows1252)
            Check(tip.toUtf8()
                      == QByteArray(reinterpret_cast<const char *>(begin), qsizetype(length)),
                  "a UTF-8 tip among Windows-1252 ones differs");
        else if (bValidUtf8)
            Check(tip.toUtf8()
                      == QByteArray(reinterpret_cast<const char *>(begin), qsizetype(length)),
                  "a UTF-8 tip differs");
        Check(!tip.contains(QLatin1Char('\n')) && !tip.contains(QLatin1Char('\r')),
              "a tip holds a line terminator");
        Check(IsValidUtf16(tip), "a tip is not valid text");
        tipsList.append(tip);
    }

    CheckDecodedAhead(text, tipsList);
    CheckReadFromFile(bytes, tipsList);

    if (layout.start == 0 && layout.unit == 1 && std::memchr(data, '\r', size) == nullptr
        && bValidUtf8) {
        QByteArray joined = tipsList.join(QLatin1Char('\n')).toUtf8();
        if (size > 0 && data[size - 1] == '\n')
            joined.append('\n');
        Check(joined == bytes, "valid UTF-8 does not come back whole");
    }
    return 0;
}
