// SPDX-License-Identifier: MIT
#include "tipview.h"

#include "tipaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// A line is laid out as the first line of a window of text that starts where
// it starts. The window holds a line and more; a first line that ends within
// this many characters of the window's cut might have run on past it, and is
// laid out again from a longer window.
constexpr qsizetype kMargin = 32;
// A line longer than this is cut there: it takes a run of zero-width
// characters, and bounds the cost of one line.
constexpr qsizetype kMaxWindow = qsizetype(1) << 16;
// Lines before a point are found by laying out from the paragraph's start
// when that lies within this reach, so tips of this size lay out exactly as
// from their start wherever they are scrolled to.
constexpr qsizetype kExactReach = qsizetype(1) << 15;
// Farther into a paragraph, lines are laid out from this far before the
// point. Greedy lines from two starting points meet within a few lines in
// any text with spaces, so what shows is what scrolling from the top shows.
constexpr qsizetype kLead = 2048;
// Trailing blanks take no room on a line, so at most this many of them are
// drawn (selected, they show as highlight up to the edge).
constexpr qsizetype kDrawnBlanks = 512;

bool IsParagraphEnd(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\x2029';
}

// Where the next CR, LF or U+2029 at or after `from` is, or `size`. Tips
// hold none, so this usually reads all of a tip that may be megabytes
// long: eight characters are tested at a time where SSE2 serves.
qsizetype NextParagraphEnd(const char16_t *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    for (; size - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i ends
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                           _mm_cmpeq_epi16(units, ps));
        if (const int mask = _mm_movemask_epi8(ends))
            return i + qCountTrailingZeroBits(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (IsParagraphEnd(data[i]))
            return i;
    return size;
}

// An offset moved forward off the second half of a surrogate pair.
qsizetype OffCharacter(const QString &sText, qsizetype i)
{
    if (i > 0 && i < sText.size() && QChar::isLowSurrogate(sText.at(i).unicode())
        && QChar::isHighSurrogate(sText.at(i - 1).unicode()))
        ++i;
    return i;
}

} // namespace

TipView::TipView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_copy(new QAction(QStringLiteral("&Copia"), this))
    , m_selectAll(new QAction(QStringLiteral("Seleziona &tutto"), this))
    , m_pageDown(new QAction(this))
    , m_pageUp(new QAction(this))
{
    InstallTipViewAccessibility();

    // A label never takes the focus, not even from a click: Enter then still
    // clicks the button that had it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);

    // The window's shortcuts for the tip: they answer whichever control has
    // the focus, and leave it there.
    const auto windowAction
        = [this](QAction *action, const QList<QKeySequence> &keys, auto handler) {
              action->setShortcuts(keys);
              action->setShortcutContext(Qt::WindowShortcut);
              connect(action, &QAction::triggered, this, handler);
              addAction(action);
          };
    windowAction(m_copy, QKeySequence::keyBindings(QKeySequence::Copy), [this] { copy(); });
    windowAction(m_selectAll, QKeySequence::keyBindings(QKeySequence::SelectAll),
                 [this] { selectAll(); });
    windowAction(m_pageDown, {QKeySequence(Qt::Key_PageDown)}, [this] { scrollPages(1); });
    windowAction(m_pageUp, {QKeySequence(Qt::Key_PageUp)}, [this] { scrollPages(-1); });

    setText(QString());
}

TipView::~TipView() = default;

