// SPDX-License-Identifier: MIT
// The tips reader's scans for line ends, inside the reader and for its tests
// only. Of 8-bit text: SSE2, where the compiler targets it, and the portable
// one that every other machine runs, both compiled in every build that can
// have them, so that the tests check each against the other and against the
// rule. Of UTF-16 and of the tip view's text, one code unit at a time.
#pragma once

#include <QtAlgorithms>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#define TIPS_HAVE_SSE2_SCAN
#include <emmintrin.h>
#endif

namespace tips::linescan {

// The rule: every CR ends a line, and every LF but one straight after a CR,
// which ends the same line. unitAt(i) gives the code unit at i.
template <typename UnitAt>
bool EndsLine(UnitAt unitAt, qsizetype i)
{
    const auto unit = unitAt(i);
    return unit == '\r' || (unit == '\n' && (i == 0 || unitAt(i - 1) != '\r'));
}

// The line ends among the code units [i, to) found one at a time: found(i)
// is called for each, or, with bCountOnly, the result is only their number.
template <bool bCountOnly, typename UnitAt, typename Found>
qsizetype Units(UnitAt unitAt, qsizetype i, qsizetype to, Found &found)
{
    qsizetype n = 0;
    for (; i < to; ++i) {
        if (EndsLine(unitAt, i)) {
            ++n;
            if constexpr (!bCountOnly)
                found(i);
        }
    }
    return n;
}

// The same of bytes, for the bytes around the blocks that the scans below
// test together.
template <bool bCountOnly, typename Found>
qsizetype OneByOne(const char *data, qsizetype i, qsizetype to, Found &found)
{
    return Units<bCountOnly>([data](qsizetype k) { return data[k]; }, i, to, found);
}

// The top bit of each byte of word that equals c, and no other bit: exact,
// unlike the shorter tests whose borrow can mark a neighbour as well.
constexpr quint64 BytesEqual(quint64 word, unsigned char c)
{
    constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const quint64 x = word ^ (0x0101010101010101ULL * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Where the bytes that end a line lie in data[from, to): every CR, and every
// LF but one straight after a CR. Eight bytes are tested at a time; found(i)
// is called for each such byte, or, with bCountOnly, the result is only
// their number.
template <bool bCountOnly, typename Found>
qsizetype Portable(const char *data, qsizetype from, qsizetype to, Found found)
{
    qsizetype n = 0;
    qsizetype i = from;
    // The top bit of the first byte is set when a CR comes just before.
    quint64 crBefore = (i > 0 && data[i - 1] == '\r') ? 0x80 : 0;
    for (; to - i >= 8; i += 8) {
        const quint64 word = qFromLittleEndian<quint64>(data + i);
        const quint64 crs = BytesEqual(word, '\r');
        const quint64 stops = crs | (BytesEqual(word, '\n') & ~((crs << 8) | crBefore));
        crBefore = crs >> 56;
        if constexpr (bCountOnly) {
            n += qsizetype(((stops >> 7) * 0x0101010101010101ULL) >> 56);
        } else {
            for (quint64 rest = stops; rest; rest &= rest - 1)
                found(i + qCountTrailingZeroBits(rest) / 8);
        }
    }
    return n + OneByOne<bCountOnly>(data, i, to, found);
}

#if defined(TIPS_HAVE_SSE2_SCAN)
// The same, sixteen bytes at a time, each compared with the byte before it
// loaded alongside.
template <bool bCountOnly, typename Found>
qsizetype Sse2(const char *data, qsizetype from, qsizetype to, Found found)
{
    qsizetype n = 0;
    qsizetype i = from;
    if (i == 0 && to > 0) { // the first byte has none before it
        n += OneByOne<bCountOnly>(data, 0, 1, found);
        i = 1;
    }
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (to - i >= 16) {
        // Each byte lane counts up to 255 blocks before the lanes are summed.
        const qsizetype stop = i + std::min<qsizetype>((to - i) / 16, 255) * 16;
        __m128i lanes = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i - 1));
            const __m128i stops = _mm_or_si128(
                _mm_cmpeq_epi8(bytes, cr),
                _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf)));
            if constexpr (bCountOnly) {
                lanes = _mm_sub_epi8(lanes, stops);
            } else {
                for (unsigned mask = unsigned(_mm_movemask_epi8(stops)); mask; mask &= mask - 1)
                    found(i + qCountTrailingZeroBits(mask));
            }
        }
        if constexpr (bCountOnly) {
            const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            n += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
        }
    }
    return n + OneByOne<bCountOnly>(data, i, to, found);
}
#endif

// The reader's scan: SSE2 where there is SSE2, unless the build asks for
// the portable one (the sanitizer build, so that the program runs it too).
template <bool bCountOnly, typename Found>
qsizetype ScanLineEnds(const char *data, qsizetype from, qsizetype to, Found found)
{
#if defined(TIPS_HAVE_SSE2_SCAN) && !defined(SUGGERIMENTO_PORTABLE_SCAN)
    return Sse2<bCountOnly>(data, from, to, found);
#else
    return Portable<bCountOnly>(data, from, to, found);
#endif
}

} // namespace tips::linescan
