// SPDX-License-Identifier: MIT
// How a tip wraps into lines, with no window: the lines are those of one
// layout of each whole paragraph, whichever way they are reached (from the
// top, backwards, or jumping into the middle), and no text, however odd,
// makes a line cost more than a bounded number of characters of layout.

#include "onelayout.h"
#include "sampletext.h"
#include "window/tiplines.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <set>

class TestTipLines : public QObject
{
    Q_OBJECT

private slots:
    void paragraphs_data();
    void paragraphs();
    void wrapsAsOneLayout_data();
    void wrapsAsOneLayout();
    void wrapsAsOneLayoutAtEveryWidth_data();
    void wrapsAsOneLayoutAtEveryWidth();
    void farIntoAParagraphTheLinesMeet();
    void fitsIn_data();
    void fitsIn();
    void runsWithoutWidthAreCut_data();
    void runsWithoutWidthAreCut();
    void directionsHoldAcrossLines_data();
    void directionsHoldAcrossLines();
    void directionsFarIntoAParagraph_data();
    void directionsFarIntoAParagraph();
};

namespace {

// The width of the window's tip view less its scroll bar.
constexpr qreal kWidth = 203;

TipLines LinesOf(const QString &sText, qreal width = kWidth)
{
    TipLines lines;
    lines.setText(sText);
    lines.setFont(QFont(), nullptr);
    lines.setWidth(width);
    return lines;
}

// Every line start from the top to the end, one line after another.
std::vector<qsizetype> LineStartsFromTop(const TipLines &lines)
{
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; start >= 0 && starts.size() < 1000000;
         start = lines.nextLineStart(start))
        starts.push_back(start);
    return starts;
}

QString Repeated(const QString &sPiece, int iTimes)
{
    return sPiece.repeated(iTimes);
}

} // namespace

void TestTipLines::paragraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringLiteral("Una riga sola.");
    QTest::newRow("every kind of end") << QStringLiteral("uno\r\ndue\rtre\nquattro\u2029\r\n\n");
    // Megabytes are searched in pieces on several threads; ends of every
    // kind fall on every side of each cut between pieces, CR LF across one.
    for (int shift = 0; shift < 3; ++shift)
        QTest::newRow(
            qPrintable(QStringLiteral("megabytes of short lines, shifted by %1").arg(shift)))
            << QString(shift, QLatin1Char('x')) + QStringLiteral("a\r\n").repeated(1200000)
                + QStringLiteral("b\u2029c\rd\ne");
}

void TestTipLines::paragraphs()
{
    QFETCH(QString, text);
    TipLines lines;
    lines.setText(text);
    std::vector<std::pair<qsizetype, qsizetype>> expected;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0x2029))
            continue;
        expected.emplace_back(start, i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    expected.emplace_back(start, text.size());
    std::vector<std::pair<qsizetype, qsizetype>> found;
    for (const TipLines::Paragraph &p : lines.paragraphs())
        found.emplace_back(p.start, p.end);
    QVERIFY(found == expected);
    QCOMPARE(lines.paragraphOf(text.size()), qsizetype(expected.size()) - 1);
}

