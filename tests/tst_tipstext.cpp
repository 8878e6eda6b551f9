// SPDX-License-Identifier: MIT
// The tips file reader, the tip list and the index formula: no window needed.

#include "platform/files.h"
#include "platform/random.h"
#include "platform/unhandlederror.h"
#include "platform/unicode.h"
#include "tips/linescan.h"
#include "tips/tipindex.h"
#include "tips/tiplist.h"
#include "tips/tipstext.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using tips::Encoding;

Q_DECLARE_METATYPE(Encoding)

class TestTipsText : public QObject
{
    Q_OBJECT

private slots:
    void reader_data();
    void reader();
    void mixedLines_data();
    void mixedLines();
    void utf16WithoutMarkAtItsThresholds_data();
    void utf16WithoutMarkAtItsThresholds();
    void largeFileMatchesLineByLine_data();
    void largeFileMatchesLineByLine();
    void largeFileIsReadWhole();
    void longLineDecodesWhole_data();
    void longLineDecodesWhole();
    void sampleTipsFileInEveryEncoding_data();
    void sampleTipsFileInEveryEncoding();
    void utf8Sequences_data();
    void utf8Sequences();
    void lineEndScans_data();
    void lineEndScans();
    void tooManyLinesIsReportedInItalian_data();
    void tooManyLinesIsReportedInItalian();
    void lineDecodedAheadIsKept();
    void tipListKeepsOrderAcrossAppends();
    void tipIndex_data();
    void tipIndex();
    void tipIndexReachesEveryPosition_data();
    void tipIndexReachesEveryPosition();
    void randomStaysBelowOne();
};

static QByteArray Utf16(const QString &text, bool bLittleEndian)
{
    QByteArray bytes;
    for (QChar ch : text) {
        const char lo = char(ch.unicode() & 0xFF);
        const char hi = char(ch.unicode() >> 8);
        bytes.append(bLittleEndian ? lo : hi).append(bLittleEndian ? hi : lo);
    }
    return bytes;
}

