// SPDX-License-Identifier: MIT
#pragma once

#include "tiplines.h"

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTextLayout;

// The view that shows the current tip. Tip text comes from a file anyone can
// write, so it is only ever drawn as plain text, and it may be of any length:
// only the lines in view are laid out, each one greedily from where the line
// before it ended, so a tip of megabytes shows as fast as a short one.
//
// The lines come from a TipLines at the viewport's width, and they scroll
// by lines: Page Up and Page Down, the wheel, and the scroll bar's arrows
// and trough; only a drag of the bar's handle moves to a position, which is
// counted in characters.
//
// It looks and acts as a label: white, no frame, words wrapped (anywhere
// when a word is longer than the line), never the keyboard focus. A tip that
// does not fit scrolls, by mouse or with Page Up and Page Down from anywhere
// in the window, with a scroll bar in the style's own colours. It can be
// selected with the mouse, and copied with Ctrl+C from anywhere in the
// window: the selection, or the whole tip when nothing is selected. Screen
// readers meet it as static text named by the tip.
class TipView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TipView(QWidget *parent = nullptr);
    ~TipView() override;

    // Shows sText from its start, with nothing selected. CR LF, a lone CR or
    // LF, and U+2029 each start a new paragraph.
    void setText(const QString &sText);
    const QString &text() const { return m_lines.text(); }

    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    qsizetype selectionStart() const { return qMin(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return qMax(m_anchor, m_cursor); }
    void setSelection(qsizetype iStart, qsizetype iEnd);
    void selectAll();
    // Puts the selection on the clipboard, or the whole tip when nothing is
    // selected.
    void copy();

    // Scrolls by whole pages (iPages < 0: up), or by lines.
    void scrollPages(int iPages);
    void scrollLines(int iLines);
    void scrollToOffset(qsizetype iOffset);

    // The lines in view, top to bottom, as [start, start + length) of text().
    using Line = TipLines::Line;
    std::vector<Line> visibleLines();
    // How the tip wraps, at the width of the viewport.
    const TipLines &lines() const { return m_lines; }
    // The offset of the text under a point of the viewport.
    qsizetype offsetAt(const QPoint &point);
    // Where the character at iOffset is drawn, in viewport coordinates; an
    // empty rectangle when it is not in view.
    QRect characterRect(qsizetype iOffset);

    // The menu that the context-menu key or a right click opens.
    QMenu *createContextMenu(QWidget *parent);

    // Screen readers get at most this many characters as the name; the
    // text interface gives the whole tip.
    static constexpr int kAccessibleNameCap = 4000;
    QString accessibleNameForText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ShownLine
    {
        Line line;
        qreal height;
        TipLines::LineLayout laidOut;
    };
    // The whole lines that the viewport holds, at least one.
    int LinesPerPage() const;

    void SetTop(qsizetype iTop);
    void UpdateScrollRange();
    void ScrollBarAction(int iAction);
    const std::vector<ShownLine> &Shown();
    void Invalidate();
    void SelectionChanged();
    void ExtendSelectionTo(const QPoint &point);
    // Gives the scroll bar the style's colours rather than the panel's.
    void FollowStyleColours();

    TipLines m_lines;
    qsizetype m_top = 0; // where the top line starts
    qsizetype m_lastTop = 0; // the top line when the last line is at the bottom
    int m_unit = 1; // characters per scroll bar step, for texts beyond int
    bool m_settingScrollBar = false;
    bool m_rangeDirty = true;
    QSize m_rangeFor; // the contents' size that the range was worked out for
    std::vector<ShownLine> m_shown;
    bool m_shownValid = false;

    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
    qint64 m_lastDoubleClick = 0;
    int m_wheelDelta = 0; // of a wheel notch, not yet scrolled
    QPoint m_doubleClickPos;

    QAction *m_copy;
    QAction *m_selectAll;
    QAction *m_pageDown;
    QAction *m_pageUp;
};