void TestTipLines::wrapsAsOneLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("a sentence") << QStringLiteral(
        "Premere Successivo per leggere un altro suggerimento, quando si vuole.");
    QTest::newRow("words over many windows") << Words(3000);
    QTest::newRow("one long word") << QString(3000, QLatin1Char('x'));
    QTest::newRow("a long word among words")
        << QStringLiteral("Un indirizzo: %1 e poi altro testo ancora, per vedere.")
               .arg(QString(400, QLatin1Char('w')));
    // Qt cuts a layout's text into items of at most 4096 characters and may
    // break a line between them, so no row here is that long in one run.
    QTest::newRow("runs of blanks")
        << QStringLiteral("uno%1due   tre%2quattro")
               .arg(QString(300, QLatin1Char(' ')), QString(3000, QLatin1Char(' ')));
    QTest::newRow("only blanks") << QString(2000, QLatin1Char(' '));
    // Blanks that hang past the line's end, then a word just inside the
    // window that lays the line out.
    QTest::newRow("blanks before a word")
        << QStringLiteral("parola%1altra parola ancora").arg(QString(80, QLatin1Char(' ')));
    QTest::newRow("tabs and non-breaking spaces")
        << QStringLiteral("a\tb\t\tc parola\u00A0legata\u00A0alla\u00A0prossima %1")
               .arg(Words(400));
    QTest::newRow("accents, combining marks, emoji")
        << QStringLiteral("Perché e\u0301 così? \U0001F4A1 idea \U0001F600\U0001F600 %1")
               .arg(Words(300));
    // Windows of the text end between the halves of a pair as often as not.
    QTest::newRow("emoji only") << QStringLiteral("\U0001F600").repeated(1500);
    QTest::newRow("emoji, one unit off")
        << QLatin1Char('a') + QStringLiteral("\U0001F4A1\U0001F600 ").repeated(500);
    // Runs of characters without width too short to be cut: a letter under
    // fifteen accents, flags of a region (a black flag and its tags, a
    // dozen code units), zero-width spaces between words.
    QTest::newRow("short runs without width")
        << Repeated(QStringLiteral("parola a%1 ").arg(QString(14, QChar(0x0301))), 20)
            + Repeated(QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063"
                                      "\U000E0074\U000E007F "),
                       30)
            + Repeated(QStringLiteral("parola\u200B\u200B\u200Baltra "), 30);
    QTest::newRow("right to left")
        << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ").repeated(40);
    QTest::newRow("paragraphs") << QStringLiteral(
        "Il file dei suggerimenti non c'è.\r\nVa messo accanto al "
        "programma, con il nome verza.clv.\r\n\r\nFine.");
    QTest::newRow("empty paragraphs") << QStringLiteral("\r\n\r\nuno\r\rdue\n");
    QTest::newRow("paragraph separators")
        << Words(205) + QChar(0x2029) + Words(310) + QChar(0x2029) + QChar(0x2029) + Words(9);
}

void TestTipLines::wrapsAsOneLayout()
{
    QFETCH(QString, text);
    const TipLines lines = LinesOf(text);
    const std::vector<qsizetype> expected = OneLayoutLineStarts(text, QFont(), kWidth);
    const std::vector<qsizetype> starts = LineStartsFromTop(lines);
    QCOMPARE(starts, expected);

    // Each line runs up to the next one, or to its paragraph's end.
    for (size_t i = 0; i < starts.size(); ++i) {
        const TipLines::Line line = lines.lineAt(starts[i]);
        const TipLines::Paragraph &p = lines.paragraphs()[size_t(lines.paragraphOf(line.start))];
        QCOMPARE(line.start + line.length,
                 i + 1 < starts.size() ? qMin(starts[i + 1], p.end) : text.size());
    }

    // Backwards from the end, the same lines.
    const std::vector<qsizetype> before
        = lines.linesBefore(text.size() + 1, int(expected.size()) + 5);
    QCOMPARE(before, expected);

    // Any offset is in the line that one layout puts it in.
    for (qsizetype offset = 0; offset <= text.size(); offset += 37) {
        const auto after = std::upper_bound(expected.begin(), expected.end(), offset);
        QCOMPARE(lines.lineStartAtOrBefore(offset), *(after - 1));
    }
}

void TestTipLines::wrapsAsOneLayoutAtEveryWidth_data()
{
    // A line is laid out from a window of the text that may cut a word. In
    // Arabic the letter before the cut then takes another form, which can
    // be wider than the joined one, so the line breaks a few characters
    // before the cut where the whole paragraph would not: a line that ends
    // so near its window's cut is laid out again from a longer window.
    // Vowel marks make the lines long next to the window, and each width
    // puts the cut somewhere else.
    QTest::addColumn<QString>("text");
    // Words of letters with up to five vowel marks each, drawn as a search
    // for such a line drew them: at a width of 162 one of its lines ends a
    // character before its first window's cut.
    const char16_t letters[] = u"\u0645\u0631\u062D\u0628\u0627\u0644\u0639\u0647\u0630\u0646"
                               u"\u0635\u064A\u062A\u062C\u0634\u0643\u0632\u0633\u0641\u0642";
    const char16_t marks[] = u"\u064E\u064F\u0650\u0651\u0652\u064B\u064C";
    unsigned seed = 1;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const unsigned density = 3 + next(4);
    QString sArabic;
    while (sArabic.size() < 1500) {
        for (unsigned k = 0, length = 2 + next(7); k < length; ++k) {
            sArabic += QChar(letters[next(20)]);
            for (unsigned m = 0; m < density; ++m)
                if (next(2))
                    sArabic += QChar(marks[next(7)]);
        }
        sArabic += QLatin1Char(' ');
    }
    QTest::newRow("Arabic with vowel marks") << sArabic;
    QTest::newRow("narrow letters") << QStringLiteral("il lilli, l'ilio; ill\u00EC ").repeated(60);
}

