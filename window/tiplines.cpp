// SPDX-License-Identifier: MIT
#include "tiplines.h"

#include "platform/parallel.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// A line is laid out as the first line of a window of text that starts where
// it starts. The window holds a line and more; a first line that ends within
// this many characters of the window's end might have run on past it, and is
// laid out again from a longer window.
constexpr qsizetype kMargin = 32;
// A line longer than this is cut there, whatever the font makes of it.
constexpr qsizetype kMaxWindow = qsizetype(1) << 16;
// Lines before a point are found by laying out from the paragraph's start
// when that lies within this reach, so tips of this size lay out exactly as
// from their start wherever they are scrolled to.
constexpr qsizetype kExactReach = qsizetype(1) << 15;
// Farther into a paragraph, lines are laid out from this far before the
// point. Greedy lines from two starting points meet within a few lines in
// any text with spaces, so what shows is what scrolling from the top shows.
constexpr qsizetype kLead = 2048;
// Lines are found in stretches of at most this many characters laid out at
// once: Qt cuts a layout's text into items of at most 4096 and may break a
// line between them, which one layout of the whole paragraph would not.
constexpr qsizetype kChunk = 4000;
// A tip's paragraphs are looked for in pieces of at least this many
// characters, each on a thread of its own.
constexpr qsizetype kScanPiece = qsizetype(1) << 20;
// Trailing blanks take no room on a line, so at most this many of them are
// drawn (selected, they show as highlight up to the edge).
constexpr qsizetype kDrawnBlanks = 512;

bool IsParagraphEnd(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\x2029';
}

// Where the next CR, LF or U+2029 at or after `from` is, or `size`. Tips
// hold none, so this usually reads all of a tip that may be megabytes
// long: where SSE2 serves, 32 characters at a time are let through when
// none of them is U+2029 or a control from U+0008 to U+000F; a block that
// holds one is read a character at a time.
qsizetype NextParagraphEnd(const char16_t *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i low = _mm_set1_epi16(0x0007);
    const __m128i controls = _mm_set1_epi16(0x000F);
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    const auto ends = [&](qsizetype at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        return _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(units, low), controls),
                            _mm_cmpeq_epi16(units, ps));
    };
    while (size - i >= 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(ends(i), ends(i + 8)),
                                         _mm_or_si128(ends(i + 16), ends(i + 24)));
        if (_mm_movemask_epi8(any) == 0) {
            i += 32;
            continue;
        }
        for (const qsizetype block = i + 32; i < block; ++i)
            if (IsParagraphEnd(data[i]))
                return i;
    }
#endif
    for (; i < size; ++i)
        if (IsParagraphEnd(data[i]))
            return i;
    return size;
}

// Whether the character that the code unit at i belongs to takes no width
// of its own: a combining mark (a non-starter, or one that does not space),
// a format character such as the zero-width space and joiner, a control,
// or another character that Unicode says to draw as nothing.
bool TakesNoWidth(const QString &sText, qsizetype i)
{
    char32_t c = sText.at(i).unicode();
    if (c >= 0x20 && c < 0x7F)
        return false;
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(sText.at(i - 1).unicode()))
        c = QChar::surrogateToUcs4(sText.at(i - 1), sText.at(i));
    else if (QChar::isHighSurrogate(c) && i + 1 < sText.size()
             && QChar::isLowSurrogate(sText.at(i + 1).unicode()))
        c = QChar::surrogateToUcs4(sText.at(i), sText.at(i + 1));
    if (c == u'\t')
        return false;
    // Default-ignorable letters and unassigned code points, which are drawn
    // as nothing too: the Hangul fillers, and the reserved U+FFF0..U+FFF8
    // and U+E0000..U+E0FFF.
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8)
        || (c >= 0xE0000 && c <= 0xE0FFF))
        return true;
    if (QChar::combiningClass(c) != 0)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
        return true;
    default:
        return false;
    }
}

QTextOption LineOption(bool bRightToLeft)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(bRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

} // namespace

qsizetype TipLines::offCharacter(const QString &sText, qsizetype i)
{
    if (i > 0 && i < sText.size() && QChar::isLowSurrogate(sText.at(i).unicode())
        && QChar::isHighSurrogate(sText.at(i - 1).unicode()))
        ++i;
    return i;
}

