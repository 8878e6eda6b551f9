// SPDX-License-Identifier: MIT
#include "tiplines.h"

#include "platform/parallel.h"
#include "tips/linescan.h"

#include <QFontMetricsF>
#include <QRawFont>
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
// Qt cuts a layout's runs of one direction and script into items of at most
// this many characters.
constexpr qsizetype kItemReach = 4096;
// Whether the text holds a character that the font lacks is known for
// stretches of this many characters.
constexpr qsizetype kFontBlock = 4096;
// Trailing blanks take no room on a line, so at most this many of them are
// drawn (selected, they show as highlight up to the edge).
constexpr qsizetype kDrawnBlanks = 512;

bool IsParagraphEnd(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\x2029';
}

// The explicit directional formatting characters: embeddings, overrides and
// their end (U+202A..U+202E), isolates and theirs (U+2066..U+2069).
bool IsDirectionalControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Where the next paragraph end (CR, LF or U+2029) or directional control at
// or after `from` is, or `size`. Tips hold few, so this usually reads all of
// a tip that may be megabytes long: where SSE2 serves, 32 characters at a
// time are let through when none of them is a control from U+0008 to
// U+000F, nor in U+2028..U+202F or U+2060..U+206F; a block that holds one is
// read a character at a time.
qsizetype NextMark(const char16_t *data, qsizetype from, qsizetype size)
{
    const auto isMark = [](char16_t c) { return IsParagraphEnd(c) || IsDirectionalControl(c); };
    qsizetype i = from;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i low3 = _mm_set1_epi16(0x0007);
    const __m128i low4 = _mm_set1_epi16(0x000F);
    const __m128i controls = low4;
    const __m128i separators = _mm_set1_epi16(0x202F);
    const __m128i isolates = _mm_set1_epi16(0x206F);
    const auto marks = [&](qsizetype at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const __m128i by8 = _mm_or_si128(units, low3);
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(by8, controls), _mm_cmpeq_epi16(by8, separators)),
            _mm_cmpeq_epi16(_mm_or_si128(units, low4), isolates));
    };
    while (size - i >= 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(marks(i), marks(i + 8)),
                                         _mm_or_si128(marks(i + 16), marks(i + 24)));
        if (_mm_movemask_epi8(any) == 0) {
            i += 32;
            continue;
        }
        for (const qsizetype block = i + 32; i < block; ++i)
            if (isMark(data[i]))
                return i;
    }
#endif
    for (; i < size; ++i)
        if (isMark(data[i]))
            return i;
    return size;
}

// The bidirectional algorithm's deepest embedding level.
constexpr int kMaxDepth = 125;
// The directional state is kept before every this many controls.
constexpr qsizetype kCheckpointEvery = 1024;
// ... and at least every this many characters.
constexpr qsizetype kCheckpointReach = qsizetype(1) << 16;
// A first-strong isolate takes its direction from the first strong
// character within this reach, as the paragraph does.
constexpr qsizetype kIsolateReach = qsizetype(1) << 12;

constexpr char16_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

