#include "tipstext.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tips {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes that
// code page leaves undefined map to the C1 control of the same value, as
// Windows itself decodes them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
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
    for (qsizetype i = 0; i < units; ++i) {
        if (QChar::isHighSurrogate(out[i]) && i + 1 < units && QChar::isLowSurrogate(out[i + 1]))
            ++i;
        else if (QChar::isSurrogate(out[i]))
            out[i] = kReplacement;
    }
    if (size % 2)
        out[units] = kReplacement;
    return text;
}

// Finds line ends in 8-bit text: memchr for both terminators keeps the scan
// at memory speed, and each is searched for again only once passed.
void IndexBytes(const char *data, qsizetype start, qsizetype size, std::vector<qint64> &ends)
{
    const char *const end = data + size;
    const char *p = data + start;
    const char *nextLf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *nextCr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
    while (nextLf || nextCr) {
        const char *stop = (nextLf && (!nextCr || nextLf < nextCr)) ? nextLf : nextCr;
        ends.push_back(stop - data);
        p = stop + 1;
        if (*stop == '\r' && p < end && *p == '\n')
            ++p;
        if (nextLf && nextLf < p)
            nextLf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (nextCr && nextCr < p)
            nextCr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
    }
    if (p < end)
        ends.push_back(size);
}

void IndexUtf16(const char *data, qsizetype start, qsizetype size, bool bLittleEndian,
                std::vector<qint64> &ends)
{
    const auto unitAt = [&](qsizetype i) {
        return bLittleEndian ? qFromLittleEndian<quint16>(data + i)
                             : qFromBigEndian<quint16>(data + i);
    };
    qsizetype i = start;
    qsizetype lineStart = start;
    while (i + 1 < size) {
        const quint16 unit = unitAt(i);
        if (unit == '\n' || unit == '\r') {
            ends.push_back(i);
            i += 2;
            if (unit == '\r' && i + 1 < size && unitAt(i) == '\n')
                i += 2;
            lineStart = i;
        } else {
            i += 2;
        }
    }
    if (lineStart < size)
        ends.push_back(size);
}

} // namespace

TipsText TipsText::FromBytes(QByteArray bytes)
{
    TipsText text;
    text.m_bytes = std::move(bytes);
    const char *data = text.m_bytes.constData();
    const qsizetype size = text.m_bytes.size();

    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        text.m_encoding = Encoding::Utf8;
        text.m_start = 3;
    } else if (size >= 2 && std::memcmp(data, "\xFF\xFE", 2) == 0) {
        text.m_encoding = Encoding::Utf16LE;
        text.m_start = 2;
    } else if (size >= 2 && std::memcmp(data, "\xFE\xFF", 2) == 0) {
        text.m_encoding = Encoding::Utf16BE;
        text.m_start = 2;
    } else {
        text.m_encoding = QByteArrayView(text.m_bytes).isValidUtf8() ? Encoding::Utf8
                                                                     : Encoding::Windows1252;
    }

    if (text.m_encoding == Encoding::Utf16LE || text.m_encoding == Encoding::Utf16BE) {
        text.m_unit = 2;
        IndexUtf16(data, text.m_start, size, text.m_encoding == Encoding::Utf16LE, text.m_ends);
    } else {
        IndexBytes(data, text.m_start, size, text.m_ends);
    }

    // The tip list counts positions in 32 bits.
    if (text.m_ends.size() > size_t(std::numeric_limits<qint32>::max()))
        throw std::length_error("too many lines");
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
                          m_encoding == Encoding::Utf16LE ? "\r\0\n\0" : "\0\r\0\n", 4) == 0);
    return previousEnd + (bCrLf ? 2 : 1) * m_unit;
}

QString TipsText::line(qsizetype i) const
{
    const qsizetype begin = lineStart(i);
    const qsizetype length = m_ends[size_t(i)] - begin;
    const char *data = m_bytes.constData() + begin;
    switch (m_encoding) {
    case Encoding::Utf8:
        return QString::fromUtf8(data, length);
    case Encoding::Windows1252:
        return DecodeCp1252(data, length);
    case Encoding::Utf16LE:
        return DecodeUtf16(data, length, true);
    case Encoding::Utf16BE:
        return DecodeUtf16(data, length, false);
    }
    return {};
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
