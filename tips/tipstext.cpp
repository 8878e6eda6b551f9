// SPDX-License-Identifier: MIT
#include "tipstext.h"

#include "linescan.h"
#include "platform/parallel.h"
#include "platform/unhandlederror.h"
#include "platform/unicode.h"

#include <QLocale>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tips {

namespace {

using linescan::ScanLineEnds;
using platform::unicode::DecodeValidUtf8;
using platform::unicode::Utf16Units;

platform::UnhandledError TooManyLines(qsizetype maxLines)
{
    return platform::UnhandledError(
        QStringLiteral("Il file dei suggerimenti contiene più di %1 righe: sono troppe per il "
                       "programma.")
            .arg(QLocale(QLocale::Italian, QLocale::Italy).toString(qlonglong(maxLines))));
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes that
// code page leaves undefined map to the C1 control of the same value, as
// Windows itself decodes them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

// Qt's UTF-16 decoder passes unpaired surrogates through; a tip must be
// valid text, so they become U+FFFD here, as a trailing odd byte does.
QString DecodeUtf16(const char *data, qsizetype size, bool bLittleEndian)
{
    const qsizetype units = size / 2;
    QString text(units + (size % 2), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = bLittleEndian ? qFromLittleEndian<quint16>(data + 2 * i)
                               : qFromBigEndian<quint16>(data + 2 * i);
    platform::unicode::ReplaceLoneSurrogates(out, units);
    if (size % 2)
        out[units] = platform::unicode::kReplacement;
    return text;
}

// The first position from at on, before limit, that is not a UTF-8
// continuation byte; every valid sequence starts at such a byte, so text cut
// there is valid exactly when both parts are.
qsizetype SequenceStart(const char *data, qsizetype at, qsizetype limit)
{
    while (at < limit && (static_cast<unsigned char>(data[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

// Checking UTF-8 runs on one thread at well under the speed at which memory
// delivers the bytes, so a file of a megabyte or more is shared out in
// pieces of at least that size, up to kMaxPieces. Where the pieces are cut
// depends on the file alone, never on the machine. Within a piece, each
// block is checked and its line ends counted while it is still in the cache.
// The fuzz build cuts its small inputs into pieces and blocks as small, so
// that the fuzzer reaches the cuts between them and the threads; three
// pieces at most, since starting threads for every input is what slows it.
#if defined(SUGGERIMENTO_SMALL_PIECES)
constexpr qsizetype kMinPiece = 64;
constexpr qsizetype kMaxPieces = 3;
constexpr qsizetype kBlock = 48;
#else
constexpr qsizetype kMinPiece = qsizetype(1) << 20;
constexpr qsizetype kMaxPieces = 12;
constexpr qsizetype kBlock = qsizetype(64) << 10;
#endif
// A piece's line ends are kept from the first pass while there are at most
// this many.
#if defined(SUGGERIMENTO_SMALL_PIECES)
constexpr qsizetype kKeptEnds = 4;
#else
constexpr qsizetype kKeptEnds = 4096;
#endif

// Where data[start, size) is cut into pieces for the threads: the first at
// start, the last ending at size, each cut where a UTF-8 sequence starts.
std::vector<qsizetype> PieceBounds(const char *data, qsizetype start, qsizetype size)
{
    const qsizetype body = size - start;
    const int pieces = int(std::clamp<qsizetype>(body / kMinPiece, 1, kMaxPieces));
    std::vector<qsizetype> bounds(size_t(pieces) + 1);
    bounds[0] = start;
    for (int k = 1; k < pieces; ++k)
        bounds[size_t(k)]
            = SequenceStart(data, std::max(bounds[size_t(k) - 1], start + body / pieces * k), size);
    bounds[size_t(pieces)] = size;
    return bounds;
}

bool AllTrue(const std::vector<char> &flags)
{
    return std::all_of(flags.begin(), flags.end(), [](char b) { return b != 0; });
}

// Indexes 8-bit text, and with bCheckUtf8 tells whether all of it is valid
// UTF-8. A first pass checks each piece, counts its line ends and keeps
// them while they are few; a second writes the rest into an index of the
// exact size, each piece at its place. A file of a few long tips thus reads
// its bytes once.
bool IndexBytes(const char *data, qsizetype start, qsizetype size, bool bCheckUtf8,
                qsizetype maxLines, LineEnds &ends)
{
    const std::vector<qsizetype> bounds = PieceBounds(data, start, size);
    const int pieces = int(bounds.size()) - 1;

    std::vector<qsizetype> counts(size_t(pieces) + 1, 0);
    std::vector<char> valid(size_t(pieces), 1);
    std::vector<std::vector<qint64>> kept(static_cast<size_t>(pieces));
    std::vector<char> allKept(size_t(pieces), 1);
    platform::RunPieces(pieces, [&](int k) {
        const qsizetype end = bounds[size_t(k) + 1];
        std::vector<qint64> &found = kept[size_t(k)];
        bool bValid = true;
        bool bKeeping = true;
        qsizetype n = 0;
        for (qsizetype from = bounds[size_t(k)]; from < end;) {
            qsizetype to = std::min(end, from + kBlock);
            if (bCheckUtf8 && bValid) {
                to = SequenceStart(data, to, end);
                bValid = platform::unicode::IsValidUtf8(data + from, to - from);
            }
            const qsizetype inBlock = ScanLineEnds<true>(data, from, to, [](qsizetype) {});
            if (inBlock > 0 && bKeeping) {
                bKeeping = qsizetype(found.size()) + inBlock <= kKeptEnds;
                if (bKeeping)
                    ScanLineEnds<false>(data, from, to,
                                        [&found](qsizetype i) { found.push_back(i); });
                else
                    std::vector<qint64>().swap(found);
            }
            n += inBlock;
            from = to;
        }
        valid[size_t(k)] = bValid;
        allKept[size_t(k)] = bKeeping;
        counts[size_t(k) + 1] = n;
    });

    // A last line without a terminator is a line too.
    const bool bOpenLast = size > start && data[size - 1] != '\n' && data[size - 1] != '\r';
    for (int k = 0; k < pieces; ++k)
        counts[size_t(k) + 1] += counts[size_t(k)];
    const qsizetype total = counts[size_t(pieces)] + (bOpenLast ? 1 : 0);
    if (total > maxLines)
        throw TooManyLines(maxLines);
    ends.resize(size_t(total));

    qint64 *const out = ends.data();
    std::vector<int> scanAgain;
    for (int k = 0; k < pieces; ++k) {
        if (allKept[size_t(k)])
            std::copy(kept[size_t(k)].begin(), kept[size_t(k)].end(), out + counts[size_t(k)]);
        else
            scanAgain.push_back(k);
    }
    platform::RunPieces(int(scanAgain.size()), [&](int j) {
        const int k = scanAgain[size_t(j)];
        qint64 *next = out + counts[size_t(k)];
        ScanLineEnds<false>(data, bounds[size_t(k)], bounds[size_t(k) + 1],
                            [&next](qsizetype i) { *next++ = i; });
    });
    if (bOpenLast)
        ends.back() = size;
    return AllTrue(valid);
}

// UTF-8 under a byte-order mark that is not valid is decoded by Qt, which
// replaces what is not UTF-8, a sequence cut short by the line's end too,
// since the decoder keeps no state for a next call. QString::fromUtf8 would
// also drop a byte-order mark that starts its input; here that would be
// U+FEFF at the start of a line, which is text.
QString DecodeUtf8Replacing(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom
                               | QStringDecoder::Flag::Stateless);
    QString text(size, Qt::Uninitialized);
    QChar *const out = text.data();
    text.truncate(decoder.appendToBuffer(out, QByteArrayView(data, size)) - out);
    return text;
}

using Fallback = QString (*)(const char *data, qsizetype size);

// A line as UTF-8 when it is valid, else as fallback decodes it. Decoding
// UTF-8 is slow next to memory as well, so a line of a megabyte or more is
// checked and decoded in pieces cut where a sequence starts, each straight
// into its place; when one piece is not valid, fallback takes the whole line
// on one thread.
QString DecodeUtf8(const char *data, qsizetype size, bool bKnownValid, Fallback fallback)
{
    if (size < kMinPiece) {
        if (bKnownValid || platform::unicode::IsValidUtf8(data, size))
            return DecodeValidUtf8(data, size);
        return fallback(data, size);
    }

    const std::vector<qsizetype> bounds = PieceBounds(data, 0, size);
    const int pieces = int(bounds.size()) - 1;
    std::vector<qsizetype> units(size_t(pieces) + 1, 0);
    std::vector<char> valid(size_t(pieces), 1);
    platform::RunPieces(pieces, [&](int k) {
        const QByteArrayView piece(data + bounds[size_t(k)],
                                   bounds[size_t(k) + 1] - bounds[size_t(k)]);
        if (!bKnownValid && !platform::unicode::IsValidUtf8(piece.data(), piece.size())) {
            valid[size_t(k)] = 0;
            return;
        }
        units[size_t(k) + 1] = Utf16Units(piece.data(), piece.size());
    });
    if (!AllTrue(valid))
        return fallback(data, size);
    for (int k = 0; k < pieces; ++k)
        units[size_t(k) + 1] += units[size_t(k)];
    QString text(units[size_t(pieces)], Qt::Uninitialized);
    char16_t *const out = reinterpret_cast<char16_t *>(text.data());
    platform::RunPieces(pieces, [&](int k) {
        DecodeValidUtf8(data + bounds[size_t(k)], bounds[size_t(k) + 1] - bounds[size_t(k)],
                        out + units[size_t(k)]);
    });
    return text;
}

// Without a byte-order mark, the first code units of a file of even length
// tell UTF-16 from 8-bit text. Italian text in UTF-16 is almost all units of
// U+0001..U+00FF (letters, accented ones included, digits, blanks, CR and
// LF), which in one byte order have a zero high byte and a non-zero low
// byte; 8-bit text has such pairs only where it holds a NUL. So UTF-16 is
// taken when more than half of the units look so in one order and fewer
// than one in eight in the other; a few NULs in 8-bit text stay far below
// that. Only the start is looked at, so a large file costs no more.
std::optional<Encoding> Utf16WithoutMark(const char *data, qsizetype size)
{
    if (size < 2 || size % 2 != 0)
        return std::nullopt;
    const qsizetype units = std::min(size / 2, kUtf16SampleUnits);
    qsizetype little = 0;
    qsizetype big = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const bool bFirstZero = data[2 * i] == 0;
        const bool bSecondZero = data[2 * i + 1] == 0;
        little += bSecondZero && !bFirstZero;
        big += bFirstZero && !bSecondZero;
    }
    if (2 * little > units && 8 * big < units)
        return Encoding::Utf16LE;
    if (2 * big > units && 8 * little < units)
        return Encoding::Utf16BE;
    return std::nullopt;
}

void IndexUtf16(const char *data, qsizetype start, qsizetype size, bool bLittleEndian,
                qsizetype maxLines, LineEnds &ends)
{
    // Code unit k lies at start + 2k; a trailing odd byte is no unit.
    const auto unitAt = [data, start, bLittleEndian](qsizetype k) -> char16_t {
        return bLittleEndian ? qFromLittleEndian<quint16>(data + start + 2 * k)
                             : qFromBigEndian<quint16>(data + start + 2 * k);
    };
    const qsizetype units = (size - start) / 2;
    const auto add = [&](qsizetype end) {
        if (ends.size() == size_t(maxLines))
            throw TooManyLines(maxLines);
        ends.push_back(end);
    };
    auto found = [&](qsizetype k) { add(start + 2 * k); };
    linescan::Units<false>(unitAt, 0, units, found);
    // A last line without a terminator is a line too, as is a trailing odd
    // byte.
    const bool bOpenLast = (size - start) % 2 != 0
        || (units > 0 && unitAt(units - 1) != '\n' && unitAt(units - 1) != '\r');
    if (bOpenLast)
        add(size);
}

} // namespace

TipsText TipsText::FromBytes(QByteArray bytes)
{
    return FromBytes(std::move(bytes), kMaxLines);
}

TipsText TipsText::FromBytes(QByteArray bytes, qsizetype maxLines)
{
    TipsText text;
    text.m_bytes = std::move(bytes);
    const char *data = text.m_bytes.constData();
    const qsizetype size = text.m_bytes.size();

    bool bKnown = true; // the encoding, before the bytes are scanned
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        text.m_encoding = Encoding::Utf8;
        text.m_start = 3;
    } else if (size >= 2 && std::memcmp(data, "\xFF\xFE", 2) == 0) {
        text.m_encoding = Encoding::Utf16LE;
        text.m_start = 2;
    } else if (size >= 2 && std::memcmp(data, "\xFE\xFF", 2) == 0) {
        text.m_encoding = Encoding::Utf16BE;
        text.m_start = 2;
    } else if (const std::optional<Encoding> utf16 = Utf16WithoutMark(data, size)) {
        text.m_encoding = *utf16;
    } else {
        bKnown = false;
    }

    if (text.m_encoding == Encoding::Utf16LE || text.m_encoding == Encoding::Utf16BE) {
        text.m_unit = 2;
        IndexUtf16(data, text.m_start, size, text.m_encoding == Encoding::Utf16LE, maxLines,
                   text.m_ends);
    } else {
        // Without a mark or the look of UTF-16, the whole file is checked
        // in the same pass that indexes its lines: when all of it is UTF-8,
        // no line needs checking again.
        const bool bUtf8 = IndexBytes(data, text.m_start, size, !bKnown, maxLines, text.m_ends);
        if (!bKnown)
            text.m_encoding = bUtf8 ? Encoding::Utf8 : Encoding::Windows1252;
    }
    return text;
}

qsizetype TipsText::lineStart(qsizetype i) const
{
    if (i == 0)
        return m_start;
    const qsizetype previousEnd = m_ends[size_t(i - 1)];
    const char *data = m_bytes.constData();
    const bool bCrLf = m_unit == 1
        ? (data[previousEnd] == '\r' && previousEnd + 1 < m_bytes.size()
           && data[previousEnd + 1] == '\n')
        : (previousEnd + 3 < m_bytes.size()
           && std::memcmp(data + previousEnd,
                          m_encoding == Encoding::Utf16LE ? "\r\0\n\0" : "\0\r\0\n", 4)
               == 0);
    return previousEnd + (bCrLf ? 2 : 1) * m_unit;
}

QString TipsText::line(qsizetype i) const
{
    if (i == m_keptLine)
        return m_kept;
    const qsizetype begin = lineStart(i);
    const qsizetype length = m_ends[size_t(i)] - begin;
    const char *data = m_bytes.constData() + begin;
    switch (m_encoding) {
    case Encoding::Utf8:
        // Without a byte-order mark the file is UTF-8 only when all of it
        // was found valid; under one, what is not valid is replaced.
        return DecodeUtf8(data, length, m_start == 0, DecodeUtf8Replacing);
    case Encoding::Windows1252:
        // A line cannot end inside a UTF-8 sequence, so each line is valid
        // or not by itself, and the valid ones of a file that is not were
        // most likely written as UTF-8: joined from two files, or pasted in.
        return DecodeUtf8(data, length, false, DecodeCp1252);
    case Encoding::Utf16LE:
        return DecodeUtf16(data, length, true);
    case Encoding::Utf16BE:
        return DecodeUtf16(data, length, false);
    }
    return {};
}

void TipsText::decodeAhead(qsizetype i)
{
    m_keptLine = -1;
    m_kept = QString();
    m_kept = line(i);
    m_keptLine = i;
}

QStringList SplitTips(const QByteArray &bytes)
{
    const TipsText text = TipsText::FromBytes(bytes);
    QStringList tips;
    tips.reserve(text.count());
    for (qsizetype i = 0; i < text.count(); ++i)
        tips.append(text.line(i));
    return tips;
}

} // namespace tips
