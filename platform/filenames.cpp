// SPDX-License-Identifier: MIT
#include "filenames.h"

namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at data[i], with its code point in
// cp; 0 when none starts there (strict UTF-8: no overlong form, no
// surrogate, nothing above U+10FFFF).
int SequenceAt(const unsigned char *data, qsizetype size, qsizetype i, char32_t &cp)
{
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

bool IsEscape(char16_t unit)
{
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

QString FromNativeName(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    QString sName;
    sName.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int length = SequenceAt(data, size, i, cp);
        if (length == 0) {
            sName.append(QChar(char16_t(kEscapeBase + data[i])));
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
        if (QChar::isHighSurrogate(unit) && i + 1 < sName.size()
            && QChar::isLowSurrogate(sName.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(unit))
            continue;
        flush(i);
        // Any other lone surrogate came from no file name of this system.
        if (IsEscape(unit))
            bytes.append(char(unit - kEscapeBase));
        else
            bytes.append(QString(QChar(kReplacement)).toUtf8());
        from = i + 1;
    }
    flush(sName.size());
    return bytes;
}

QString DisplayName(const QString &sName)
{
    QString sShown = sName;
    for (qsizetype i = 0; i < sShown.size(); ++i) {
        const char16_t unit = sShown.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < sShown.size()
            && QChar::isLowSurrogate(sShown.at(i + 1).unicode()))
            ++i;
        else if (QChar::isSurrogate(unit))
            sShown[i] = QChar(kReplacement);
    }
    return sShown;
}

} // namespace platform