TipLines::TipLines()
{
    setText(QString());
}

TipLines::~TipLines() = default;

void TipLines::setText(const QString &sText)
{
    m_text = sText;
    m_paragraphs.clear();
    const char16_t *data = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype size = m_text.size();
    // The terminators, found in pieces on as many cores as there are: a tip
    // of megabytes is read at the speed of memory, not of one core.
    const int pieces = int(std::clamp<qsizetype>(size / kScanPiece, 1, 16));
    std::vector<std::vector<qsizetype>> ends(static_cast<size_t>(pieces));
    const auto scan = [&](int k) {
        const qsizetype to = k + 1 == pieces ? size : size / pieces * (k + 1);
        for (qsizetype end = NextParagraphEnd(data, size / pieces * k, to); end < to;
             end = NextParagraphEnd(data, end + 1, to))
            ends[size_t(k)].push_back(end);
    };
    if (pieces == 1)
        scan(0);
    else
        platform::RunPieces(pieces, scan);
    qsizetype start = 0;
    for (const std::vector<qsizetype> &piece : ends) {
        for (qsizetype end : piece) {
            if (end < start)
                continue; // the LF of a CR LF
            m_paragraphs.push_back({start, end});
            if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
                ++end;
            start = end + 1;
        }
    }
    m_paragraphs.push_back({start, size});
    m_direction.assign(m_paragraphs.size(), -1);
}

qsizetype TipLines::paragraphOf(qsizetype iOffset) const
{
    const auto after = std::upper_bound(
        m_paragraphs.begin(), m_paragraphs.end(), iOffset,
        [](qsizetype offset, const Paragraph &paragraph) { return offset < paragraph.start; });
    return qMax<qsizetype>(0, (after - m_paragraphs.begin()) - 1);
}

bool TipLines::RightToLeft(qsizetype iParagraph) const
{
    signed char &direction = m_direction[size_t(iParagraph)];
    if (direction < 0) {
        // A paragraph's direction is its first strong character's, looked
        // for near its start only: a run of megabytes without one (zero-width
        // characters, digits) then costs nothing, and lays out left to right.
        const Paragraph &p = m_paragraphs[size_t(iParagraph)];
        const qsizetype length = offCharacter(m_text, qMin(p.end, p.start + kExactReach)) - p.start;
        direction = QStringView(m_text).mid(p.start, length).isRightToLeft() ? 1 : 0;
    }
    return direction == 1;
}