void TestTipsText::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<Encoding>("encoding");

    const auto u = [](const char *text) { return QString::fromUtf8(text); };

    QTest::newRow("empty file") << QByteArray() << QStringList() << Encoding::Utf8;
    QTest::newRow("one line, no terminator")
        << QByteArray("a") << QStringList{u("a")} << Encoding::Utf8;
    QTest::newRow("CR LF, last line unterminated")
        << QByteArray("a\r\nb") << QStringList{u("a"), u("b")} << Encoding::Utf8;
    QTest::newRow("empty line between tips")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList{u("a"), u(""), u("b")} << Encoding::Utf8;
    QTest::newRow("final terminator adds no tip")
        << QByteArray("a\r\n") << QStringList{u("a")} << Encoding::Utf8;
    QTest::newRow("only a terminator is one empty tip")
        << QByteArray("\r\n") << QStringList{u("")} << Encoding::Utf8;
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringList{u("a"), u("b")}
                             << Encoding::Utf8;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{u("a"), u("b")}
                             << Encoding::Utf8;
    QTest::newRow("LF CR is two line ends")
        << QByteArray("a\n\rb") << QStringList{u("a"), u(""), u("b")} << Encoding::Utf8;
    QTest::newRow("mixed line ends")
        << QByteArray("a\r\nb\nc\rd") << QStringList{u("a"), u("b"), u("c"), u("d")}
        << Encoding::Utf8;
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{u("a"), u(""), u("b")}
                              << Encoding::Utf8;
    QTest::newRow("blanks are kept")
        << QByteArray("  a \r\n \t\r\n") << QStringList{u("  a "), u(" \t")} << Encoding::Utf8;
    QTest::newRow("markup is text")
        << QByteArray("<b>x</b> &amp;") << QStringList{u("<b>x</b> &amp;")} << Encoding::Utf8;
    QTest::newRow("NUL byte stays in its tip")
        << QByteArray("a\0b\r\nc", 6) << QStringList{QString::fromUtf16(u"a\0b", 3), u("c")}
        << Encoding::Utf8;

    QTest::newRow("UTF-8 without BOM")
        << QByteArray("perché\r\ncittà") << QStringList{u("perché"), u("città")} << Encoding::Utf8;
    QTest::newRow("UTF-8 BOM is not part of the first tip")
        << QByteArray("\xEF\xBB\xBFperché\r\nè") << QStringList{u("perché"), u("è")}
        << Encoding::Utf8;
    QTest::newRow("only a UTF-8 BOM")
        << QByteArray("\xEF\xBB\xBF") << QStringList() << Encoding::Utf8;
    // Spelled as U+FEFF: QString::fromUtf8 would drop the mark here too.
    QTest::newRow("BOM bytes inside a later line stay")
        << QByteArray("a\n\xEF\xBB\xBF"
                      "b")
        << QStringList{u("a"), QStringLiteral("\uFEFFb")} << Encoding::Utf8;
    QTest::newRow("a second BOM is text of the first tip")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "b")
        << QStringList{QStringLiteral("\uFEFFb")} << Encoding::Utf8;
    QTest::newRow("invalid UTF-8 is Windows-1252")
        << QByteArray("perch\xE9\r\n\x80 5, \x93virgolette\x94")
        << QStringList{u("perché"), u("€ 5, “virgolette”")} << Encoding::Windows1252;
    QTest::newRow("truncated UTF-8 sequence at the end is Windows-1252")
        << QByteArray("citt\xC3") << QStringList{u("cittÃ")} << Encoding::Windows1252;
    QTest::newRow("Windows-1252 undefined bytes keep their value")
        << QByteArray("\x81\x8D\x8F\x90\x9D")
        << QStringList{QStringLiteral("\u0081\u008D\u008F\u0090\u009D")} << Encoding::Windows1252;
    QTest::newRow("UTF-8 BOM with invalid bytes still UTF-8")
        << QByteArray("\xEF\xBB\xBF"
                      "a\xFF"
                      "b")
        << QStringList{QStringLiteral("a\uFFFDb")} << Encoding::Utf8;

    QTest::newRow("UTF-16 LE with BOM")
        << QByteArray("\xFF\xFE") + Utf16(u("perché\r\nè\nfine\r"), true)
        << QStringList{u("perché"), u("è"), u("fine")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 BE with BOM")
        << QByteArray("\xFE\xFF") + Utf16(u("perché\r\n\r\nfine"), false)
        << QStringList{u("perché"), u(""), u("fine")} << Encoding::Utf16BE;
    QTest::newRow("UTF-16 surrogate pair") << QByteArray("\xFF\xFE") + Utf16(u("💡 idea"), true)
                                           << QStringList{u("💡 idea")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 lone surrogate becomes U+FFFD")
        << QByteArray("\xFF\xFE") + Utf16(QString(QChar(u'a')) + QChar(0xD800) + QChar(u'b'), true)
        << QStringList{QStringLiteral("a\uFFFDb")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 odd trailing byte becomes U+FFFD")
        << QByteArray("\xFF\xFE"
                      "a\0b",
                      5)
        << QStringList{QStringLiteral("a\uFFFD")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 odd byte after the last line end is a line of its own")
        << QByteArray("\xFF\xFE") + Utf16(u("a\r\n"), true) + 'b'
        << QStringList{u("a"), QStringLiteral("\uFFFD")} << Encoding::Utf16LE;
    QTest::newRow("only a UTF-16 BOM")
        << QByteArray("\xFF\xFE") << QStringList() << Encoding::Utf16LE;

    // Without a byte-order mark: the code units tell.
    QTest::newRow("UTF-16 LE without BOM, one line")
        << Utf16(u("Perché no?"), true) << QStringList{u("Perché no?")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 BE without BOM, one line")
        << Utf16(u("È così"), false) << QStringList{u("È così")} << Encoding::Utf16BE;
    QTest::newRow("UTF-16 LE without BOM, many lines")
        << Utf16(u("perché\r\ncittà\r\n\r\nfine\r\n"), true)
        << QStringList{u("perché"), u("città"), u(""), u("fine")} << Encoding::Utf16LE;
    QTest::newRow("UTF-16 BE without BOM, many lines, some beyond Latin-1")
        << Utf16(u("Più caffè\r\n€ 5, “così”\nè già"), false)
        << QStringList{u("Più caffè"), u("€ 5, “così”"), u("è già")} << Encoding::Utf16BE;
    QTest::newRow("UTF-16 LE without BOM, only CR LF")
        << QByteArray("\r\0\n\0", 4) << QStringList{u("")} << Encoding::Utf16LE;
    // Near misses: 8-bit text with NULs, read byte for byte as ever.
    QTest::newRow("a NUL after every letter, odd length")
        << QByteArray("a\0b\0c", 5) << QStringList{QString::fromUtf16(u"a\0b\0c", 5)}
        << Encoding::Utf8;
    QTest::newRow("NULs in half the units, not more")
        << QByteArray("a\0bc", 4) << QStringList{QString::fromUtf16(u"a\0bc", 4)} << Encoding::Utf8;
    QTest::newRow("NULs on both sides of the units")
        << QByteArray("a\0b\0\0c", 6) << QStringList{QString::fromUtf16(u"a\0b\0\0c", 6)}
        << Encoding::Utf8;
    QTest::newRow("only NULs") << QByteArray(4, '\0') << QStringList{QString(4, QChar(0))}
                               << Encoding::Utf8;
    QTest::newRow("Windows-1252 with a NUL after accents")
        << QByteArray("citt\xE0\0 s\xEC\0", 10)
        << QStringList{QString::fromUtf16(u"citt\u00E0\0 s\u00EC\0", 10)} << Encoding::Windows1252;
    QTest::newRow("UTF-16 only after the start")
        << QByteArray(2 * tips::kUtf16SampleUnits, 'a') + Utf16(u("b\r\nc"), true)
        << QStringList{QString(2 * tips::kUtf16SampleUnits, QChar(u'a'))
                           + QString::fromUtf16(u"b\0", 2),
                       QString::fromUtf16(u"\0", 1), QString::fromUtf16(u"\0c\0", 3)}
        << Encoding::Utf8;

    QTest::newRow("UTF-16 line end needs a whole unit")
        << QByteArray("\xFF\xFE"
                      "\x0A\x0D\x00",
                      5)
        << QStringList{QStringLiteral("\u0D0A\uFFFD")} << Encoding::Utf16LE;
}

void TestTipsText::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(Encoding, encoding);

    const tips::TipsText text = tips::TipsText::FromBytes(bytes);
    QCOMPARE(text.encoding(), encoding);
    QCOMPARE(tips::SplitTips(bytes), expected);
}

// Files put together from UTF-8 and Windows-1252 ones: each line by itself.
void TestTipsText::mixedLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("UTF-8 beside Windows-1252")
        << QByteArray(
               "Perch\xC3\xA9 no?\r\nCitt\xE0 e virt\xF9.\r\nCitt\xC3\xA0 e virt\xC3\xB9.\r\n")
        << QStringList{u("Perché no?"), u("Città e virtù."), u("Città e virtù.")};
    QTest::newRow("Windows-1252 first, then UTF-8, LF ends")
        << QByteArray("\x93s\xEC\x94\n\xE2\x82\xAC 5\n") << QStringList{u("“sì”"), u("€ 5")};
    QTest::newRow("a line invalid only at its end")
        << QByteArray("Perch\xC3\xA9\r\nperch\xC3\r\ncitt\xC3\xA0")
        << QStringList{u("Perché"), u("perchÃ"), u("città")};
    QTest::newRow("a line cut inside a three-byte sequence")
        << QByteArray("5 \xE2\x82\r\n\xE2\x82\xAC 5") << QStringList{u("5 â‚"), u("€ 5")};
    QTest::newRow("the last line invalid only at its end")
        << QByteArray("citt\xC3\xA0\r\nvirt\xC3") << QStringList{u("città"), u("virtÃ")};
    QTest::newRow("an empty line between")
        << QByteArray("\xE8\r\n\r\n\xC3\xA8") << QStringList{u("è"), u(""), u("è")};
    // Valid UTF-8 is read as such in any line; Windows-1252 text of this
    // look ("Ã©") is rare beside text that is not UTF-8.
    QTest::newRow("a line valid as UTF-8 among Windows-1252 ones")
        << QByteArray("caf\xE9\r\ncaf\xC3\xA9") << QStringList{u("café"), u("café")};
    QTest::newRow("a BOM file with an invalid line stays as today")
        << QByteArray("\xEF\xBB\xBFPerch\xC3\xA9\r\nCitt\xE0 e virt\xF9\r\n")
        << QStringList{u("Perché"), QStringLiteral("Citt\uFFFD e virt\uFFFD")};
    // Qt's decoder would keep the cut sequence for a next call that never
    // comes, and drop it.
    QTest::newRow("a BOM file with a line cut short inside a sequence")
        << QByteArray("\xEF\xBB\xBFPerch\xC3\r\nno")
        << QStringList{QStringLiteral("Perch\uFFFD"), u("no")};

    // Lines of a megabyte and more are checked and decoded in pieces.
    const QString sLong = u("Perché città più ").repeated(80000);
    const QByteArray cp1252Long = QByteArray("Perch\xE9 citt\xE0 ").repeated(80000);
    QTest::newRow("a long UTF-8 line beside a long Windows-1252 one")
        << sLong.toUtf8() + "\r\n" + cp1252Long + "\r\n" + sLong.toUtf8()
        << QStringList{sLong, u("Perché città ").repeated(80000), sLong};
    QTest::newRow("a long UTF-8 line invalid only at its end") << "x\xE9\r\n" + sLong.toUtf8()
            + "\xC3" << QStringList{u("xé"), QString::fromLatin1(sLong.toUtf8()) + u("Ã")};
}

void TestTipsText::mixedLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(tips::SplitTips(bytes), expected);
}

// UTF-16 without a byte-order mark is taken when, among the first code
// units, more than half are U+0001..U+00FF in one byte order and fewer than
// one in eight in the other.
void TestTipsText::utf16WithoutMarkAtItsThresholds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");

    // units of 24: so many that look like UTF-16 in each order, the rest
    // like neither.
    const auto units = [](int iLittle, int iBig, bool bSwap) {
        QByteArray bytes;
        for (int k = 0; k < 24; ++k) {
            const QByteArray unit = k < iLittle ? QByteArray("a\0", 2)
                : k < iLittle + iBig            ? QByteArray("\0a", 2)
                                                : QByteArray("ab");
            if (bSwap)
                bytes.append(unit.at(1)).append(unit.at(0));
            else
                bytes.append(unit);
        }
        return bytes;
    };
    for (const bool bSwap : {false, true}) {
        const char *order = bSwap ? "BE" : "LE";
        const Encoding utf16 = bSwap ? Encoding::Utf16BE : Encoding::Utf16LE;
        QTest::addRow("%s: 13 of 24, none in the other order", order)
            << units(13, 0, bSwap) << utf16;
        QTest::addRow("%s: 12 of 24 is half, not more", order)
            << units(12, 0, bSwap) << Encoding::Utf8;
        QTest::addRow("%s: 2 of 24 in the other order", order) << units(20, 2, bSwap) << utf16;
        QTest::addRow("%s: 3 of 24 in the other order is one in eight", order)
            << units(20, 3, bSwap) << Encoding::Utf8;
        QTest::addRow("%s: 5 of 24 in the other order", order)
            << units(19, 5, bSwap) << Encoding::Utf8;
    }
}