bool IsIsolateOpener(char16_t c)
{
    return c == kLri || c == kRli || c == kFsi;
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

// A paragraph's lines start at the edge its direction reads from, as a
// label aligns them: a right-to-left paragraph's at the right edge.
QTextOption LineOption(bool bRightToLeft)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(bRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(bRightToLeft ? Qt::AlignRight : Qt::AlignLeft);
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
    std::vector<char> controls(static_cast<size_t>(pieces), 0);
    const auto scan = [&](int k) {
        const qsizetype to = k + 1 == pieces ? size : size / pieces * (k + 1);
        for (qsizetype at = NextMark(data, size / pieces * k, to); at < to;
             at = NextMark(data, at + 1, to)) {
            if (IsParagraphEnd(data[at]))
                ends[size_t(k)].push_back(at);
            else
                controls[size_t(k)] = 1;
        }
    };
    if (pieces == 1)
        scan(0);
    else
        platform::RunPieces(pieces, scan);
    const auto unitAt = [data](qsizetype i) { return data[i]; };
    qsizetype start = 0;
    for (const std::vector<qsizetype> &piece : ends) {
        for (qsizetype end : piece) {
            // CR LF, CR and LF as the tips file's lines end, and U+2029.
            if (data[end] != u'\x2029' && !tips::linescan::EndsLine(unitAt, end))
                continue;
            m_paragraphs.push_back({start, end});
            if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
                ++end;
            start = end + 1;
        }
    }
    m_paragraphs.push_back({start, size});
    m_direction.assign(m_paragraphs.size(), -1);
    m_hasControls = std::any_of(controls.begin(), controls.end(), [](char b) { return b != 0; });
    m_checkpoints.clear();
    m_otherFonts.assign(size_t(size / kFontBlock + 1), -1);
    m_context.reset();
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
    m_rawFont = QRawFont::fromFont(m_font);
    m_otherFonts.assign(size_t(m_text.size() / kFontBlock + 1), -1);
    m_context.reset();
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

TipLines::DirectionalState TipLines::ParagraphState(qsizetype iParagraph) const
{
    DirectionalState state;
    state.stack.push_back({static_cast<unsigned char>(RightToLeft(iParagraph) ? 1 : 0), 0});
    return state;
}

bool TipLines::FirstStrongIsRightToLeft(qsizetype iFrom, qsizetype iEnd) const
{
    // As the paragraph's own direction, but up to the isolate's end, and
    // passing over the isolates within it.
    const qsizetype end = qMin(iEnd, iFrom + kIsolateReach);
    int depth = 0;
    for (qsizetype i = iFrom; i < end; ++i) {
        char32_t c = m_text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < end
            && QChar::isLowSurrogate(m_text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1));
            ++i;
        }
        if (c == kLri || c == kRli || c == kFsi) {
            ++depth;
        } else if (c == kPdi) {
            if (depth == 0)
                return false;
            --depth;
        } else if (depth == 0) {
            const QChar::Direction direction = QChar::direction(c);
            if (direction == QChar::DirL)
                return false;
            if (direction == QChar::DirR || direction == QChar::DirAL)
                return true;
        }
    }
    return false;
}

void TipLines::Step(DirectionalState &state, qsizetype iAt, qsizetype iEnd) const
{
    // The explicit levels of Unicode's bidirectional algorithm, rules X2 to
    // X6a, as one layout of the paragraph applies them.
    const char16_t c = m_text.at(iAt).unicode();
    const unsigned top = state.stack.back().level;
    const bool bOverflow = state.overflowIsolates > 0 || state.overflowEmbeddings > 0;
    const auto levelFor
        = [top](bool bRightToLeft) { return bRightToLeft ? (top + 1) | 1u : (top + 2) & ~1u; };
    switch (c) {
    case kLre:
    case kRle:
    case kLro:
    case kRlo: {
        const unsigned level = levelFor(c == kRle || c == kRlo);
        if (level <= kMaxDepth && !bOverflow)
            state.stack.push_back({static_cast<unsigned char>(level), c});
        else if (state.overflowIsolates == 0)
            ++state.overflowEmbeddings;
        break;
    }
    case kLri:
    case kRli:
    case kFsi: {
        if (bOverflow) {
            ++state.overflowIsolates;
            break;
        }
        const bool bRightToLeft
            = c == kRli || (c == kFsi && FirstStrongIsRightToLeft(iAt + 1, iEnd));
        const unsigned level = levelFor(bRightToLeft);
        if (level > kMaxDepth) {
            ++state.overflowIsolates;
            break;
        }
        ++state.validIsolates;
        state.stack.push_back({static_cast<unsigned char>(level), bRightToLeft ? kRli : kLri});
        break;
    }
    case kPdi:
        if (state.overflowIsolates > 0) {
            --state.overflowIsolates;
        } else if (state.validIsolates > 0) {
            state.overflowEmbeddings = 0;
            while (!IsIsolateOpener(state.stack.back().opener))
                state.stack.pop_back();
            state.stack.pop_back();
            --state.validIsolates;
        }
        break;
    case kPdf:
        if (state.overflowIsolates > 0)
            break;
        if (state.overflowEmbeddings > 0)
            --state.overflowEmbeddings;
        else if (state.stack.size() >= 2 && !IsIsolateOpener(state.stack.back().opener))
            state.stack.pop_back();
        break;
    default:
        break;
    }
}