void TipLines::setFont(const QFont &font, QPaintDevice *device)
{
    m_font = font;
    m_device = device;
    const QFontMetricsF metrics(m_font, m_device);
    m_averageCharWidth = qMax(1.0, metrics.averageCharWidth());
    m_spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    QTextLayout layout(QStringLiteral("x"), m_font, m_device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    m_lineHeight = qMax(1.0, line.height());
}

qsizetype TipLines::WindowEnd(qsizetype iStart, qsizetype iWant, bool &bCut) const
{
    const Paragraph &p = m_paragraphs[size_t(paragraphOf(iStart))];
    const qsizetype end = qMin(p.end, iStart + iWant);
    bCut = false;
    // The cuts lie at fixed offsets of the text, so that lines laid out from
    // anywhere before a run meet there: at each multiple of kNoWidthCut that
    // has that many characters without width before it and one at it. A
    // shorter run (a letter's accents, an emoji's tags) is never cut, and no
    // piece of a longer one holds more than 2 * kNoWidthCut - 1.
    for (qsizetype g = (iStart / kNoWidthCut + 1) * kNoWidthCut; g < end; g += kNoWidthCut) {
        if (IsCut(g, p.start)) {
            const qsizetype cut = offCharacter(m_text, g);
            bCut = cut < p.end;
            return cut;
        }
    }
    // A window may end between the halves of a pair: a line that ends so
    // near its end is laid out again from a longer one, and a stretch's
    // lines that end there are not kept.
    return end;
}

bool TipLines::IsCut(qsizetype g, qsizetype iParagraphStart) const
{
    if (g - kNoWidthCut < iParagraphStart || g >= m_text.size() || !TakesNoWidth(m_text, g))
        return false;
    for (qsizetype i = g - 1; i >= g - kNoWidthCut; --i)
        if (!TakesNoWidth(m_text, i))
            return false;
    return true;
}

qsizetype TipLines::LineLength(qsizetype iStart, qsizetype iParagraph) const
{
    const Paragraph &p = m_paragraphs[size_t(iParagraph)];
    if (iStart >= p.end)
        return 0;
    const QTextOption option = LineOption(RightToLeft(iParagraph));
    qsizetype window = qMax<qsizetype>(64, qsizetype(2 * m_width / m_averageCharWidth) + kMargin);
    for (;;) {
        bool bCut = false;
        const qsizetype end = WindowEnd(iStart, window, bCut);
        QTextLayout layout(m_text.mid(iStart, end - iStart), m_font, m_device);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(m_width);
        layout.endLayout();
        // Every line holds at least one character, as a wrapped layout's does.
        const qsizetype length = qMax<qsizetype>(1, line.textLength());
        // A cut in a run without width ends the line as the paragraph's end
        // would.
        if (end == p.end || bCut || iStart + length < end - kMargin)
            return length;

        // The line ran into the window's end. When what it ran into is a
        // run of spaces wider than the line, they all hang at its end.
        qsizetype visible = iStart + length;
        while (visible > iStart && m_text.at(visible - 1) == QLatin1Char(' '))
            --visible;
        qsizetype spaces = visible;
        while (spaces < end && m_text.at(spaces) == QLatin1Char(' '))
            ++spaces;
        if (spaces == end && visible < end && (end - visible) * m_spaceWidth > m_width) {
            qsizetype blanks = end;
            while (blanks < p.end && m_text.at(blanks) == QLatin1Char(' '))
                ++blanks;
            return blanks - iStart;
        }
        if (window >= kMaxWindow)
            return length;
        window *= 2;
    }
}

qsizetype TipLines::NextLineStart(qsizetype iStart, qsizetype iLength, qsizetype &iParagraph) const
{
    if (iStart + iLength < m_paragraphs[size_t(iParagraph)].end)
        return iStart + iLength;
    // Past the paragraph's last line: the next paragraph's first, or none.
    if (size_t(iParagraph) + 1 >= m_paragraphs.size())
        return -1;
    return m_paragraphs[size_t(++iParagraph)].start;
}

TipLines::Line TipLines::lineAt(qsizetype iStart) const
{
    const qsizetype paragraph = paragraphOf(iStart);
    const qsizetype length = LineLength(iStart, paragraph);
    return {iStart, qMin(length, m_paragraphs[size_t(paragraph)].end - iStart)};
}

qsizetype TipLines::nextLineStart(qsizetype iStart) const
{
    qsizetype paragraph = paragraphOf(iStart);
    return NextLineStart(iStart, LineLength(iStart, paragraph), paragraph);
}

qsizetype TipLines::nextLineStart(const Line &line) const
{
    qsizetype paragraph = paragraphOf(line.start);
    return NextLineStart(line.start, line.length, paragraph);
}

std::vector<qsizetype> TipLines::LineStartsBetween(qsizetype iFrom, qsizetype iTo) const
{
    // Every line that starts in [iFrom, iTo], laid out from iFrom, which is a
    // line's start. The lines of a stretch of text come from one layout of
    // it, a few thousand characters at a time, not from a layout for each:
    // what one layout of the paragraph gives, at a fraction of the cost.
    std::vector<qsizetype> starts;
    qsizetype paragraph = paragraphOf(iFrom);
    for (qsizetype start = iFrom; start >= 0 && start <= iTo;) {
        const Paragraph &p = m_paragraphs[size_t(paragraph)];
        if (start >= p.end) {
            starts.push_back(start);
            start = NextLineStart(start, 0, paragraph);
            continue;
        }
        bool bCut = false;
        const qsizetype end = WindowEnd(start, qMin(kChunk, iTo - start + 4 * kMargin), bCut);
        QTextLayout layout(m_text.mid(start, end - start), m_font, m_device);
        layout.setTextOption(LineOption(RightToLeft(paragraph)));
        layout.setCacheEnabled(false);
        layout.beginLayout();
        std::vector<qsizetype> chunk;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(m_width);
            chunk.push_back(start + line.textStart());
        }
        layout.endLayout();
        // A line that ends near the stretch's end might have run on past it;
        // at the paragraph's end or at a cut, none can.
        const bool bWhole = end == p.end || bCut;
        chunk.push_back(end);
        size_t usable = 0;
        while (usable + 1 < chunk.size() && (bWhole || chunk[usable + 1] < end - kMargin)
               && chunk[usable] <= iTo)
            starts.push_back(chunk[usable++]);
        if (usable == 0) {
            // Not one whole line in the stretch: this one alone, as lineAt
            // lays it out.
            starts.push_back(start);
            start = NextLineStart(start, LineLength(start, paragraph), paragraph);
        } else if (usable + 1 == chunk.size()) {
            start = NextLineStart(chunk[usable - 1], end - chunk[usable - 1], paragraph);
        } else {
            start = chunk[usable];
        }
    }
    return starts;
}