void TestTipsText::utf16WithoutMarkAtItsThresholds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QCOMPARE(tips::TipsText::FromBytes(bytes).encoding(), encoding);
}

// Some megabytes of lines of every kind, ends of every kind among them: large
// enough that the file is read and indexed in pieces, whatever the machine.
static QByteArray LargeText(quint32 seed, qsizetype size)
{
    static const char *const pieces[]
        = {"Perché ", "città ", "caffè ", "più ", "«così» ",  "a", "€ ",
           "💡",       "\r\n",   "\n",     "\r",   "\r\n\r\n", " ", "\t"};
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(size + 16);
    while (bytes.size() < size)
        bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
    return bytes;
}

// The lines of bytes, found one byte at a time.
static QList<QByteArray> LinesOneByOne(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.append(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

void TestTipsText::largeFileMatchesLineByLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");

    const QByteArray text = LargeText(7, 12 << 20);
    QTest::newRow("valid UTF-8") << text << Encoding::Utf8;
    QByteArray late = text;
    late[late.size() - 3] = '\xFF';
    QTest::newRow("one invalid byte near the end") << late << Encoding::Windows1252;
    QByteArray early = text;
    early[5] = '\x80';
    QTest::newRow("one invalid byte at the start") << early << Encoding::Windows1252;
    QTest::newRow("ends in a lone CR") << text + "x\r" << Encoding::Utf8;
    // The line ends of a piece with few are kept from the first pass, and
    // the others' found again: pieces of either kind, side by side.
    QByteArray longTips;
    while (longTips.size() < (6 << 20))
        longTips += QByteArray("Perché ").repeated(7000 + longTips.size() % 997) + "\r\n";
    QTest::newRow("a few long tips, then many short ones")
        << longTips + LargeText(8, 6 << 20) << Encoding::Utf8;
    // Pieces of a megabyte with a few hundred line ends fewer than are kept,
    // then with a few hundred more.
    QByteArray nearTips;
    for (int i = 0; nearTips.size() < (12 << 20); ++i)
        nearTips += QByteArray("città ").repeated(nearTips.size() < (6 << 20) ? 40 : 30)
            + (i % 2 ? "\n" : "\r\n");
    QTest::newRow("about as many line ends in a piece as are kept") << nearTips << Encoding::Utf8;
    // Cut into pieces of equal, even length, every piece after the first
    // starts with the LF of a CR LF that the piece before began.
    QTest::newRow("CR LF across every cut")
        << "x" + QByteArray("\r\n").repeated(12 << 20) << Encoding::Utf8;
}

void TestTipsText::largeFileMatchesLineByLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);

    const tips::TipsText text = tips::TipsText::FromBytes(bytes);
    const QList<QByteArray> expected = LinesOneByOne(bytes);
    QCOMPARE(text.encoding(), encoding);
    QCOMPARE(text.count(), expected.size());
    for (qsizetype i = 0; i < text.count(); ++i) {
        // Each line by itself: UTF-8 when valid, else one character a byte.
        const QString line = text.line(i);
        const QByteArray &lineBytes = expected.at(i);
        if (QByteArrayView(lineBytes).isValidUtf8() ? line != QString::fromUtf8(lineBytes)
                                                    : line.size() != lineBytes.size())
            QFAIL(qPrintable(QStringLiteral("line %1 differs").arg(i)));
    }
}

