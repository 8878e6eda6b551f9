#pragma once

#include <QPlainTextEdit>
#include <QString>

// The label that shows the current tip. Tip text comes from a file anyone
// can write, so it is only ever shown as plain text. A label in Qt neither
// breaks a word longer than its width nor scrolls, and a tip must never be
// out of reach, so this is a read-only plain-text view dressed as a label:
// no frame, no margin, words wrapped (anywhere when a word is too long),
// a scroll bar only when the tip does not fit, selectable with the mouse,
// and out of the Tab order.
class TipLabel : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TipLabel(QWidget *parent = nullptr);

    // Shows sText (CR LF starts a new line) and tells assistive technology.
    void setText(const QString &sText);
    QString text() const { return m_text; }

private:
    QString m_text;
};
