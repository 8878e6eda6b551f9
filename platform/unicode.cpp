// SPDX-License-Identifier: MIT
#include "unicode.h"

#include <QByteArrayView>
#include <QChar>
#include <QtAlgorithms>

#if defined(__SSE2__) || defined(_M_X64)
#define UNICODE_SSE2
#include <emmintrin.h>
// SUGGERIMENTO_PORTABLE_SCAN counts with the portable code where SSE2 would
// serve, so that the program runs it too in one of the builds.
#if !defined(SUGGERIMENTO_PORTABLE_SCAN)
#define UNICODE_SSE2_COUNT
#endif
#endif

namespace platform::unicode {

bool IsValidUtf8(const char *data, qsizetype size)
{
    return QByteArrayView(data, size).isValidUtf8();
}

int Utf8SequenceAt(const char *text, qsizetype size, qsizetype i, char32_t &cp)
{
    const auto *data = reinterpret_cast<const unsigned char *>(text);
    const unsigned char lead = data[i];
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((data[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// One unit for every byte that starts a sequence, and a second for every
// four-byte one.
qsizetype Utf16Units(const char *data, qsizetype size)
{
    qsizetype n = 0;
    qsizetype i = 0;
#if defined(UNICODE_SSE2_COUNT)
    // As signed bytes, continuation bytes are -128..-65 and the leads of
    // four-byte sequences -16..-9.
    const __m128i lastContinuation = _mm_set1_epi8(-65);
    const __m128i beforeFourByte = _mm_set1_epi8(-17);
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 16) {
        // Each byte lane counts up to 127 blocks of two units at most.
        const qsizetype stop = i + std::min<qsizetype>((size - i) / 16, 127) * 16;
        __m128i lanes = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i starts = _mm_cmpgt_epi8(bytes, lastContinuation);
            const __m128i fourByte
                = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeFourByte), _mm_cmplt_epi8(bytes, zero));
            lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, starts), fourByte);
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        n += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
    }
    return n;
}

char16_t *DecodeValidUtf8(const char *data, qsizetype size, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    const auto *const end = in + size;
    while (in < end) {
        const unsigned lead = *in;
        if (lead < 0x80) {
#if defined(UNICODE_SSE2)
            // A run of ASCII is widened 16 bytes at a time, and the units past
            // its end are written over by what follows. Valid UTF-8 spends at
            // most three bytes on a unit, so with 48 bytes still to come the
            // 16 units written all lie within this call's room. Unlike the
            // count, this runs in the checked build too, whose sanitizers
            // watch these stores; the code below it runs at every line's end.
            if (end - in >= 48) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8),
                                 _mm_unpackhi_epi8(bytes, zero));
                const int ascii
                    = qCountTrailingZeroBits(unsigned(_mm_movemask_epi8(bytes)) | 0x10000u);
                in += ascii;
                out += ascii;
                continue;
            }
#endif
            *out++ = char16_t(lead);
            in += 1;
        } else if (lead < 0xE0) {
            *out++ = char16_t((lead & 0x1F) << 6 | (in[1] & 0x3F));
            in += 2;
        } else if (lead < 0xF0) {
            *out++ = char16_t((lead & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F));
            in += 3;
        } else {
            const char32_t c
                = (lead & 0x07) << 18 | (in[1] & 0x3F) << 12 | (in[2] & 0x3F) << 6 | (in[3] & 0x3F);
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
            in += 4;
        }
    }
    return out;
}

QString DecodeValidUtf8(const char *data, qsizetype size)
{
    QString text(Utf16Units(data, size), Qt::Uninitialized);
    DecodeValidUtf8(data, size, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void ReplaceLoneSurrogates(char16_t *units, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(units[i]))
            units[i] = kReplacement;
    }
}

} // namespace platform::unicode