void TestTipsText::largeFileIsReadWhole()
{
    const QByteArray bytes = LargeText(11, (20 << 20) + 12345);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(platform::FileExists(file.fileName()));
    QCOMPARE(platform::ReadWholeFile(file.fileName()), bytes);
}

void TestTipsText::longLineDecodesWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // Pieces are cut where a sequence starts: with two-, three- and
    // four-byte sequences packed together, some cut falls beside each.
    QString sText;
    for (int i = 0; sText.size() < (5 << 20); ++i)
        sText += QStringLiteral("è€💡") + QString(i % 7, QLatin1Char('a'));
    QTest::newRow("accents and emoji") << sText.toUtf8() << sText;
    // Runs of ASCII of every length from none to past 48 bytes between
    // sequences of two, three and four bytes: ASCII is taken 16 bytes at a
    // time, and no more is written than the line's own room.
    QString sRuns;
    const QString sequences[] = {QStringLiteral("è"), QStringLiteral("€"), QStringLiteral("💡")};
    for (int i = 0; sRuns.size() < 4096; ++i)
        sRuns += QString(i % 61, QLatin1Char('a' + i % 26)) + sequences[i % 3];
    QTest::newRow("ASCII runs of every length") << sRuns.toUtf8() << sRuns;
    QString sManyRuns;
    while (sManyRuns.size() < (3 << 20))
        sManyRuns += sRuns;
    QTest::newRow("ASCII runs of every length, in pieces") << sManyRuns.toUtf8() << sManyRuns;
    const QString sAscii(3 << 20, QLatin1Char('x'));
    QTest::newRow("ASCII only") << sAscii.toLatin1() << sAscii;
    const QString sBom = QStringLiteral("\uFEFF") + sText;
    // Under a byte-order mark an invalid byte is replaced by U+FFFD.
    QByteArray invalid = "\xEF\xBB\xBF" + sText.toUtf8();
    invalid[3 << 20] = '\xFF';
    QString sReplaced = QString::fromUtf8(invalid.mid(3));
    QTest::newRow("invalid byte under a BOM") << invalid << sReplaced;
    // The file's own mark is no text, a second one is.
    QTest::newRow("U+FEFF after the BOM") << "\xEF\xBB\xBF" + sBom.toUtf8() << sBom;
}

