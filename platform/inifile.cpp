// SPDX-License-Identifier: MIT
#include "inifile.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The file is read as QSettings reads it on Unix, where its keys are
// case-sensitive: every rule of reading below is one of QSettings', so that
// a file a user edited reads as it would read it. Writing is this file's
// own: only the value's line changes, and what is written must read back.

constexpr char kSpace = 1;
constexpr char kSpecial = 2;

char Traits(char c)
{
    switch (c) {
    case '\t':
    case ' ':
        return kSpace;
    case '\n':
    case '\r':
        return kSpace | kSpecial;
    case '"':
    case ';':
    case '=':
    case '\\':
        return kSpecial;
    default:
        return 0;
    }
}

int FromHex(uint c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

int FromOct(uint c)
{
    return c >= '0' && c <= '7' ? int(c - '0') : -1;
}

char HexUpper(uint n)
{
    return "0123456789ABCDEF"[n & 0xF];
}

// One logical line from pos on: leading blanks and comment lines are
// skipped, a quoted value may span lines, and a comment after a value ends
// it. equalsPos is the first '=' outside quotes, or -1.
bool ReadLine(QByteArrayView data, qsizetype &pos, qsizetype &lineStart, qsizetype &lineLen,
              qsizetype &equalsPos)
{
    const qsizetype size = data.size();
    bool bInQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    while (lineStart < size && (Traits(data[lineStart]) & kSpace))
        ++lineStart;

    qsizetype i = lineStart;
    while (i < size) {
        char ch = data[i];
        while (!(Traits(ch) & kSpecial)) {
            if (++i == size)
                goto done;
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            if (!bInQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!bInQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            bInQuotes = !bInQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && (Traits(data[i]) & kSpace))
                    ++i;
                lineStart = i;
            } else if (!bInQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// A section's or key's name: "\" is "/", %XX and %UXXXX are characters.
QString UnescapedName(QByteArrayView name)
{
    const QString decoded = QString::fromUtf8(name);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const char16_t ch = decoded[i].unicode();
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == size - 1) {
            result += QChar(ch);
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded[first] == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        bool bOk = false;
        const ushort code = first + digits > size
            ? 0
            : QStringView(decoded).sliced(first, digits).toUShort(&bOk, 16);
        if (!bOk) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

void AppendEscapedName(const QString &sName, QByteArray &out)
{
    for (const QChar qch : sName) {
        uint ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += HexUpper(ch / 16);
            out += HexUpper(ch % 16);
        } else {
            out += "%U";
            char code[4];
            for (int j = 3; j >= 0; --j, ch >>= 4)
                code[j] = HexUpper(ch % 16);
            out += QByteArrayView(code, 4);
        }
    }
}

void AppendEscapedString(const QString &sText, QByteArray &out)
{
    bool bQuotes = false;
    bool bEscapeHexDigit = false;
    const qsizetype start = out.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qch : sText) {
        const uint ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            bQuotes = true;
        // A hex digit after \x.. or \0 would be read as part of it.
        if (bEscapeHexDigit && FromHex(ch) >= 0) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        bEscapeHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            bEscapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                bEscapeHexDigit = true;
            } else {
                out += toUtf8(QStringView(&qch, 1));
            }
        }
    }
    if (bQuotes
        || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void ChopBlanks(QString &s, qsizetype limit)
{
    qsizetype n = s.size() - 1;
    while (n >= limit && (s.at(n) == QLatin1Char(' ') || s.at(n) == QLatin1Char('\t')))
        s.truncate(n--);
}

// A value's text: true when it is a list (commas outside quotes), given in
// list, else the one string in text.
bool UnescapedValue(QByteArrayView raw, QString &text, QStringList &list)
{
    static const char kEscapes[][2]
        = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
           {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool bList = false;
    bool bInQuotes = false;
    bool bQuoted = false;
    char16_t code = 0;
    int base = 16;
    qsizetype i = 0;
    char ch;
    qsizetype chopLimit;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);

skipBlanks:
    while (i < raw.size() && ((ch = raw[i]) == ' ' || ch == '\t'))
        ++i;
normal:
    chopLimit = text.size();
    while (i < raw.size()) {
        switch (raw[i]) {
        case '\\':
            ++i;
            if (i >= raw.size())
                goto end;
            ch = raw[i++];
            for (const auto &escape : kEscapes) {
                if (ch == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    goto normal;
                }
            }
            if (ch == 'x') {
                code = 0;
                if (i >= raw.size())
                    goto end;
                if (FromHex(uchar(raw[i])) >= 0) {
                    base = 16;
                    goto numericEscape;
                }
            } else if (const int digit = FromOct(uchar(ch)); digit >= 0) {
                code = char16_t(digit);
                base = 8;
                goto numericEscape;
            } else if (ch == '\n' || ch == '\r') {
                if (i < raw.size()) {
                    const char next = raw[i];
                    if ((next == '\n' || next == '\r') && next != ch)
                        ++i;
                }
            }
            chopLimit = text.size();
            break;
        case '"':
            ++i;
            bQuoted = true;
            bInQuotes = !bInQuotes;
            if (!bInQuotes)
                goto skipBlanks;
            break;
        case ',':
            if (!bInQuotes) {
                if (!bQuoted)
                    ChopBlanks(text, chopLimit);
                if (!bList) {
                    bList = true;
                    list.clear();
                }
                list.append(text);
                text.clear();
                bQuoted = false;
                ++i;
                goto skipBlanks;
            }
            Q_FALLTHROUGH();
        default: {
            qsizetype j = i + 1;
            while (j < raw.size() && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
                ++j;
            text += fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
        }
    }
    if (!bQuoted)
        ChopBlanks(text, chopLimit);
    goto end;

numericEscape:
    // \x and hex digits, or octal digits, as many as follow.
    if (i >= raw.size()) {
        text += QChar(code);
        goto end;
    }
    if (const int digit = base == 16 ? FromHex(uchar(raw[i])) : FromOct(uchar(raw[i]));
        digit >= 0) {
        code = char16_t(code * base + digit);
        ++i;
        goto numericEscape;
    }
    text += QChar(code);
    goto normal;

end:
    if (bList)
        list.append(text);
    return bList;
}

// The numbers between "(" at open and the closing ")", split at blanks.
QStringList Arguments(const QString &s, qsizetype open)
{
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(')')) {
            result.append(item);
        } else if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

QVariant FromStream(const QString &s, qsizetype offset, QDataStream::Version version)
{
    QByteArray bytes = QStringView(s).sliced(offset).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant result;
    stream >> result;
    return result;
}

QVariant StringToVariant(const QString &s)
{
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(QStringView(s).sliced(8).chopped(1).toString());
            if (s.startsWith(QLatin1String("@Variant(")))
                return FromStream(s, 9, QDataStream::Qt_4_0);
            if (s.startsWith(QLatin1String("@DateTime(")))
                return FromStream(s, 10, QDataStream::Qt_5_6);
            if (s.startsWith(QLatin1String("@Rect("))) {
                const QStringList args = Arguments(s, 5);
                if (args.size() == 4)
                    return QVariant(
                        QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()));
            } else if (s.startsWith(QLatin1String("@Size("))) {
                const QStringList args = Arguments(s, 5);
                if (args.size() == 2)
                    return QVariant(QSize(args[0].toInt(), args[1].toInt()));
            } else if (s.startsWith(QLatin1String("@Point("))) {
                const QStringList args = Arguments(s, 6);
                if (args.size() == 2)
                    return QVariant(QPoint(args[0].toInt(), args[1].toInt()));
            } else if (s == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.sliced(1));
    }
    return QVariant(s);
}

QVariant StringListToVariant(const QStringList &list)
{
    QStringList strings = list;
    for (QString &s : strings) {
        if (!s.startsWith(QLatin1Char('@')))
            continue;
        if (s.size() < 2 || s.at(1) != QLatin1Char('@')) {
            QVariantList variants;
            variants.reserve(list.size());
            for (const QString &item : list)
                variants.append(StringToVariant(item));
            return variants;
        }
        s.remove(0, 1);
    }
    return strings;
}

QVariant DecodedValue(QByteArrayView raw)
{
    QString text;
    QStringList list;
    return UnescapedValue(raw, text, list) ? StringListToVariant(list) : StringToVariant(text);
}

// A text as QSettings writes a string value: with "@String(...)" around it
// when it holds a NUL, with a second "@" when it starts with one.
QByteArray EncodedText(const QString &sText)
{
    QString sStored = sText;
    if (sStored.contains(QChar::Null))
        sStored = QLatin1String("@String(") + sStored + QLatin1Char(')');
    else if (sStored.startsWith(QLatin1Char('@')))
        sStored.prepend(QLatin1Char('@'));
    QByteArray out;
    AppendEscapedString(sStored, out);
    return out;
}

// The name of a section as its header has it ("" for the general one);
// for a header without its "]", all that follows the "[".
QString SectionName(QByteArrayView header, bool &bClosed)
{
    qsizetype close = header.indexOf(']');
    bClosed = close >= 0;
    if (!bClosed)
        close = header.size();
    const QByteArrayView name = header.first(close).sliced(1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    return (name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.sliced(1))
                                                               : UnescapedName(name))
        + QLatin1Char('/');
}

QByteArray SectionHeader(const QString &sName)
{
    QByteArray header;
    AppendEscapedName(sName, header);
    if (header.compare("general", Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + header + ']';
}

// Where the physical line that holds position pos ends, after its line end.
qsizetype NextLineStart(QByteArrayView data, qsizetype pos)
{
    while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
        ++pos;
    if (pos < data.size())
        pos += data.sliced(pos).startsWith("\r\n") ? 2 : 1;
    return pos;
}

// The number of the physical line, from 1, that position pos lies in.
qsizetype LineNumber(QByteArrayView data, qsizetype pos)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < pos; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Where the lines of a section lie in a file, by their positions.
struct SectionLines
{
    // Where the section's last line that is not a comment ends, with its
    // line end: a new key is added there.
    qsizetype end = -1;
    // Where the key's last line starts.
    qsizetype keyStart = -1;
    // The text of the value of each line of the key, from after its "=".
    std::vector<std::pair<qsizetype, qsizetype>> values;
};

// What one reading of a file gives for one key. A section may be named
// more than once: QSettings reads its parts as one, in the order of the
// file, so the last line of the key is the one that counts.
struct Reading
{
    // The section that QSettings looks in for the key, with its "/"; empty
    // when the file has none.
    QString sSection;
    SectionLines lines;
    // Else, where QSettings would look in vain, the section of another name
    // that sorts between the key's and the key.
    QString sHiding;
    // Where the last line that is neither a key nor a comment starts (a
    // header without its "]" included), which QSettings calls format errors.
    qsizetype lastUnreadable = -1;
    // Where the file's last line starts.
    qsizetype lastLine = -1;
};

// One pass over the lines of data. QSettings reads a key in the section
// whose name is the greatest that does not sort after the key, when the key
// starts with it; only sections whose names start the key can be that one,
// so only those are followed, each with what it would give.
Reading Read(QByteArrayView data, const QString &sKey)
{
    std::map<QString, SectionLines> candidates;
    Reading reading;
    QString sGreatest; // the greatest name of a section that does not sort after sKey
    const qsizetype bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView text = data.sliced(bom);
    SectionLines *current = nullptr;
    QString sCurrent;
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    qsizetype lineLen = 0;
    qsizetype equalsPos = 0;
    while (ReadLine(text, pos, lineStart, lineLen, equalsPos)) {
        const QByteArrayView line = text.sliced(lineStart, lineLen);
        reading.lastLine = bom + lineStart;
        if (line.startsWith('[')) {
            bool bClosed = true;
            sCurrent = SectionName(line, bClosed);
            if (!bClosed)
                reading.lastUnreadable = bom + lineStart;
            if (sCurrent <= sKey && sGreatest < sCurrent)
                sGreatest = sCurrent;
            current = !sCurrent.isEmpty() && sKey.startsWith(sCurrent) ? &candidates[sCurrent]
                                                                       : nullptr;
        } else if (equalsPos < 0) {
            if (!line.startsWith(';'))
                reading.lastUnreadable = bom + lineStart;
        } else if (current
                   && UnescapedName(line.first(equalsPos - lineStart).trimmed())
                       == QStringView(sKey).sliced(sCurrent.size())) {
            current->keyStart = bom + lineStart;
            current->values.emplace_back(bom + equalsPos + 1, bom + pos);
        }
        if (current)
            current->end = bom + NextLineStart(text, pos);
    }
    const auto found = candidates.find(sGreatest);
    if (found == candidates.end()) {
        reading.sHiding = sGreatest;
        return reading;
    }
    reading.sSection = sGreatest;
    reading.lines = found->second;
    return reading;
}

} // namespace

IniValue ReadIniValue(QByteArrayView data, const QString &sKey)
{
    const Reading reading = Read(data, sKey);
    IniValue result;
    if (!reading.lines.values.empty()) {
        const auto [start, end] = reading.lines.values.back();
        result.value = DecodedValue(data.sliced(start, end - start));
    }
    // A line that could not be read may have hidden a later line of the
    // key; one before the key's last line cannot have.
    result.bReadInFull = reading.lines.keyStart >= 0
        ? reading.lastUnreadable < reading.lines.keyStart
        : reading.lastUnreadable < 0;
    return result;
}

IniWrite WithIniValue(QByteArrayView data, const QString &sKey, const QString &sValue)
{
    IniWrite result;
    // Rewritten, these would be text no longer: the store is left as it is.
    if (data.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))
        || data.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
        result.sRefusal = QStringLiteral("è un testo in UTF-32, non in UTF-8");
        return result;
    }
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        result.sRefusal = QStringLiteral("è un testo in UTF-16, non in UTF-8");
        return result;
    }
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0) {
        result.sRefusal
            = QStringLiteral("non è un file di testo: la riga %1 contiene un byte nullo")
                  .arg(LineNumber(data, nul));
        return result;
    }

    const Reading reading = Read(data, sKey);
    const auto accepted = [&](const QByteArray &text) {
        const IniValue read = ReadIniValue(text, sKey);
        if (!read.bReadInFull || read.value.typeId() != QMetaType::QString
            || read.value.toString() != sValue)
            return false;
        result.text = text;
        return true;
    };
    const QByteArray value = EncodedText(sValue);
    // New lines end as the file's first line does.
    QByteArray eol("\n");
    if (const qsizetype end = data.indexOf('\n'); end > 0 && data[end - 1] == '\r')
        eol = "\r\n";
    else if (end < 0 && data.contains('\r'))
        eol = "\r";

    // A line of the key's own, should one be needed, and the section's
    // header for it.
    const QString sSection = !reading.sSection.isEmpty()
        ? reading.sSection
        : sKey.left(sKey.indexOf(QLatin1Char('/')) + 1);
    QByteArray line;
    AppendEscapedName(sKey.sliced(sSection.size()), line);
    line += '=' + value;
    const QByteArray header = SectionHeader(sSection.left(sSection.size() - 1));
    // Room for all that may be added, so that a large file is not copied
    // as it grows.
    QByteArray text;
    text.reserve(data.size() + header.size() + 2 * line.size() + 4 * eol.size());
    text.append(data);

    // The value of each line of the key, blanks around it aside, replaced,
    // so that none holds another: the last one counts.
    for (auto it = reading.lines.values.crbegin(); it != reading.lines.values.crend(); ++it) {
        auto [start, end] = *it;
        while (start < end && (data[start] == ' ' || data[start] == '\t'))
            ++start;
        while (end > start && (data[end - 1] == ' ' || data[end - 1] == '\t'))
            --end;
        text.replace(start, end - start, value);
    }
    // How much the new values grew the text, ahead of every line after them.
    const qsizetype grown = text.size() - data.size();
    if (!reading.lines.values.empty() && accepted(text))
        return result;
    // Else a line of its own, for a line that cannot be read after the
    // key's would hide it: last in its section, or in a section added at
    // the end.
    if (reading.lines.end >= 0) {
        QByteArray added = text;
        // After every line of the key, so shifted as they were.
        const qsizetype at = reading.lines.end + grown;
        const bool bEnded = at > 0 && (added[at - 1] == '\n' || added[at - 1] == '\r');
        added.insert(at, bEnded ? line + eol : eol + line);
        if (accepted(added))
            return result;
    }
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        text += eol;
    if (!text.isEmpty() && !text.endsWith(eol + eol))
        text += eol;
    const qsizetype headerStart = text.size();
    text += header + eol + line + eol;
    if (accepted(text))
        return result;

    // What hides the value. The open quotes lie after the key's lines, so
    // in data as far before as the new values grew the text.
    const Reading after = Read(text, sKey);
    if (after.lastLine < headerStart)
        result.sRefusal = QStringLiteral("ha virgolette aperte alla riga %1, che "
                                         "nasconderebbero il valore")
                              .arg(LineNumber(data, after.lastLine - grown));
    else if (!reading.sHiding.isEmpty())
        result.sRefusal = QStringLiteral("ha una sezione %1 che nasconderebbe il valore")
                              .arg(QString::fromUtf8(SectionHeader(reading.sHiding.chopped(1))));
    else
        result.sRefusal = QStringLiteral("non vi si rileggerebbe il valore");
    return result;
}

} // namespace platform