void TestTipLines::wrapsAsOneLayoutAtEveryWidth()
{
    QFETCH(QString, text);
    for (int width = 100; width <= 320; ++width) {
        const TipLines lines = LinesOf(text, width);
        QVERIFY2(LineStartsFromTop(lines) == OneLayoutLineStarts(text, QFont(), width),
                 qPrintable(QStringLiteral("width %1").arg(width)));
    }
}

void TestTipLines::farIntoAParagraphTheLinesMeet()
{
    // Far into a long paragraph, lines are laid out from shortly before the
    // point asked about; they must be lines that going from the top reaches.
    const QString sText = Words(200000);
    const TipLines lines = LinesOf(sText);
    const std::vector<qsizetype> fromTop = LineStartsFromTop(lines);
    const std::set<qsizetype> all(fromTop.begin(), fromTop.end());
    for (int step = 1; step < 10; ++step) {
        const qsizetype offset = sText.size() / 10 * step;
        const qsizetype start = lines.lineStartAtOrBefore(offset);
        QVERIFY2(all.count(start), qPrintable(QString::number(start)));
        QVERIFY(start <= offset && lines.nextLineStart(start) > offset);
        const std::vector<qsizetype> before = lines.linesBefore(start, 8);
        QCOMPARE(before.size(), size_t(8));
        const auto at = std::lower_bound(fromTop.begin(), fromTop.end(), start);
        QCOMPARE(before, std::vector<qsizetype>(at - 8, at));
    }
    const std::vector<qsizetype> last = lines.linesBefore(sText.size() + 1, 3);
    QCOMPARE(last, std::vector<qsizetype>(fromTop.end() - 3, fromTop.end()));
}

void TestTipLines::fitsIn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::newRow("empty") << QString() << kWidth;
    QTest::newRow("a word") << QStringLiteral("Breve.") << kWidth;
    QTest::newRow("words") << Words(600) << kWidth;
    QTest::newRow("words, narrow") << Words(600) << qreal(80);
    QTest::newRow("paragraphs") << QStringLiteral("uno\r\ndue\r\n\r\ntre") << kWidth;
    QTest::newRow("a word longer than the line") << QString(500, QLatin1Char('m')) << kWidth;
}

void TestTipLines::fitsIn()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    const TipLines lines = LinesOf(text, width);
    const int count = int(OneLayoutLineStarts(text, QFont(), width).size());
    QVERIFY(lines.fitsIn(count));
    QVERIFY(lines.fitsIn(count + 1));
    QVERIFY(!lines.fitsIn(count - 1));
}

void TestTipLines::runsWithoutWidthAreCut_data()
{
    QTest::addColumn<QString>("text");
    // Long enough that lines far into them are laid out from shortly before.
    const int n = 33000;
    QTest::newRow("a letter under accents") << QLatin1Char('a') + QString(n, QChar(0x0301));
    QTest::newRow("zero-width joiners") << QString(n, QChar(0x200D));
    QTest::newRow("zero-width spaces") << QString(n, QChar(0x200B));
    QTest::newRow("zero-width spaces and accents")
        << QStringLiteral("\u200B\u0301").repeated(n / 2);
    QTest::newRow("controls") << QString(n, QChar(0x0001));
    QTest::newRow("Hangul fillers") << QString(n, QChar(0x3164));
    // Characters without width beyond the first plane, one code unit off the
    // cuts' multiples: a cut must never fall between the two halves.
    QTest::newRow("tags, off by one")
        << QLatin1Char('a') + QStringLiteral("\U000E0061").repeated(n / 2);
    QTest::newRow("tags") << QStringLiteral("aa") + QStringLiteral("\U000E0061").repeated(n / 2);
    QTest::newRow("among words") << Words(300) + QString(n, QChar(0x200B)) + Words(300)
            + QLatin1Char('e') + QString(n, QChar(0x0300)) + Words(300);
}