void TipView::setText(const QString &sText)
{
    const bool bNameChanged = sText != m_text;
    m_text = sText;
    m_paragraphs.clear();
    const char16_t *data = reinterpret_cast<const char16_t *>(m_text.constData());
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    for (qsizetype end = NextParagraphEnd(data, 0, size); end < size;
         end = NextParagraphEnd(data, start, size)) {
        m_paragraphs.push_back({start, end});
        if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    m_paragraphs.push_back({start, size});
    m_direction.assign(m_paragraphs.size(), -1);

    m_anchor = m_cursor = 0;
    m_selecting = false;
    m_top = 0;
    m_copy->setEnabled(!m_text.isEmpty());
    // Until the view is shown its size is not yet its own: the range is
    // worked out then, once.
    m_rangeDirty = true;
    m_lastTop = 0;
    if (isVisible())
        UpdateScrollRange();
    SetTop(0);

    if (bNameChanged) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TipView::accessibleNameForText() const
{
    if (m_text.size() <= kAccessibleNameCap)
        return m_text;
    return m_text.left(OffCharacter(m_text, kAccessibleNameCap)) + QChar(0x2026);
}

QString TipView::selectedText() const
{
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void TipView::setSelection(qsizetype iStart, qsizetype iEnd)
{
    m_anchor = OffCharacter(m_text, qBound<qsizetype>(0, iStart, m_text.size()));
    m_cursor = OffCharacter(m_text, qBound<qsizetype>(0, iEnd, m_text.size()));
    SelectionChanged();
}

void TipView::selectAll()
{
    setSelection(0, m_text.size());
}

void TipView::copy()
{
    if (m_text.isEmpty())
        return;
    QApplication::clipboard()->setText(hasSelection() ? selectedText() : m_text);
}

void TipView::SelectionChanged()
{
    viewport()->update();
    QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
    event.setCursorPosition(int(m_cursor));
    QAccessible::updateAccessibility(&event);
}

qsizetype TipView::ParagraphOf(qsizetype iOffset) const
{
    const auto after = std::upper_bound(
        m_paragraphs.begin(), m_paragraphs.end(), iOffset,
        [](qsizetype offset, const Paragraph &paragraph) { return offset < paragraph.start; });
    return qMax<qsizetype>(0, (after - m_paragraphs.begin()) - 1);
}

bool TipView::RightToLeft(qsizetype iParagraph) const
{
    signed char &direction = m_direction[size_t(iParagraph)];
    if (direction < 0) {
        const Paragraph &p = m_paragraphs[size_t(iParagraph)];
        direction = QStringView(m_text).mid(p.start, p.end - p.start).isRightToLeft() ? 1 : 0;
    }
    return direction == 1;
}

namespace {

QTextOption LineOption(bool bRightToLeft)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(bRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

} // namespace

qsizetype TipView::LineLength(qsizetype iStart, qsizetype iParagraph, qreal width) const
{
    const Paragraph &p = m_paragraphs[size_t(iParagraph)];
    if (iStart >= p.end)
        return 0;
    const QTextOption option = LineOption(RightToLeft(iParagraph));
    const QFontMetricsF metrics(font(), viewport());
    qsizetype window = qMax<qsizetype>(
        64, qsizetype(2 * width / qMax(1.0, metrics.averageCharWidth())) + kMargin);
    for (;;) {
        const qsizetype end = OffCharacter(m_text, qMin(p.end, iStart + window));
        QTextLayout layout(m_text.mid(iStart, end - iStart), font(), viewport());
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        layout.endLayout();
        // Every line holds at least one character, as a wrapped layout's does.
        const qsizetype length = qMax<qsizetype>(1, line.textLength());
        if (end == p.end || iStart + length < end - kMargin)
            return length;

        // The line ran into the window's end. When what it ran into is a
        // run of spaces wider than the line, they all hang at its end.
        qsizetype visible = iStart + length;
        while (visible > iStart && m_text.at(visible - 1) == QLatin1Char(' '))
            --visible;
        qsizetype spaces = visible;
        while (spaces < end && m_text.at(spaces) == QLatin1Char(' '))
            ++spaces;
        if (spaces == end && visible < end
            && (end - visible) * metrics.horizontalAdvance(QLatin1Char(' ')) > width) {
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

qsizetype TipView::NextLineStart(qsizetype iStart, qsizetype iLength, qsizetype &iParagraph) const
{
    if (iStart + iLength < m_paragraphs[size_t(iParagraph)].end)
        return iStart + iLength;
    // Past the paragraph's last line: the next paragraph's first, or none.
    if (size_t(iParagraph) + 1 >= m_paragraphs.size())
        return -1;
    return m_paragraphs[size_t(++iParagraph)].start;
}

std::vector<qsizetype> TipView::LineStartsBetween(qsizetype iFrom, qsizetype iTo, qreal width) const
{
    // Every line that starts in [iFrom, iTo], laid out from iFrom, which is a
    // line's start.
    std::vector<qsizetype> starts;
    qsizetype paragraph = ParagraphOf(iFrom);
    for (qsizetype start = iFrom; start >= 0 && start <= iTo;) {
        starts.push_back(start);
        start = NextLineStart(start, LineLength(start, paragraph, width), paragraph);
    }
    return starts;
}

qsizetype TipView::LineStartAtOrBefore(qsizetype iOffset, qreal width) const
{
    const Paragraph &p = m_paragraphs[size_t(ParagraphOf(iOffset))];
    const qsizetype from
        = iOffset - p.start <= kExactReach ? p.start : OffCharacter(m_text, iOffset - kLead);
    const std::vector<qsizetype> starts = LineStartsBetween(from, iOffset, width);
    return starts.empty() ? from : starts.back();
}

std::vector<qsizetype> TipView::LinesBefore(qsizetype iOffset, qreal width, int iLines) const
{
    // The starts of up to iLines lines that come before the line starting
    // at iOffset, in order; iOffset past the text's end asks for the last
    // lines of all.
    std::vector<qsizetype> result;
    const qsizetype wanted = qMax(1, iLines);
    qsizetype paragraph = ParagraphOf(qMin(iOffset, m_text.size()));
    for (;;) {
        const Paragraph &p = m_paragraphs[size_t(paragraph)];
        const qsizetype to = qMin(iOffset, p.end);
        qsizetype from = p.start;
        if (to - p.start > kExactReach)
            from = OffCharacter(m_text, to - kLead);
        std::vector<qsizetype> starts = LineStartsBetween(from, to, width);
        while (!starts.empty() && (starts.back() >= iOffset || starts.back() > p.end))
            starts.pop_back();
        result.insert(result.begin(), starts.begin(), starts.end());
        if (qsizetype(result.size()) >= wanted || from > p.start || paragraph == 0)
            break;
        --paragraph;
    }
    if (qsizetype(result.size()) > wanted)
        result.erase(result.begin(), result.end() - wanted);
    return result;
}

std::unique_ptr<QTextLayout> TipView::LayoutOf(const Line &line, qsizetype iParagraph,
                                               qreal width) const
{
    qsizetype visible = line.start + line.length;
    while (visible > line.start && m_text.at(visible - 1) == QLatin1Char(' '))
        --visible;
    const qsizetype drawn = qMin(line.start + line.length, visible + kDrawnBlanks) - line.start;
    auto layout = std::make_unique<QTextLayout>(m_text.mid(line.start, drawn), font(), viewport());
    QTextOption option = LineOption(RightToLeft(iParagraph));
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(width);
    textLine.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

int TipView::LinesPerPage() const
{
    return qMax(1, int(viewport()->height() / LineHeight()));
}

qreal TipView::LineHeight() const
{
    QTextLayout layout(QStringLiteral("x"), font(), viewport());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qMax(1.0, line.height());
}

const std::vector<TipView::ShownLine> &TipView::Shown()
{
    if (m_shownValid)
        return m_shown;
    m_shown.clear();
    const qreal width = viewport()->width();
    const qreal height = viewport()->height();
    const qreal lineHeight = LineHeight();
    qsizetype paragraph = ParagraphOf(m_top);
    qreal y = 0;
    for (qsizetype start = m_top; start >= 0 && (y < height || m_shown.empty());) {
        const qsizetype length = LineLength(start, paragraph, width);
        const Line line{start, qMin(length, m_paragraphs[size_t(paragraph)].end - start)};
        ShownLine shown{line, lineHeight, LayoutOf(line, paragraph, width)};
        shown.height = qMax(lineHeight, shown.layout->lineAt(0).height());
        y += shown.height;
        m_shown.push_back(std::move(shown));
        start = NextLineStart(start, length, paragraph);
    }
    m_shownValid = true;
    return m_shown;
}

void TipView::Invalidate()
{
    m_shownValid = false;
    m_shown.clear();
    viewport()->update();
}

std::vector<TipView::Line> TipView::visibleLines()
{
    std::vector<Line> lines;
    for (const ShownLine &shown : Shown())
        lines.push_back(shown.line);
    return lines;
}

bool TipView::FitsAtWidth(qreal width) const
{
    const int lines = LinesPerPage();
    qsizetype paragraph = 0;
    qsizetype count = 0;
    for (qsizetype start = 0; start >= 0; ++count) {
        if (count >= lines)
            return false;
        start = NextLineStart(start, LineLength(start, paragraph, width), paragraph);
    }
    return true;
}

void TipView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_rangeDirty)
        UpdateScrollRange();
}

void TipView::UpdateScrollRange()
{
    m_rangeDirty = false;
    const int lines = LinesPerPage();
    // Whether the tip fits is judged at the width without a scroll bar, so
    // that showing the bar can never make it fit and hide the bar again.
    // Otherwise the lines are those at the width that the bar leaves, so
    // that the bar's coming changes nothing.
    const int full = contentsRect().width();
    if (FitsAtWidth(full)) {
        m_lastTop = 0;
        m_rangeFor = QSize(full, viewport()->height());
    } else {
        const int width = full - verticalScrollBar()->sizeHint().width();
        const std::vector<qsizetype> last = LinesBefore(m_text.size() + 1, width, lines);
        m_lastTop = last.empty() ? 0 : last.front();
        m_rangeFor = QSize(width, viewport()->height());
    }
    m_unit = int(qMax<qsizetype>(1, (m_text.size() + INT_MAX - 1) / INT_MAX));
    // A range that clamps the value moves nothing yet: the top is set below.
    m_settingScrollBar = true;
    verticalScrollBar()->setRange(0, int(m_lastTop / m_unit));
    m_settingScrollBar = false;
    // One step is about a line, a page about what the view holds.
    const qsizetype perLine = qMax<qsizetype>(
        1, qsizetype(viewport()->width() / qMax(1.0, QFontMetricsF(font()).averageCharWidth())));
    verticalScrollBar()->setSingleStep(int(qMax<qsizetype>(1, perLine / m_unit)));
    verticalScrollBar()->setPageStep(
        int(qBound<qsizetype>(1, perLine * lines / m_unit, qsizetype(INT_MAX))));
    SetTop(qMin(m_top, m_lastTop));
}

void TipView::SetTop(qsizetype iTop)
{
    m_top = qBound<qsizetype>(0, iTop, m_lastTop);
    m_settingScrollBar = true;
    verticalScrollBar()->setValue(int(m_top / m_unit));
    m_settingScrollBar = false;
    Invalidate();
}

void TipView::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    // The scroll bar was moved by the user: show the line at its value,
    // which stays where the user put it.
    const QScrollBar *bar = verticalScrollBar();
    if (bar->value() >= bar->maximum())
        m_top = m_lastTop;
    else
        m_top = qMin(m_lastTop,
                     LineStartAtOrBefore(qsizetype(bar->value()) * m_unit, viewport()->width()));
    Invalidate();
}

void TipView::scrollLines(int iLines)
{
    const qreal width = viewport()->width();
    if (iLines < 0) {
        const std::vector<qsizetype> before = LinesBefore(m_top, width, -iLines);
        if (!before.empty())
            SetTop(before.front());
        return;
    }
    qsizetype top = m_top;
    qsizetype paragraph = ParagraphOf(top);
    for (int i = 0; i < iLines && top < m_lastTop; ++i) {
        const qsizetype next = NextLineStart(top, LineLength(top, paragraph, width), paragraph);
        if (next < 0)
            break;
        top = next;
    }
    SetTop(qMin(top, m_lastTop));
}

void TipView::scrollPages(int iPages)
{
    scrollLines(iPages * LinesPerPage());
}

void TipView::scrollToOffset(qsizetype iOffset)
{
    iOffset = qBound<qsizetype>(0, iOffset, m_text.size());
    for (const ShownLine &shown : Shown())
        if (iOffset >= shown.line.start && iOffset <= shown.line.start + shown.line.length)
            return;
    SetTop(LineStartAtOrBefore(iOffset, viewport()->width()));
}

void TipView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Invalidate();
    if (!isVisible())
        m_rangeDirty = true;
    else if (m_rangeDirty || viewport()->size() != m_rangeFor)
        UpdateScrollRange();
}

void TipView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        if (isVisible())
            UpdateScrollRange();
        else
            m_rangeDirty = true;
    }
}

void TipView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    qreal y = 0;
    for (const ShownLine &shown : Shown()) {
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = shown.line.start;
        const qsizetype end = start + shown.line.length;
        if (from < end && to > start)
            selections.append(
                {int(qMax(from, start) - start), int(qMin(to, end) - qMax(from, start)), selected});
        shown.layout->draw(&painter, QPointF(0, y), selections);
        y += shown.height;
    }
}

qsizetype TipView::offsetAt(const QPoint &point)
{
    const std::vector<ShownLine> &shown = Shown();
    if (shown.empty())
        return 0;
    if (point.y() < 0)
        return shown.front().line.start;
    qreal y = 0;
    for (const ShownLine &line : shown) {
        if (point.y() < y + line.height) {
            const int x = line.layout->lineAt(0).xToCursor(point.x());
            return qMin(line.line.start + x, line.line.start + line.line.length);
        }
        y += line.height;
    }
    return shown.back().line.start + shown.back().line.length;
}

QRect TipView::characterRect(qsizetype iOffset)
{
    qreal y = 0;
    for (const ShownLine &line : Shown()) {
        const qsizetype at = iOffset - line.line.start;
        if (at >= 0 && at < line.line.length && at < line.layout->text().size()) {
            const QTextLine textLine = line.layout->lineAt(0);
            const qreal x1 = textLine.cursorToX(int(at));
            const qreal x2 = textLine.cursorToX(int(at + 1));
            return QRectF(qMin(x1, x2), y, qMax(1.0, qAbs(x2 - x1)), line.height).toAlignedRect();
        }
        y += line.height;
    }
    return QRect();
}

void TipView::ExtendSelectionTo(const QPoint &point)
{
    // Dragging past the top or the bottom scrolls the tip.
    if (point.y() < 0)
        scrollLines(-1);
    else if (point.y() >= viewport()->height())
        scrollLines(1);
    m_cursor = OffCharacter(m_text, offsetAt(point));
    SelectionChanged();
}

void TipView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastDoubleClick < QApplication::doubleClickInterval()
        && (pos - m_doubleClickPos).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the paragraph.
        const Paragraph &p = m_paragraphs[size_t(ParagraphOf(offsetAt(pos)))];
        setSelection(p.start, p.end);
        m_lastDoubleClick = 0;
        return;
    }
    const qsizetype offset = OffCharacter(m_text, offsetAt(pos));
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = offset;
    m_cursor = offset;
    m_selecting = true;
    SelectionChanged();
}

