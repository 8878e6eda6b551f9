// SPDX-License-Identifier: MIT
#include "tipview.h"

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

TipView::TipView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_copy(new QAction(QStringLiteral("&Copia"), this))
    , m_selectAll(new QAction(QStringLiteral("Seleziona &tutto"), this))
    , m_pageDown(new QAction(this))
    , m_pageUp(new QAction(this))
{
    // A label never takes the focus, not even from a click: Enter then still
    // clicks the button that had it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The bar's arrows and trough scroll by lines, as the keys do; so does
    // the wheel over the bar.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int iAction) { ScrollBarAction(iAction); });
    verticalScrollBar()->installEventFilter(this);
    FollowStyleColours();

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
    const bool bNameChanged = sText != m_lines.text();
    m_lines.setText(sText);

    m_anchor = m_cursor = 0;
    m_selecting = false;
    m_top = 0;
    m_copy->setEnabled(!sText.isEmpty());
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
    const QString &sText = text();
    if (sText.size() <= kAccessibleNameCap)
        return sText;
    return sText.left(TipLines::offCharacter(sText, kAccessibleNameCap)) + QChar(0x2026);
}

QString TipView::selectedText() const
{
    return text().mid(selectionStart(), selectionEnd() - selectionStart());
}

void TipView::setSelection(qsizetype iStart, qsizetype iEnd)
{
    m_anchor = TipLines::offCharacter(text(), qBound<qsizetype>(0, iStart, text().size()));
    m_cursor = TipLines::offCharacter(text(), qBound<qsizetype>(0, iEnd, text().size()));
    SelectionChanged();
}

void TipView::selectAll()
{
    setSelection(0, text().size());
}

void TipView::copy()
{
    if (text().isEmpty())
        return;
    QApplication::clipboard()->setText(hasSelection() ? selectedText() : text());
}

void TipView::SelectionChanged()
{
    viewport()->update();
    QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
    event.setCursorPosition(int(m_cursor));
    QAccessible::updateAccessibility(&event);
}

int TipView::LinesPerPage() const
{
    return qMax(1, int(contentsRect().height() / m_lines.lineHeight()));
}

const std::vector<TipView::ShownLine> &TipView::Shown()
{
    if (m_shownValid)
        return m_shown;
    m_shown.clear();
    const qreal height = contentsRect().height();
    const qreal lineHeight = m_lines.lineHeight();
    qreal y = 0;
    for (qsizetype start = m_top; start >= 0 && (y < height || m_shown.empty());) {
        const Line line = m_lines.lineAt(start);
        start = m_lines.nextLineStart(line);
        ShownLine shown{line, lineHeight, m_lines.layoutOf(line)};
        shown.height = qMax(lineHeight, shown.laidOut.textLine().height());
        y += shown.height;
        m_shown.push_back(std::move(shown));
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

void TipView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_rangeDirty)
        UpdateScrollRange();
}