void TestTipLines::runsWithoutWidthAreCut()
{
    QFETCH(QString, text);
    const TipLines lines = LinesOf(text);
    const auto isNoWidth = [&text](qsizetype i) {
        const ushort c = text.at(i).unicode();
        return c == 0x0300 || c == 0x0301 || c == 0x200B || c == 0x200D || c == 0x0001
            || c == 0x3164 || QChar::isSurrogate(c);
    };
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; start >= 0;) {
        const TipLines::Line line = lines.lineAt(start);
        starts.push_back(start);
        QVERIFY(line.length > 0);
        start = lines.nextLineStart(line);
        QCOMPARE(line.start + line.length, start >= 0 ? start : text.size());
        // A line starts on a character, never on the second half of one.
        QVERIFY2(!text.at(line.start).isLowSurrogate(), qPrintable(QString::number(line.start)));
        // No line holds more than 30 characters without width in a row,
        // which for accents is the stream-safe text format's bound.
        qsizetype run = 0;
        for (qsizetype at = line.start; at < line.start + line.length; ++at) {
            run = isNoWidth(at) ? run + (text.at(at).isLowSurrogate() ? 0 : 1) : 0;
            QVERIFY2(run <= 30, qPrintable(QString::number(at)));
        }
    }

    // The cuts lie where the text puts them: from wherever lines are laid
    // out, they come to the same lines. Near the end, lines are laid out
    // from shortly before the point asked about.
    const std::set<qsizetype> all(starts.begin(), starts.end());
    std::vector<qsizetype> offsets;
    for (qsizetype offset = 7; offset < text.size(); offset += 997)
        offsets.push_back(offset);
    for (qsizetype offset = text.size(); offset > text.size() - 200; offset -= 7)
        offsets.push_back(offset);
    for (qsizetype offset : offsets) {
        const qsizetype start = lines.lineStartAtOrBefore(offset);
        QVERIFY2(all.count(start), qPrintable(QString::number(offset)));
        for (qsizetype before : lines.linesBefore(start, 5))
            QVERIFY2(all.count(before), qPrintable(QString::number(before)));
    }
}

// Directional embeddings, overrides and isolates hold on every line of a
// wrapped paragraph, and each line has the paragraph's direction and its
// alignment: the characters of each drawn line stand where one layout of the
// paragraph puts them, on the baseline it gives them, whichever fonts draw
// them (the suite runs this with the DejaVu fonts alone too).
void TestTipLines::directionsHoldAcrossLines_data()
{
    QTest::addColumn<QString>("text");

    const QString sLatin
        = QStringLiteral("Apri il file dei suggerimenti con il Blocco note e scrivi "
                         "un suggerimento per riga, poi salva. ");
    const QString sHebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "
                                           "\u05D8\u05D5\u05D1 \u05DE\u05D0\u05D5\u05D3 ");
    const QString sArabic
        = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643 "
                         "\u0641\u064A \u0627\u0644\u0628\u0631\u0646\u0627\u0645\u062C ");
    QTest::newRow("right-to-left override")
        << QChar(0x202E) + sLatin.repeated(3) + QChar(0x202C) + QStringLiteral("fine");
    QTest::newRow("left-to-right override in a right-to-left paragraph")
        << sHebrew + QChar(0x202D) + sHebrew.repeated(6) + QChar(0x202C) + sHebrew;
    QTest::newRow("right-to-left embedding of mixed text")
        << QChar(0x202B) + (sLatin + sHebrew + QStringLiteral("12, 34. ")).repeated(3);
    QTest::newRow("left-to-right embedding closed on a later line")
        << sHebrew + QChar(0x202A) + sLatin.repeated(2) + QChar(0x202C) + sHebrew.repeated(4);
    QTest::newRow("right-to-left isolate closed on a later line")
        << sLatin + QChar(0x2067) + sLatin.repeated(2) + QChar(0x2069) + sLatin;
    QTest::newRow("first-strong isolate of Arabic") << sLatin + QChar(0x2068)
            + QStringLiteral("(1) ") + sArabic.repeated(8) + QChar(0x2069) + sLatin;
    QTest::newRow("nested, closed one by one") << QChar(0x202E) + sLatin + QChar(0x2066) + sLatin
            + QChar(0x202B) + sLatin + QChar(0x202C) + sLatin + QChar(0x2069) + sLatin
            + QChar(0x202C) + sLatin;
    QTest::newRow("a closing without an opening changes nothing")
        << QStringLiteral("\u202C\u2069") + sLatin.repeated(2) + QChar(0x202E) + sLatin.repeated(2);
    QTest::newRow("Arabic, aligned to the right") << sArabic.repeated(6);
    QTest::newRow("right-to-left paragraph, a later line starts with a Latin word")
        << sHebrew + QStringLiteral("Suggerimento ").repeated(8) + sHebrew.repeated(3);
    // A character that the font may lack, whose font is higher, makes Qt's
    // item that holds it higher on every line the item reaches.
    QTest::newRow("a symbol from another font, lines before it")
        << sLatin.repeated(3) + QStringLiteral("\u2602 ") + sLatin;
    QString sDeep;
    for (int i = 0; i < 70; ++i)
        sDeep += QStringLiteral("a\u202Bb\u202A");
    QTest::newRow("deeper than embeddings go")
        << sDeep + sLatin.repeated(2) + QString(3, QChar(0x202C)) + sHebrew + sLatin.repeated(2);
}