void TipLines::MakeCheckpoints() const
{
    // Once for the whole text: every paragraph's controls from its start,
    // the state kept at every multiple of kCheckpointReach and before every
    // kCheckpointEvery-th control.
    const char16_t *data = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype size = m_text.size();
    qsizetype paragraph = 0;
    DirectionalState state = ParagraphState(0);
    qsizetype nextReach = 0;
    qsizetype controls = 0;
    const auto keepUpTo = [&](qsizetype at) {
        for (; nextReach <= at && nextReach < size; nextReach += kCheckpointReach)
            m_checkpoints.push_back({nextReach, paragraph, state});
    };
    for (qsizetype at = NextMark(data, 0, size); at < size; at = NextMark(data, at + 1, size)) {
        keepUpTo(at);
        if (IsParagraphEnd(data[at])) {
            // The paragraph of the character after: for the CR of a CR LF,
            // still this one, whose terminator the LF ends.
            paragraph = paragraphOf(at + 1);
            state = ParagraphState(paragraph);
            continue;
        }
        if (++controls % kCheckpointEvery == 0 && m_checkpoints.back().at != at)
            m_checkpoints.push_back({at, paragraph, state});
        Step(state, at, m_paragraphs[size_t(paragraph)].end);
    }
    keepUpTo(size);
}

QString TipLines::DirectionalPrefix(qsizetype iOffset, qsizetype iLength) const
{
    const qsizetype paragraph = paragraphOf(iOffset);
    const Paragraph &p = m_paragraphs[size_t(paragraph)];
    if (!m_hasControls || iOffset <= p.start)
        return QString();
    if (m_checkpoints.empty())
        MakeCheckpoints();

    // From the last point kept before iOffset, or from the paragraph's start
    // when that lies after it: at most kCheckpointReach characters and
    // kCheckpointEvery controls to walk.
    const auto after = std::upper_bound(
        m_checkpoints.begin(), m_checkpoints.end(), iOffset,
        [](qsizetype offset, const Checkpoint &checkpoint) { return offset < checkpoint.at; });
    const Checkpoint &kept = *(after - 1);
    const bool bKept = kept.paragraph == paragraph;
    DirectionalState state = bKept ? kept.state : ParagraphState(paragraph);
    const char16_t *data = reinterpret_cast<const char16_t *>(m_text.constData());
    for (qsizetype at = NextMark(data, bKept ? kept.at : p.start, iOffset); at < iOffset;
         at = NextMark(data, at + 1, iOffset))
        Step(state, at, p.end);

    // The openings in force, then as many past the deepest level as the
    // line could close: from a level of 124 or more, where those lie, an
    // opening to the left always goes past it.
    QString sPrefix;
    for (size_t e = 1; e < state.stack.size(); ++e)
        sPrefix += QChar(state.stack[e].opener);
    sPrefix += QString(qMin(state.overflowEmbeddings, iLength), QChar(kLre));
    sPrefix += QString(qMin(state.overflowIsolates, iLength), QChar(kLri));
    return sPrefix;
}

bool TipLines::HoldsOtherFonts(qsizetype iFrom, qsizetype iTo) const
{
    for (qsizetype block = iFrom / kFontBlock; block * kFontBlock < iTo; ++block) {
        signed char &known = m_otherFonts[size_t(block)];
        if (known < 0) {
            known = 0;
            const qsizetype end = qMin(m_text.size(), (block + 1) * kFontBlock);
            for (qsizetype i = block * kFontBlock; i < end && known == 0; ++i) {
                char32_t c = m_text.at(i).unicode();
                if (c >= 0x20 && c < 0x7F)
                    continue;
                if (QChar::isHighSurrogate(c) && i + 1 < end
                    && QChar::isLowSurrogate(m_text.at(i + 1).unicode())) {
                    c = QChar::surrogateToUcs4(m_text.at(i), m_text.at(i + 1));
                    ++i;
                }
                if (!IsParagraphEnd(char16_t(c)) && !m_rawFont.supportsCharacter(c))
                    known = 1;
            }
        }
        if (known)
            return true;
    }
    return false;
}