void TestTipsText::longLineDecodesWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const tips::TipsText text = tips::TipsText::FromBytes(bytes);
    QCOMPARE(text.count(), 1);
    const QString line = text.line(0);
    QCOMPARE(line.size(), expected.size());
    QVERIFY(line == expected);
}

// The sample tips say that the file may be saved in UTF-8 or UTF-16, with
// or without a byte-order mark, or in Windows' ANSI code page, and be read
// right in every case; so it is, saved each way.
void TestTipsText::sampleTipsFileInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QFile file(QStringLiteral(SUGGERIMENTO_SAMPLE_TIPS));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray utf8 = file.readAll();
    const QString text = QString::fromUtf8(utf8);
    QVERIFY(text.endsWith(QLatin1String("\r\n")));
    const QStringList expected = text.chopped(2).split(QStringLiteral("\r\n"));
    QVERIFY(expected.size() > 10);
    // Every character has the same code in Windows-1252 as in Latin-1.
    const QByteArray ansi = text.toLatin1();
    QCOMPARE(QString::fromLatin1(ansi), text);
    QVERIFY(std::none_of(ansi.begin(), ansi.end(),
                         [](char c) { return uchar(c) >= 0x80 && uchar(c) < 0xA0; }));
    QVERIFY(ansi != utf8);

    QTest::newRow("UTF-8") << utf8 << expected;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + utf8 << expected;
    QTest::newRow("UTF-16 LE") << Utf16(text, true) << expected;
    QTest::newRow("UTF-16 LE with BOM") << "\xFF\xFE" + Utf16(text, true) << expected;
    QTest::newRow("UTF-16 BE") << Utf16(text, false) << expected;
    QTest::newRow("UTF-16 BE with BOM") << "\xFE\xFF" + Utf16(text, false) << expected;
    QTest::newRow("ANSI") << ansi << expected;
}

void TestTipsText::sampleTipsFileInEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(tips::SplitTips(bytes), expected);
}

