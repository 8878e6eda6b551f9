// SPDX-License-Identifier: MIT
#include "filenames.h"

#include "unicode.h"

namespace platform {

namespace {

// Byte 0xE9 travels as 0xDC00 + 0xE9 = U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscape(char16_t unit)
{
    // Bytes under 0x80 are valid UTF-8 by themselves and are never escaped, so the range starts at
    // 0x80.
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

QString FromNativeName(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (unicode::IsValidUtf8(data, size))
        return unicode::DecodeValidUtf8(data, size);
    QString sName;
    sName.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int length = unicode::Utf8SequenceAt(data, size, i, cp);
        if (length == 0) {
            // Only one byte is escaped before decoding is tried again at the next, so valid text
            // after a bad byte is kept. The cast stops a signed char from giving a negative
            // offset.
            sName.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(data[i]))));
            ++i;
            continue;
        }
        sName.append(QString::fromUcs4(&cp, 1));
        i += length;
    }
    return sName;
}

QByteArray ToNativeName(const QString &sName)
{
    QByteArray bytes;
    bytes.reserve(sName.size());
    qsizetype from = 0; // start of the run of plain text not yet encoded
    const auto flush
        = [&](qsizetype to) { bytes.append(QStringView(sName).mid(from, to - from).toUtf8()); };
    for (qsizetype i = 0; i < sName.size(); ++i) {
        const char16_t unit = sName.at(i).unicode();
        // A proper pair is stepped over whole: U+1F480 is D83D DC80, and its low half alone would
        // pass for the escape of byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < sName.size()
            && QChar::isLowSurrogate(sName.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(unit))
            continue;
        // The plain text before this unit goes out first, to keep the bytes in order.
        flush(i);
        // Any other lone surrogate came from no file name of this system.
        if (IsEscape(unit))
            bytes.append(char(unit - kEscapeBase));
        else
            bytes.append("\xEF\xBF\xBD", 3); // U+FFFD in UTF-8
        from = i + 1;
    }
    // Encodes what follows the last lone surrogate, or the whole name when there was none.
    flush(sName.size());
    return bytes;
}

QString DisplayName(const QString &sName)
{
    QString sShown = sName;
    // The non-const data() detaches the copy, so sName keeps its escapes and can still be turned
    // back into bytes.
    unicode::ReplaceLoneSurrogates(reinterpret_cast<char16_t *>(sShown.data()), sShown.size());
    return sShown;
}

} // namespace platform