qsizetype TipLines::LayoutFrom(qsizetype iTo, qsizetype iParagraph, bool &bExact) const
{
    const Paragraph &p = m_paragraphs[size_t(iParagraph)];
    bExact = true;
    if (iTo - p.start <= kExactReach)
        return p.start;
    // A cut in a run without width starts a line wherever lines were laid
    // out from: the last one before iTo, near enough, will do exactly.
    const qsizetype from = iTo - kLead;
    for (qsizetype g = (iTo - 1) / kNoWidthCut * kNoWidthCut; g > from; g -= kNoWidthCut) {
        if (IsCut(g, p.start) && offCharacter(m_text, g) < iTo)
            return offCharacter(m_text, g);
    }
    bExact = false;
    return offCharacter(m_text, from);
}

qsizetype TipLines::lineStartAtOrBefore(qsizetype iOffset) const
{
    bool bExact = false;
    const qsizetype from = LayoutFrom(iOffset, paragraphOf(iOffset), bExact);
    const std::vector<qsizetype> starts = LineStartsBetween(from, iOffset);
    return starts.empty() ? from : starts.back();
}

std::vector<qsizetype> TipLines::linesBefore(qsizetype iOffset, int iLines) const
{
    std::vector<qsizetype> result;
    const qsizetype wanted = qMax(1, iLines);
    qsizetype paragraph = paragraphOf(qMin(iOffset, m_text.size()));
    qsizetype to = qMin(iOffset, m_paragraphs[size_t(paragraph)].end);
    for (;;) {
        const Paragraph &p = m_paragraphs[size_t(paragraph)];
        bool bExact = false;
        const qsizetype from = LayoutFrom(to, paragraph, bExact);
        std::vector<qsizetype> starts = LineStartsBetween(from, to);
        while (!starts.empty() && (starts.back() >= iOffset || starts.back() > p.end))
            starts.pop_back();
        result.insert(result.begin(), starts.begin(), starts.end());
        if (qsizetype(result.size()) >= wanted || !bExact)
            break;
        if (from > p.start) {
            // From a cut: the lines before it are laid out from farther back.
            to = from;
            continue;
        }
        if (paragraph == 0)
            break;
        --paragraph;
        to = m_paragraphs[size_t(paragraph)].end;
    }
    if (qsizetype(result.size()) > wanted)
        result.erase(result.begin(), result.end() - wanted);
    return result;
}

bool TipLines::fitsIn(int iLines) const
{
    qsizetype paragraph = 0;
    qsizetype count = 0;
    for (qsizetype start = 0; start >= 0; ++count) {
        if (count >= iLines)
            return false;
        start = NextLineStart(start, LineLength(start, paragraph), paragraph);
    }
    return true;
}

std::unique_ptr<QTextLayout> TipLines::layoutOf(const Line &line) const
{
    qsizetype visible = line.start + line.length;
    while (visible > line.start && m_text.at(visible - 1) == QLatin1Char(' '))
        --visible;
    const qsizetype drawn = qMin(line.start + line.length, visible + kDrawnBlanks) - line.start;
    auto layout = std::make_unique<QTextLayout>(m_text.mid(line.start, drawn), m_font, m_device);
    QTextOption option = LineOption(RightToLeft(paragraphOf(line.start)));
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(m_width);
    textLine.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}