// The one rule of strict UTF-8 that the reader and file names share: a
// sequence at a time (for names that are not all UTF-8) and a whole text at
// once agree on every edge of it, and valid text decodes as Qt decodes it.
void TestTipsText::utf8Sequences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length"); // of the sequence at the start, 0 for none

    QTest::newRow("ASCII") << QByteArray("a") << 1;
    QTest::newRow("NUL") << QByteArray(1, '\0') << 1;
    QTest::newRow("two bytes, the lowest") << QByteArray("\xC2\x80") << 2;
    QTest::newRow("two bytes, overlong") << QByteArray("\xC1\xBF") << 0;
    QTest::newRow("three bytes, the lowest") << QByteArray("\xE0\xA0\x80") << 3;
    QTest::newRow("three bytes, overlong") << QByteArray("\xE0\x9F\xBF") << 0;
    QTest::newRow("the last before the surrogates") << QByteArray("\xED\x9F\xBF") << 3;
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << 0;
    QTest::newRow("the first after the surrogates") << QByteArray("\xEE\x80\x80") << 3;
    QTest::newRow("four bytes, the lowest") << QByteArray("\xF0\x90\x80\x80") << 4;
    QTest::newRow("four bytes, overlong") << QByteArray("\xF0\x8F\xBF\xBF") << 0;
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << 4;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    QTest::newRow("a lead that is never valid") << QByteArray("\xF5\x80\x80\x80") << 0;
    QTest::newRow("a continuation byte alone") << QByteArray("\x80") << 0;
    QTest::newRow("cut short") << QByteArray("\xE2\x82") << 0;
    QTest::newRow("a continuation missing") << QByteArray("\xE2\x82"
                                                          "a")
                                            << 0;
}

void TestTipsText::utf8Sequences()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    namespace unicode = platform::unicode;
    char32_t cp = 0;
    QCOMPARE(unicode::Utf8SequenceAt(bytes.constData(), bytes.size(), 0, cp), length);
    QCOMPARE(unicode::IsValidUtf8(bytes.constData(), bytes.size()), length == bytes.size());
    if (length == bytes.size()) {
        QCOMPARE(QString::fromUcs4(&cp, 1), QString::fromUtf8(bytes));
        // In a run long enough for the decoder's blocks of ASCII as well.
        const QByteArray run = QByteArray(50, 'x') + bytes + QByteArray(50, 'y');
        QCOMPARE(unicode::DecodeValidUtf8(run.constData(), run.size()), QString::fromUtf8(run));
    }
}

// Both scans for line ends, whichever the reader runs in this build, against
// the rule: every CR, and every LF but one straight after a CR, the byte
// before `from` included. The cases reach each scan's blocks of eight and
// sixteen bytes at every offset, its counters past 255 blocks, and bytes a
// borrow could mistake for CR or LF.
void TestTipsText::lineEndScans_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to");

    const auto whole = [](const char *tag, const QByteArray &bytes) {
        QTest::newRow(tag) << bytes << qsizetype(0) << bytes.size();
    };
    whole("empty", QByteArray());
    whole("one LF", QByteArray("\n"));
    whole("one CR", QByteArray("\r"));
    whole("CR LF", QByteArray("\r\n"));
    whole("LF CR", QByteArray("\n\r"));
    QByteArray shifted;
    for (int k = 0; k < 40; ++k)
        shifted += QByteArray(k, 'x') + "\r\n" + QByteArray(k % 3, 'y') + "\n\r\r";
    whole("CR LF at every offset", shifted);
    whole("LF at the end of every block", QByteArray("xxxxxxx\n").repeated(40));
    whole("CR at the end of every block, LF next", QByteArray("xxxxxxx\r\nxxxxxx").repeated(40));
    whole("10,000 CRs", QByteArray(10000, '\r'));
    whole("10,000 LFs", QByteArray(10000, '\n'));
    whole("CR LF 5,000 times", QByteArray("\r\n").repeated(5000));
    // The neighbours of CR and LF and their values with the top bit set.
    whole("near misses",
          QByteArray("\r\x0C\n\x0B\x0E\r\x0F\n\x8D\x8A\r\x01\n\x01\xFF\r\xFF\n\x0D\x0A")
              .repeated(30));
    QRandomGenerator random(3);
    QByteArray mixed;
    for (int i = 0; i < 5000; ++i)
        mixed.append("\r\nab\x8D"[random.bounded(5)]);
    whole("random CR, LF and letters", mixed);
    for (qsizetype from : {1, 7, 8, 9, 15, 16, 17, 333}) {
        for (qsizetype to : {from, from + 1, from + 23, mixed.size() - 5, mixed.size()}) {
            QTest::addRow("random, %lld to %lld", qlonglong(from), qlonglong(to))
                << mixed << from << to;
        }
    }
    // An LF straight after a CR that lies before `from` ends no line.
    QTest::newRow("from just after a CR")
        << QByteArray("ab\r\ncd\r\n") << qsizetype(3) << qsizetype(8);
    QTest::newRow("from just after a CR, long")
        << QByteArray("ab\r") + QByteArray("\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n") << qsizetype(3)
        << qsizetype(39);
    QTest::newRow("from after an LF") << QByteArray("ab\n\ncd") << qsizetype(3) << qsizetype(6);
}

