// SPDX-License-Identifier: MIT
// The tip window on a screen too small for it at a large font: the whole
// window, frame included, stays on the screen and every control within the
// window; the captions stay whole while a factor allows it, and the tip
// shows fewer lines and scrolls. The layout follows the window to another
// screen. CTest gives the offscreen platform three screens side by side:
// 640 x 480, 800 x 600 and 2560 x 1440 (screens/small.json).

#include "fixtures.h"
#include "window/designscale.h"
#include "window/frmtip.h"
#include "window/tipview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

namespace {

QScreen *ScreenNamed(const QString &sName)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == sName)
            return screen;
    return nullptr;
}

// Puts the window on a screen, near its top-left corner.
void MoveTo(QWidget &form, QScreen *screen)
{
    form.move(screen->availableGeometry().topLeft() + QPoint(10, 10));
}

// What is out of reach; empty when nothing is.
QString Unreachable(const QWidget &form)
{
    QStringList faults;
    const QRect area = form.screen()->availableGeometry();
    if (!area.contains(form.frameGeometry()))
        faults << QStringLiteral("the window at %1,%2 %3x%4 passes the screen's %5x%6")
                      .arg(form.frameGeometry().x())
                      .arg(form.frameGeometry().y())
                      .arg(form.frameGeometry().width())
                      .arg(form.frameGeometry().height())
                      .arg(area.width())
                      .arg(area.height());
    for (const design::ControlRow &row : design::kControls) {
        auto *control = Control<QWidget>(form, row.name);
        if (!control->parentWidget()->rect().contains(control->geometry()))
            faults << QStringLiteral("%1 passes its parent's edge").arg(QLatin1String(row.name));
    }
    return faults.join(QStringLiteral("; "));
}

bool CaptionsWhole(const QWidget &form)
{
    // Whatever a control shows but the tip, which scrolls.
    for (const design::ControlRow &row : design::kControls) {
        auto *control = Control<QWidget>(form, row.name);
        if (CaptionOf(control).isEmpty() || row.kind == design::Kind::TipView)
            continue;
        const QSize hint = control->sizeHint();
        if (control->width() < hint.width() || control->height() < hint.height())
            return false;
    }
    return true;
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fits_data();
    void fits();
    void followsTheScreen();

private:
    QSize m_wide; // the window at each font where it has room
};

void TestScreenFit::initTestCase()
{
    QVERIFY2(UseDesignFont(), "DejaVu Sans is not installed");
    QVERIFY2(ScreenNamed(QStringLiteral("vga")) && ScreenNamed(QStringLiteral("svga"))
                 && ScreenNamed(QStringLiteral("wide")),
             "the offscreen platform was not given the screens of screens/small.json");
}

void TestScreenFit::cleanup()
{
    QApplication::setFont(DesignFont());
}

void TestScreenFit::fits_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("captionsWhole");

    // Where it has room the window is as the font makes it; 20 pt on
    // 800 x 600 made it 801 wide, 24 pt on 640 x 480 981 x 595.
    QTest::newRow("9 pt on 640 x 480") << 9 << "vga" << true;
    QTest::newRow("16 pt on 640 x 480") << 16 << "vga" << true;
    QTest::newRow("20 pt on 800 x 600") << 20 << "svga" << true;
    QTest::newRow("24 pt on 640 x 480") << 24 << "vga" << false;
    QTest::newRow("24 pt on 2560 x 1440") << 24 << "wide" << true;
}

void TestScreenFit::fits()
{
    QFETCH(int, points);
    QFETCH(QString, screen);
    QFETCH(bool, captionsWhole);

    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
    QScreen *const on = ScreenNamed(screen);
    frmTip form;
    const QSize unbounded = [] {
        frmTip wide;
        MoveTo(wide, ScreenNamed(QStringLiteral("wide")));
        wide.show();
        return QTest::qWaitForWindowExposed(&wide) ? wide.size() : QSize();
    }();
    QVERIFY(!unbounded.isEmpty());
    TipsFileBesideExecutable tips(QByteArray("Una parola ").repeated(300) + "\r\n");
    MoveTo(form, on);
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.screen(), on);
    qInfo("%d pt on %dx%d: %dx%d, frame %dx%d (with room: %dx%d)", points, on->size().width(),
          on->size().height(), form.width(), form.height(), form.frameGeometry().width(),
          form.frameGeometry().height(), unbounded.width(), unbounded.height());

    const QString faults = Unreachable(form);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QCOMPARE(CaptionsWhole(form), captionsWhole);
    QCOMPARE(form.minimumSize(), form.maximumSize());

    const QSize frame = form.frameGeometry().size() - form.size();
    const QSize room = on->availableGeometry().size() - frame;
    if (unbounded.width() <= room.width() && unbounded.height() <= room.height()) {
        // Room enough: the screen changes nothing.
        QCOMPARE(form.size(), unbounded);
    } else {
        // As large as the room allows: a step more of the factor (1/32 of
        // the design's 361 x 219, rounded) would pass it.
        QVERIFY(form.width() < unbounded.width());
        QVERIFY(form.width() + 12 > room.width() || form.height() + 7 > room.height());
        // The long tip scrolls in what lines are left.
        auto *tip = Control<TipView>(form, "lblTipText");
        QVERIFY(tip->verticalScrollBar()->isVisible());
        QVERIFY(tip->viewport()->height() >= tip->fontMetrics().lineSpacing());
    }
}

void TestScreenFit::followsTheScreen()
{
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    frmTip form;
    MoveTo(form, ScreenNamed(QStringLiteral("wide")));
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize wide = form.size();

    // To the small screen: it shrinks to fit it; and back.
    MoveTo(form, ScreenNamed(QStringLiteral("vga")));
    QTRY_COMPARE(form.screen()->name(), QStringLiteral("vga"));
    QTRY_VERIFY(form.width() < wide.width());
    QString faults = Unreachable(form);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    MoveTo(form, ScreenNamed(QStringLiteral("wide")));
    QTRY_COMPARE(form.size(), wide);

    // A font that grows while the window is on the small screen keeps it
    // there, whole.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    MoveTo(form, ScreenNamed(QStringLiteral("vga")));
    QTRY_COMPARE(form.size(), design::ClientSize());
    form.move(form.screen()->availableGeometry().bottomRight() - QPoint(370, 230));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    QTRY_VERIFY(form.width() > design::ClientSize().width());
    faults = Unreachable(form);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