void TipView::UpdateScrollRange()
{
    // The one place that says at what width the lines are laid out: the
    // viewport's. Whether the tip fits is judged at the width without a
    // scroll bar, so that showing the bar can never make it fit and hide the
    // bar again; when it does not fit, the bar is shown, and the lines are
    // those at the width it leaves.
    m_rangeDirty = false;
    m_rangeFor = contentsRect().size();
    m_lines.setFont(font(), viewport());
    m_lines.setWidth(contentsRect().width());
    const int lines = LinesPerPage();
    const bool bScrollBar = !m_lines.fitsIn(lines);
    // Shown, the view lays out its viewport again at once.
    setVerticalScrollBarPolicy(bScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_lines.setWidth(viewport()->width());
    m_lastTop = 0;
    if (bScrollBar) {
        const std::vector<qsizetype> last = m_lines.linesBefore(text().size() + 1, lines);
        m_lastTop = last.empty() ? 0 : last.front();
    }
    m_unit = int(qMax<qsizetype>(1, (text().size() + INT_MAX - 1) / INT_MAX));
    // A range that clamps the value moves nothing yet: the top is set below.
    m_settingScrollBar = true;
    verticalScrollBar()->setRange(0, int(m_lastTop / m_unit));
    m_settingScrollBar = false;
    // The bar's steps and pages scroll by lines (ScrollBarAction); what it
    // counts are characters, so these only size its handle, about a line
    // and about what the view holds.
    const qsizetype perLine = qMax<qsizetype>(
        1, qsizetype(m_lines.width() / qMax(1.0, QFontMetricsF(font()).averageCharWidth())));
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
        m_top = qMin(m_lastTop, m_lines.lineStartAtOrBefore(qsizetype(bar->value()) * m_unit));
    Invalidate();
}

void TipView::ScrollBarAction(int iAction)
{
    // QAbstractSlider::triggerAction has moved the bar's position by its
    // step in characters and sets the value to the position once this
    // returns; SetTop puts both where the lines took the view.
    switch (iAction) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollLines(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollLines(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scrollPages(1);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollPages(-1);
        break;
    case QAbstractSlider::SliderToMinimum:
        SetTop(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        SetTop(m_lastTop);
        break;
    default:
        // A drag of the handle: scrollContentsBy shows the line at its value.
        break;
    }
}

bool TipView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == verticalScrollBar() && event->type() == QEvent::PaletteChange)
        FollowStyleColours();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TipView::FollowStyleColours()
{
    // The view takes the white of the panel it lies on, and without its own
    // palette the bar would too: a white handle on a trough of near white.
    // It keeps the colours that the style gives any scroll bar, every role
    // its own, through every change of palette, style and theme.
    QScrollBar *bar = verticalScrollBar();
    QPalette own = QApplication::palette(bar);
    own.setResolveMask(~QPalette::ResolveMask(0));
    const QPalette &shown = bar->palette();
    if (shown.resolveMask() != own.resolveMask() || shown != own)
        bar->setPalette(own);
}

bool TipView::event(QEvent *event)
{
    switch (event->type()) {
    // An application's new palette reaches a widget within a window as a
    // change of its own palette, which the panel's white leaves partial.
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
        FollowStyleColours();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void TipView::scrollLines(int iLines)
{
    if (iLines < 0) {
        const std::vector<qsizetype> before = m_lines.linesBefore(m_top, -iLines);
        SetTop(before.empty() ? m_top : before.front());
        return;
    }
    qsizetype top = m_top;
    for (int i = 0; i < iLines && top < m_lastTop; ++i) {
        const qsizetype next = m_lines.nextLineStart(top);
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
    iOffset = qBound<qsizetype>(0, iOffset, text().size());
    for (const ShownLine &shown : Shown())
        if (iOffset >= shown.line.start && iOffset <= shown.line.start + shown.line.length)
            return;
    SetTop(m_lines.lineStartAtOrBefore(iOffset));
}

void TipView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Invalidate();
    if (!isVisible())
        m_rangeDirty = true;
    else if (m_rangeDirty || contentsRect().size() != m_rangeFor)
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
        const int prefix = shown.laidOut.prefix;
        if (from < end && to > start)
            selections.append({int(qMax(from, start) - start) + prefix,
                               int(qMin(to, end) - qMax(from, start)), selected});
        // Only the line, of a layout that may hold the lines around it:
        // those that touch it are left out, within less than a pixel.
        const QTextLine textLine = shown.laidOut.textLine();
        const QPointF at(0, y - textLine.y());
        const QRectF only = shown.laidOut.layout->lineCount() == 1
            ? QRectF()
            : QRectF(0, y + 0.25, viewport()->width(), textLine.height() - 0.5);
        shown.laidOut.layout->draw(&painter, at, selections, only);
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
            const int x
                = qMax(0, line.laidOut.textLine().xToCursor(point.x()) - line.laidOut.prefix);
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
        const QTextLine textLine = line.laidOut.textLine();
        const int prefix = line.laidOut.prefix;
        if (at >= 0 && at < line.line.length
            && at < textLine.textStart() + textLine.textLength() - prefix) {
            const qreal x1 = textLine.cursorToX(int(at) + prefix);
            const qreal x2 = textLine.cursorToX(int(at + 1) + prefix);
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
    m_cursor = TipLines::offCharacter(text(), offsetAt(point));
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
        const TipLines::Paragraph &p
            = m_lines.paragraphs()[size_t(m_lines.paragraphOf(offsetAt(pos)))];
        setSelection(p.start, p.end);
        m_lastDoubleClick = 0;
        return;
    }
    const qsizetype offset = TipLines::offCharacter(text(), offsetAt(pos));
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
    const TipLines::Paragraph &p = m_lines.paragraphs()[size_t(m_lines.paragraphOf(offset))];
    // The word around the point, looked for near it only.
    const qsizetype from = qMax(p.start, TipLines::offCharacter(text(), offset - 1024));
    const qsizetype to = qMin(p.end, TipLines::offCharacter(text(), offset + 1024));
    const QString sNear = text().mid(from, to - from);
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