void TestTipsText::lineEndScans()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    const char *data = bytes.constData();
    std::vector<qsizetype> expected;
    for (qsizetype i = from; i < to; ++i) {
        if (data[i] == '\r' || (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')))
            expected.push_back(i);
    }

    const auto check = [&](const char *scan, auto count, auto find) {
        std::vector<qsizetype> found;
        find(data, from, to, [&found](qsizetype i) { found.push_back(i); });
        QVERIFY2(found == expected, scan);
        QVERIFY2(count(data, from, to, [](qsizetype) {}) == qsizetype(expected.size()), scan);
    };
    using Found = std::function<void(qsizetype)>;
    check("portable", tips::linescan::Portable<true, Found>,
          tips::linescan::Portable<false, Found>);
#if defined(TIPS_HAVE_SSE2_SCAN)
    check("SSE2", tips::linescan::Sse2<true, Found>, tips::linescan::Sse2<false, Found>);
#endif
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(tips::linescan::ScanLineEnds<true>(data, from, to, [](qsizetype) {}),
             qsizetype(expected.size()));
}

// The tip list counts positions in 32 bits: one line more than that is an
// error for the user's report, worded in Italian like every other. The
// reader is given a small limit here, reached at each place that counts
// lines: the 8-bit index, on one thread and on several, and the UTF-16 one,
// each by a terminated line and by an open last one.
void TestTipsText::tooManyLinesIsReportedInItalian_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("bTooMany");

    const QByteArray lines = QByteArray("riga\r\n").repeated(1000);
    QTest::newRow("8-bit, as many lines as allowed") << lines << qsizetype(1000) << false;
    QTest::newRow("8-bit, one more") << lines + "\n" << qsizetype(1000) << true;
    QTest::newRow("8-bit, one more without a terminator")
        << lines + "fine" << qsizetype(1000) << true;
    const QByteArray many = QByteArray(3 << 20, '\n');
    QTest::newRow("8-bit in pieces, as many as allowed") << many << qsizetype(3 << 20) << false;
    QTest::newRow("8-bit in pieces, one more") << many << qsizetype((3 << 20) - 1) << true;
    const QByteArray utf16 = "\xFF\xFE" + Utf16(QString::fromLatin1(lines), true);
    QTest::newRow("UTF-16, as many lines as allowed") << utf16 << qsizetype(1000) << false;
    QTest::newRow("UTF-16, one more") << utf16 + QByteArray("\n\0", 2) << qsizetype(1000) << true;
    QTest::newRow("UTF-16, one more without a terminator")
        << utf16 + QByteArray("x\0", 2) << qsizetype(1000) << true;
}

void TestTipsText::tooManyLinesIsReportedInItalian()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, limit);
    QFETCH(bool, bTooMany);
    QCOMPARE(tips::kMaxLines, qsizetype(std::numeric_limits<qint32>::max()));

    QString sMessage;
    qsizetype count = -1;
    try {
        count = tips::TipsText::FromBytes(bytes, limit).count();
    } catch (const platform::UnhandledError &error) {
        sMessage = error.message();
    }
    if (!bTooMany) {
        QCOMPARE(count, limit);
        return;
    }
    QCOMPARE(sMessage,
             QStringLiteral("Il file dei suggerimenti contiene più di %1 righe: sono "
                            "troppe per il programma.")
                 .arg(QLocale(QLocale::Italian).toString(qlonglong(limit))));
    if (limit == 1000)
        QVERIFY(sMessage.contains(QStringLiteral(" 1.000 ")));
}