void TestTipLines::directionsHoldAcrossLines()
{
    QFETCH(QString, text);
    const TipLines lines = LinesOf(text);
    const auto one = OneLayoutOf(text, QFont(), kWidth);
    const std::vector<qsizetype> starts = LineStartsFromTop(lines);
    QCOMPARE(qsizetype(starts.size()), qsizetype(one->lineCount()));
    QVERIFY2(starts.size() >= 3, "the paragraph does not wrap enough to tell");
    // Each line drawn alone, beside the same line of the one layout.
    const auto image = [](const QTextLine &line) {
        QImage picture(int(kWidth) + 40, int(line.height()) + 2, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        line.draw(&painter, QPointF(20, -line.position().y()));
        return picture;
    };
    for (size_t i = 0; i < starts.size(); ++i) {
        const TipLines::LineLayout drawn = lines.layoutOf(lines.lineAt(starts[i]));
        if (image(drawn.textLine()) != image(one->lineAt(int(i))))
            QFAIL(qPrintable(QStringLiteral("line %1 is drawn otherwise").arg(i)));
    }
}

// What a line far into a long paragraph opens again is what the paragraph
// before it left open, however many characters and controls lie between.
void TestTipLines::directionsFarIntoAParagraph_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix"); // of the last line

    const QString sWords = QStringLiteral("parole e ancora parole ");
    QTest::newRow("an override, then 200,000 characters")
        << QChar(0x202E) + sWords.repeated(9000) << QStringLiteral("\u202E");
    QTest::newRow("5,000 embeddings opened and closed, one left open")
        << QStringLiteral("\u202Ba\u202C").repeated(5000) + QChar(0x202A) + sWords.repeated(9000)
        << QStringLiteral("\u202A");
    // 125 levels deep, 2,875 past them; of the 2,990 closings, 2,875 match
    // those and 115 close levels, which leaves 10.
    QTest::newRow("3,000 embeddings, 2,990 closed")
        << QStringLiteral("x\u202Bx\u202Ax").repeated(1500)
            + QStringLiteral("x\u202Cx").repeated(2990) + sWords.repeated(9000)
        << QStringLiteral("\u202B\u202A").repeated(5);
    QTest::newRow("isolates closed, in a later paragraph") << QChar(0x2067) + sWords.repeated(4000)
            + QStringLiteral("\r\n\u2066") + sWords.repeated(4000) + QChar(0x2069)
            + sWords.repeated(4000) << QString();
}

void TestTipLines::directionsFarIntoAParagraph()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    const TipLines lines = LinesOf(text);
    const TipLines::LineLayout last
        = lines.layoutOf(lines.lineAt(lines.lineStartAtOrBefore(text.size() - 1)));
    QCOMPARE(last.layout->text().left(last.opened), prefix);
    // What opens again takes no room: not the height of a face that has it
    // either, where the font lacks it.
    QCOMPARE(last.textLine().height(), lines.lineHeight());
}

QTEST_MAIN(TestTipLines)
#include "tst_tiplines.moc"
