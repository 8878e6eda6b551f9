// SPDX-License-Identifier: MIT
#include "tipaccessible.h"

#include "picturepanel.h"
#include "tipannouncer.h"
#include "tipview.h"

#include <QAccessibleWidget>

namespace {

// Gives Qt the accessible interfaces of the tip view, its panel and its announcements. Once the
// factory is installed, Qt hands it a class name and an object, and it wraps the object in the
// matching class. The wrappers keep no text of their own: each answer is read from the widget when
// asked, so it follows the tip now shown. Text offsets count UTF-16 units of the view's text, and
// points and rectangles pass between screen and viewport coordinates.
class TipViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TipViewAccessible(TipView *view)
        : QAccessibleWidget(view, QAccessible::StaticText)
    { }

    TipView *view() const { return static_cast<TipView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the pointer becomes void: the text interface is a second base,
        // whose address differs from the object's own.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return view()->accessibleNameForText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // The widget's own state comes first, so that the flags below override it.
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.selectableText = true;
        s.multiLine = true;
        s.focusable = false;
        return s;
    }

    // A label has no parts of its own: the viewport and the scroll bar are
    // how it draws, not what it says.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    // With no child found at a point, a hit test ends at the view itself.
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // The text interface gives the whole tip.
    void selection(int iSelection, int *iStart, int *iEnd) const override
    {
        *iStart = *iEnd = 0;
        // There is at most one selection, number 0; for another number, or with nothing selected,
        // both ends stay 0.
        if (iSelection == 0 && view()->hasSelection()) {
            *iStart = int(view()->selectionStart());
            *iEnd = int(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int iStart, int iEnd) override { view()->setSelection(iStart, iEnd); }
    void removeSelection(int iSelection) override
    {
        if (iSelection == 0)
            view()->setSelection(0, 0);
    }
    void setSelection(int iSelection, int iStart, int iEnd) override
    {
        if (iSelection == 0)
            view()->setSelection(iStart, iEnd);
    }
    // The selection's end stands in for a cursor, so placing the cursor sets an empty selection
    // there.
    int cursorPosition() const override { return int(view()->selectionEnd()); }
    void setCursorPosition(int iPosition) override { view()->setSelection(iPosition, iPosition); }
    QString text(int iStart, int iEnd) const override
    {
        const QString &sText = view()->text();
        // The start is bounded first and the end then by it, so the length is never negative; a
        // negative end means the text's end. Of 10 characters, (4, -1) gives 4 to 10, and (8, 3)
        // gives 8 to 8, nothing.
        iStart = qBound(0, iStart, int(sText.size()));
        iEnd = qBound(iStart, iEnd < 0 ? int(sText.size()) : iEnd, int(sText.size()));
        return sText.mid(iStart, iEnd - iStart);
    }
    int characterCount() const override { return int(view()->text().size()); }
    QRect characterRect(int iOffset) const override
    {
        const QRect rect = view()->characterRect(iOffset);
        // An empty rectangle is returned unmapped, so it gains no place on the screen.
        if (rect.isEmpty())
            return rect;
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // The point arrives in screen coordinates; one outside the viewport gets -1 rather than a
        // nearby character.
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return int(view()->offsetAt(local));
    }
    void scrollToSubstring(int iStart, int) override { view()->scrollToOffset(iStart); }
    // One run covers the whole text, whatever offset is asked about.
    QString attributes(int, int *iStart, int *iEnd) const override
    {
        *iStart = 0;
        *iEnd = characterCount();
        return QString();
    }
};

// A panel: how the bulb, the heading and the tip are laid out, not
// something to read. Its picture, the bulb, says nothing the heading does
// not.
class PicturePanelAccessible : public QAccessibleWidget
{
public:
    explicit PicturePanelAccessible(PicturePanel *panel)
        : QAccessibleWidget(panel, QAccessible::Pane)
    { }
};

// A notification, named by the start of the tip it announces.
class TipAnnouncementAccessible : public QAccessibleWidget
{
public:
    explicit TipAnnouncementAccessible(TipAnnouncement *announcement)
        : QAccessibleWidget(announcement, QAccessible::Notification)
    { }

    QString text(QAccessible::Text t) const override
    {
        // Read at each query, since TipAnnouncer reuses one object and sets its text before
        // sending the event.
        if (t == QAccessible::Name)
            return static_cast<TipAnnouncement *>(widget())->announcement();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks with the object's own class name, then its base classes' in turn, and owns the interface
// returned; null lets it look further.
QAccessibleInterface *TipViewFactory(const QString &sClass, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (sClass == QLatin1String("TipView"))
        return new TipViewAccessible(static_cast<TipView *>(object));
    if (sClass == QLatin1String("PicturePanel"))
        return new PicturePanelAccessible(static_cast<PicturePanel *>(object));
    if (sClass == QLatin1String("TipAnnouncement"))
        return new TipAnnouncementAccessible(static_cast<TipAnnouncement *>(object));
    return nullptr;
}

} // namespace

void InstallTipViewAccessibility()
{
    // A static local is initialised once, so the lambda runs at the first call only.
    static const bool bFactory = [] {
        QAccessible::installFactory(TipViewFactory);
        return true;
    }();
    Q_UNUSED(bFactory);
}