void TestTipsText::tipListKeepsOrderAcrossAppends()
{
    tips::TipList list;
    QCOMPARE(list.Count(), 0);
    list.Append(tips::TipsText::FromBytes("uno\r\ndue\r\n"));
    list.Append(tips::TipsText::FromBytes(QByteArray()));
    list.Append(tips::TipsText::FromBytes("tre\r\nuno"));

    const QStringList expected{QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre"),
                               QStringLiteral("uno")};
    QCOMPARE(list.Count(), expected.size());
    for (qint32 iPos = 1; iPos <= list.Count(); ++iPos)
        QCOMPARE(list.Item(iPos), expected.at(iPos - 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(list.Count() + 1));
}

void TestTipsText::lineDecodedAheadIsKept()
{
    tips::TipsText text = tips::TipsText::FromBytes("uno\r\ndue è\r\ntre");
    const auto kept
        = [&](qsizetype i) { return text.line(i).constData() == text.line(i).constData(); };
    QVERIFY(!kept(0) && !kept(1) && !kept(2));

    text.decodeAhead(1);
    QVERIFY(kept(1));
    QVERIFY(!kept(0) && !kept(2));
    QCOMPARE(text.line(1), QStringLiteral("due è"));

    // One line at a time is kept: the one asked for last.
    text.decodeAhead(2);
    QVERIFY(kept(2));
    QVERIFY(!kept(1));
    const QStringList expected{QStringLiteral("uno"), QStringLiteral("due è"),
                               QStringLiteral("tre")};
    for (qsizetype i = 0; i < text.count(); ++i)
        QCOMPARE(text.line(i), expected.at(i));

    tips::TipList list;
    list.Append(std::move(text));
    QCOMPARE(list.Item(3).constData(), list.Item(3).constData());
}

void TestTipsText::tipIndex_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<qint32>("n");
    QTest::addColumn<qint32>("expected");

    const double belowOne = platform::Random::DoubleFromBits(~quint64(0));
    const qint32 maxCount = std::numeric_limits<qint32>::max();

    QTest::newRow("n=0, r=0") << 0.0 << 0 << 1;
    QTest::newRow("n=0, r<1") << belowOne << 0 << 1;
    QTest::newRow("n=1, r=0") << 0.0 << 1 << 1;
    QTest::newRow("n=1, r<1") << belowOne << 1 << 1;
    QTest::newRow("n=3, r=0.33") << 0.33 << 3 << 1;
    QTest::newRow("n=3, r=0.34") << 0.34 << 3 << 2;
    QTest::newRow("n=3, r=0.67") << 0.67 << 3 << 3;
    QTest::newRow("n=max, r=0") << 0.0 << maxCount << 1;
    QTest::newRow("n=max, r<1") << belowOne << maxCount << maxCount;
}

void TestTipsText::tipIndex()
{
    QFETCH(double, r);
    QFETCH(qint32, n);
    QFETCH(qint32, expected);
    QCOMPARE(tips::TipIndexFor(r, n), expected);
}

// Every position of the largest lists is drawn by some number the generator
// gives: the one nearest the middle of the position's share of [0, 1).
// Numbers of 24 bits reach only one position in two of 2^25 tips and one in
// 128 of 2^31 - 1.
void TestTipsText::tipIndexReachesEveryPosition_data()
{
    QTest::addColumn<qint32>("n");
    QTest::addColumn<qint32>("position");

    const qint32 maxCount = std::numeric_limits<qint32>::max();
    for (const qint32 n : {(qint32(1) << 24) + 1, qint32(1) << 25, maxCount}) {
        for (const qint32 position : {1, 2, 3, n / 2, n - 2, n - 1, n})
            QTest::addRow("n=%d, position %d", n, position) << n << position;
    }
}

void TestTipsText::tipIndexReachesEveryPosition()
{
    QFETCH(qint32, n);
    QFETCH(qint32, position);
    const double middle = (double(position) - 0.5) / double(n);
    // The generator's numbers are multiples of 2^-52; the one just below the
    // middle lies far closer to it than the share's edges, 0.5 / n away.
    const auto top52 = static_cast<quint64>(std::floor(std::ldexp(middle, 52)));
    const double r = platform::Random::DoubleFromBits(top52 << 12);
    QCOMPARE(tips::TipIndexFor(r, n), position);
}

void TestTipsText::randomStaysBelowOne()
{
    // Compared exactly: QCOMPARE of doubles is fuzzy, and would take 1.0 for
    // the largest number below it. 52 bits: with 53, r + 1 rounds to 2.
    QVERIFY(platform::Random::DoubleFromBits(0) == 0.0);
    const double largest = platform::Random::DoubleFromBits(~quint64(0));
    QVERIFY2(largest == 1.0 - std::ldexp(1.0, -52), qPrintable(QString::number(largest, 'g', 17)));
    QVERIFY(largest * 1.0 + 1.0 < 2.0);

    platform::Random random;
    random.SeedFromClock();
    for (int i = 0; i < 100000; ++i) {
        const double r = random.NextDouble();
        QVERIFY2(r >= 0.0 && r < 1.0, qPrintable(QString::number(r, 'g', 17)));
    }
}

QTEST_GUILESS_MAIN(TestTipsText)
#include "tst_tipstext.moc"