void TipView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        ExtendSelectionTo(event->position().toPoint());
}

void TipView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // As in every X11 program, what the mouse selects can be pasted with the
    // middle button.
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TipView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const qsizetype offset = offsetAt(pos);
    const Paragraph &p = m_paragraphs[size_t(ParagraphOf(offset))];
    // The word around the point, looked for near it only.
    const qsizetype from = qMax(p.start, OffCharacter(m_text, offset - 1024));
    const qsizetype to = qMin(p.end, OffCharacter(m_text, offset + 1024));
    const QString sNear = m_text.mid(from, to - from);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, sNear);
    const qsizetype at = offset - from;
    words.setPosition(at);
    qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    qsizetype end = words.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = sNear.size();
    setSelection(from + start, from + end);
    m_selecting = false;
    m_lastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    m_doubleClickPos = pos;
}

void TipView::wheelEvent(QWheelEvent *event)
{
    // A touchpad sends a notch in many small steps: they add up to lines.
    m_wheelDelta += event->angleDelta().y();
    const int notches = m_wheelDelta / 120;
    m_wheelDelta -= notches * 120;
    if (notches != 0)
        scrollLines(-notches * QApplication::wheelScrollLines());
    event->accept();
}

QMenu *TipView::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuTip"));
    menu->addAction(m_copy);
    menu->addSeparator();
    menu->addAction(m_selectAll);
    return menu;
}

void TipView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
