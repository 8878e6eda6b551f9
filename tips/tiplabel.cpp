#include "tiplabel.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextOption>

TipLabel::TipLabel(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Clicking in may take the focus, for Ctrl+C; Tab never stops here.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUndoRedoEnabled(false);
}

void TipLabel::setText(const QString &sText)
{
    // The same tip drawn again shows from its start, as a new one does,
    // without the new layout that costs seconds for a very long tip.
    if (sText == m_text) {
        moveCursor(QTextCursor::Start);
        verticalScrollBar()->setValue(0);
        return;
    }
    m_text = sText;
    setPlainText(sText);
    // Screen readers read a label by its name; setting it announces the change.
    setAccessibleName(sText);
}