TipLines::LineLayout TipLines::ContextLayoutOf(const Line &line) const
{
    // Qt gives each item of a layout (a run of one direction and script, at
    // most kItemReach characters) the height of the highest font that any
    // of its characters takes: a character that the font lacks, drawn with
    // another, makes every line that its item reaches that high, and a line
    // laid out alone misses what its items hold before and after it. Where
    // the text around the line holds such a character, the line is one of a
    // layout of the paragraph from its start to far enough past the line to
    // hold its items whole, its end rounded up so that the lines near it
    // share the layout. Farther into a paragraph, where its items start is
    // known only to a layout from its start, the line is laid out alone.
    const qsizetype paragraph = paragraphOf(line.start);
    const Paragraph &p = m_paragraphs[size_t(paragraph)];
    const qsizetype from = p.start;
    if (line.start - from > kItemReach)
        return {};
    const qsizetype reach = line.start + line.length - from + kItemReach;
    const qsizetype to = qMin(
        p.end, offCharacter(m_text, from + (reach + kItemReach - 1) / kItemReach * kItemReach));
    if (!HoldsOtherFonts(from, line.start) && !HoldsOtherFonts(line.start + line.length, to))
        return {};
    if (!m_context || m_contextFrom != from || m_contextTo != to) {
        const QString sPrefix = DirectionalPrefix(from, to - from);
        auto layout = std::make_shared<QTextLayout>(sPrefix + m_text.mid(from, to - from), m_font,
                                                    m_device);
        layout->setTextOption(LineOption(RightToLeft(paragraph)));
        layout->setFormats(PrefixFormats(int(sPrefix.size())));
        layout->setCacheEnabled(true);
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine textLine = layout->createLine(); textLine.isValid();
             textLine = layout->createLine()) {
            textLine.setLineWidth(m_width);
            textLine.setPosition(QPointF(0, y));
            y += textLine.height();
        }
        layout->endLayout();
        m_context = std::move(layout);
        m_contextFrom = from;
        m_contextTo = to;
        m_contextOpened = int(sPrefix.size());
    }
    // The line, where lines laid out from the window's start meet it.
    const int start = m_contextOpened + int(line.start - from);
    for (int k = 0; k < m_context->lineCount(); ++k) {
        const QTextLine textLine = m_context->lineAt(k);
        if (textLine.textStart() == start)
            return {m_context, k, start, m_contextOpened};
        if (textLine.textStart() > start)
            break;
    }
    return {};
}

QList<QTextLayout::FormatRange> TipLines::PrefixFormats(int iPrefix) const
{
    // The characters that open the paragraph's embeddings again take no
    // room; taken from another font, they would still give the line its
    // height. In a font too small for that, they do not.
    if (iPrefix == 0)
        return {};
    QTextCharFormat tiny;
    QFont font = m_font;
    font.setPixelSize(1);
    tiny.setFont(font);
    return {{0, iPrefix, tiny}};
}

TipLines::LineLayout TipLines::layoutOf(const Line &line) const
{
    qsizetype visible = line.start + line.length;
    while (visible > line.start && m_text.at(visible - 1) == QLatin1Char(' '))
        --visible;
    const qsizetype drawn = qMin(line.start + line.length, visible + kDrawnBlanks) - line.start;
    const qsizetype paragraph = paragraphOf(line.start);
    const qsizetype paragraphEnd = m_paragraphs[size_t(paragraph)].end;
    const QString sPrefix = DirectionalPrefix(line.start, drawn);
    // A line that wraps before its paragraph's end is laid out with some of
    // the text after it, at which it wraps again: its trailing blanks then
    // hang past its edge, as in one layout of the paragraph, rather than
    // take room from a line of the other direction.
    const qsizetype after
        = drawn == line.length ? qMin(kMargin, paragraphEnd - line.start - line.length) : 0;
    LineLayout result = ContextLayoutOf(line);
    if (result.layout)
        return result;
    result.prefix = result.opened = int(sPrefix.size());
    const auto layOut = [&](qsizetype iAfter) {
        result.layout = std::make_shared<QTextLayout>(
            sPrefix + m_text.mid(line.start, drawn + iAfter), m_font, m_device);
        QTextOption option = LineOption(RightToLeft(paragraph));
        if (iAfter == 0)
            option.setWrapMode(QTextOption::NoWrap);
        result.layout->setTextOption(option);
        result.layout->setFormats(PrefixFormats(result.prefix));
        result.layout->beginLayout();
        QTextLine textLine = result.layout->createLine();
        textLine.setLineWidth(m_width);
        textLine.setPosition(QPointF(0, 0));
        result.layout->endLayout();
        return textLine.textLength() == result.prefix + drawn;
    };
    if (after == 0 || !layOut(after))
        layOut(0);
    return result;
}
