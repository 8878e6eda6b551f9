// SPDX-License-Identifier: MIT
#include "inifile.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The file is read and written as QSettings does on Unix, where its keys are
// case-sensitive and their order in the file is not kept: every rule below
// is one of QSettings', so that a file it wrote comes back as it would write
// it, and a file a user edited reads as it would read it.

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

// Calls f(line, lineStart, equalsPos, next) for each logical line of data:
// its text, where it starts, its first '=' outside quotes or -1, both as
// positions in data, and where the next line is looked for.
template <typename F>
void ForEachLine(QByteArrayView data, F &&f)
{
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    qsizetype lineLen = 0;
    qsizetype equalsPos = 0;
    while (ReadLine(data, pos, lineStart, lineLen, equalsPos))
        f(data.sliced(lineStart, lineLen), lineStart, equalsPos, pos);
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
    // The bytes of these are Latin-1 already, and stay so.
    const bool bUtf8 = !(sText.startsWith(QLatin1String("@ByteArray("))
                         || sText.startsWith(QLatin1String("@Variant("))
                         || sText.startsWith(QLatin1String("@DateTime(")));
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
            if (ch <= 0x1F || (ch >= 0x7F && !bUtf8)) {
                out += "\\x" + QByteArray::number(ch, 16);
                bEscapeHexDigit = true;
            } else if (bUtf8) {
                out += toUtf8(QStringView(&qch, 1));
            } else {
                out += char(ch);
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

QString VariantToString(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QLatin1String("@ByteArray(") + QLatin1String(v.toByteArray()) + QLatin1Char(')');
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString result = v.toString();
        if (result.contains(QChar::Null))
            return QLatin1String("@String(") + result + QLatin1Char(')');
        if (result.startsWith(QLatin1Char('@')))
            result.prepend(QLatin1Char('@'));
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool bDateTime = v.userType() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(bDateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String(bDateTime ? "@DateTime(" : "@Variant(")
            + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

QVariant DecodedValue(QByteArrayView raw)
{
    QString text;
    QStringList list;
    return UnescapedValue(raw, text, list) ? StringListToVariant(list) : StringToVariant(text);
}

void AppendEncodedValue(const QVariant &value, QByteArray &out)
{
    const int type = value.metaType().id();
    // A list of one is not written as a list: it would read back as its item.
    if (type == QMetaType::QStringList
        || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            AppendEscapedString(VariantToString(items[i]), out);
        }
    } else {
        AppendEscapedString(VariantToString(value), out);
    }
}

// Whether a value's text comes back from a reading and a writing as it is:
// printable ASCII that no rule of escaping, quoting, trimming or typing
// touches. Most values of a settings file are, and are copied.
bool WrittenAsItIs(QByteArrayView raw)
{
    if (raw.isEmpty())
        return true;
    if (raw.front() == ' ' || raw.back() == ' ' || raw.front() == '@')
        return false;
    for (const char c : raw) {
        if (c < 0x20 || c > 0x7E || c == '\\' || c == '"' || c == ',' || c == ';' || c == '=')
            return false;
    }
    return true;
}

// The text of the sections of a file, by the name QSettings gives each
// ("" for the general section, else the name and "/"): a section named
// twice is read as one, its parts joined by a line end.
class Sections
{
public:
    explicit Sections(QByteArrayView data)
    {
        if (data.startsWith("\xEF\xBB\xBF"))
            data = data.sliced(3);
        QString sCurrent;
        qsizetype currentStart = 0;
        ForEachLine(data, [&](QByteArrayView line, qsizetype lineStart, qsizetype, qsizetype next) {
            if (!line.startsWith('['))
                return;
            Append(sCurrent, data.sliced(currentStart, lineStart - currentStart));
            qsizetype close = line.indexOf(']');
            if (close < 0) {
                m_bHeadersRead = false;
                close = line.size();
            }
            const QByteArrayView name = line.first(close).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                sCurrent.clear();
            } else {
                sCurrent = name.compare("%general", Qt::CaseInsensitive) == 0
                    ? QString::fromLatin1(name.sliced(1))
                    : UnescapedName(name);
                sCurrent += QLatin1Char('/');
            }
            currentStart = next;
        });
        Append(sCurrent, data.sliced(currentStart));
    }

    bool headersRead() const { return m_bHeadersRead; }

    // Each section in the order of its name, which is the order QSettings
    // reads them in: a key given in two sections has the later one's value.
    template <typename F>
    void forEach(F &&f) const
    {
        for (auto it = m_parts.cbegin(); it != m_parts.cend(); ++it)
            f(it.key(), it.value().text());
    }

    // The section that QSettings reads for sKey alone: the last by name
    // that does not sort after it, when sKey lies in it.
    bool sectionOf(const QString &sKey, QString &sSection, QByteArrayView &text) const
    {
        auto it = m_parts.upperBound(sKey);
        if (it == m_parts.cbegin())
            return false;
        --it;
        if (it.key().isEmpty() || !sKey.startsWith(it.key()))
            return false;
        sSection = it.key();
        text = it.value().text();
        return true;
    }

private:
    struct Part
    {
        QByteArrayView view;
        QByteArray joined;
        bool bJoined = false;
        QByteArrayView text() const { return bJoined ? QByteArrayView(joined) : view; }
    };

    void Append(const QString &sName, QByteArrayView text)
    {
        Part &part = m_parts[sName];
        if (!part.bJoined && part.view.isEmpty()) {
            part.view = text;
            return;
        }
        if (!part.bJoined) {
            part.joined = part.view.toByteArray();
            part.bJoined = true;
        }
        if (!part.joined.isEmpty())
            part.joined += '\n';
        part.joined += text;
    }

    QMap<QString, Part> m_parts;
    bool m_bHeadersRead = true;
};

// The keys of a section's text, each with the text of its value, given to
// take(name, value) in the order of the file; false when a line is neither
// a key nor a comment.
template <typename Take>
bool ReadSection(QByteArrayView text, Take &&take)
{
    bool bOk = true;
    ForEachLine(
        text, [&](QByteArrayView line, qsizetype lineStart, qsizetype equalsPos, qsizetype) {
            if (equalsPos < 0) {
                bOk = bOk && line.startsWith(';');
                return;
            }
            equalsPos -= lineStart;
            take(UnescapedName(line.first(equalsPos).trimmed()), line.sliced(equalsPos + 1));
        });
    return bOk;
}

// The new value's own text stands among the values of the file as a view
// of nothing, told apart by where it points.
const char kNew = 0;
const QByteArrayView kNewValue(&kNew, qsizetype(0));

// The keys of one section, by their names within it.
using SectionKeys = std::vector<std::pair<QString, QByteArrayView>>;

// Writes a section of keys given in the order of their names, as QSettings
// does: after a blank line unless it is the first.
void AppendSection(const QString &sName, const SectionKeys &keys, const QString &sValue,
                   QByteArray &out)
{
    if (!out.isEmpty())
        out += '\n';
    QByteArray header;
    AppendEscapedName(sName, header);
    if (header.isEmpty())
        out += "[General]";
    else if (header.compare("general", Qt::CaseInsensitive) == 0)
        out += "[%General]";
    else
        out += '[' + header + ']';
    out += '\n';
    for (const auto &[sKey, raw] : keys) {
        AppendEscapedName(sKey, out);
        out += '=';
        if (raw.data() == &kNew)
            AppendEncodedValue(QVariant(sValue), out);
        else if (WrittenAsItIs(raw))
            out += raw;
        else
            AppendEncodedValue(DecodedValue(raw), out);
        out += '\n';
    }
}

// The whole file written again through one map of all its keys, as
// QSettings keeps them: for files whose keys move from one section to
// another on the way (sections named with a "/", keys of the general
// section with one), which are rare. Each key costs a few hundred bytes.
QByteArray WrittenThroughOneMap(const Sections &sections, const QString &sKey,
                                const QString &sValue)
{
    QMap<QString, QByteArrayView> values;
    sections.forEach([&values](const QString &sSection, QByteArrayView text) {
        ReadSection(text, [&](const QString &sName, QByteArrayView value) {
            values.insert(sSection + sName, value);
        });
    });
    values.insert(sKey, kNewValue);

    // Written by section, the part of a key before its first "/", in the
    // order of their names, and within each by the rest of the key; keys
    // without one are the general section's. Two keys that differ only by
    // a leading "/" are one there, with the value of the later.
    QMap<QString, QMap<QString, QByteArrayView>> bySection;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString sSection = slash < 0 ? QString() : it.key().left(slash);
        bySection[sSection].insert(slash < 0 ? it.key() : it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto it = bySection.cbegin(); it != bySection.cend(); ++it) {
        SectionKeys keys;
        for (auto key = it.value().cbegin(); key != it.value().cend(); ++key)
            keys.emplace_back(key.key(), key.value());
        AppendSection(it.key(), keys, sValue, out);
    }
    return out;
}

} // namespace

IniValue ReadIniValue(QByteArrayView data, const QString &sKey)
{
    const Sections sections(data);
    IniValue result;
    result.bReadInFull = sections.headersRead();
    QString sSection;
    QByteArrayView text;
    if (!sections.sectionOf(sKey, sSection, text))
        return result;
    result.bReadInFull = ReadSection(text,
                                     [&](const QString &sName, QByteArrayView raw) {
                                         if (sSection + sName == sKey)
                                             result.value = DecodedValue(raw);
                                     })
        && result.bReadInFull;
    return result;
}

QByteArray WithIniValue(QByteArrayView data, const QString &sKey, const QString &sValue)
{
    // Section by section, holding the keys of one at a time: a file of many
    // keys costs little more than its own bytes and the new ones. The keys
    // are views of the sections' text, which lives as long.
    const Sections sections(data);
    const qsizetype slash = sKey.indexOf(QLatin1Char('/'));
    const QString sTargetSection = slash < 0 ? QString() : sKey.left(slash);
    const QString sTargetName = slash < 0 ? sKey : sKey.mid(slash + 1);
    std::vector<std::pair<QString, QByteArrayView>> named; // name without its "/", text
    bool bTargetFound = false;
    bool bMoves = sTargetSection.isEmpty() && sTargetName.contains(QLatin1Char('/'));
    sections.forEach([&](const QString &sSection, QByteArrayView text) {
        QString sName = sSection;
        if (!sName.isEmpty()) {
            sName.chop(1);
            bMoves = bMoves || sName.isEmpty() || sName.contains(QLatin1Char('/'));
        }
        bTargetFound = bTargetFound || sName == sTargetSection;
        named.emplace_back(sName, text);
    });
    if (!bTargetFound)
        named.emplace_back(sTargetSection, QByteArrayView());
    if (bMoves)
        return WrittenThroughOneMap(sections, sKey, sValue);
    std::sort(named.begin(), named.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    QByteArray out;
    out.reserve(data.size() + sKey.size() + sValue.size() + 32);
    SectionKeys keys;
    for (const auto &[sName, text] : named) {
        keys.clear();
        const bool bGeneral = sName.isEmpty();
        ReadSection(text, [&](const QString &sKeyName, QByteArrayView value) {
            bMoves = bMoves || (bGeneral && sKeyName.contains(QLatin1Char('/')));
            keys.emplace_back(sKeyName, value);
        });
        if (bMoves)
            return WrittenThroughOneMap(sections, sKey, sValue);
        if (sName == sTargetSection)
            keys.emplace_back(sTargetName, kNewValue);
        // By name; of a key given twice the later value counts.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        const auto last = std::unique(keys.rbegin(), keys.rend(), [](const auto &a, const auto &b) {
                              return a.first == b.first;
                          }).base();
        keys.erase(keys.begin(), last);
        if (!keys.empty())
            AppendSection(sName, keys, sValue, out);
    }
    return out;
}

} // namespace platform
