// SPDX-License-Identifier: MIT
// The tip window at the fonts people set: the design grows by one factor,
// every caption fits its control, nothing leaves the window or the panel,
// nothing overlaps, and the tip shows as many whole lines as at the design
// font; at the design font the geometry is the table's.

#include "fixtures.h"
#include "window/designscale.h"
#include "window/frmtip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMap>
#include <QPixmap>

#include <cmath>

namespace {

// Whole lines the tip view shows: its viewport's height over the line spacing.
int WholeLines(QWidget *tip)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(tip);
    const int height = area ? area->viewport()->height() : tip->contentsRect().height();
    return height / tip->fontMetrics().lineSpacing();
}

QRect BulbIn(const QLabel *picture)
{
    return QRect(QPoint(0, 0), picture->pixmap().deviceIndependentSize().toSize());
}

// What is wrong with the window's layout at its font; empty when nothing is.
QString Faults(const QWidget &form, int designLines)
{
    QStringList faults;
    if (form.minimumSize() != form.size() || form.maximumSize() != form.size())
        faults << QStringLiteral("the window is not of a fixed size");

    // One factor for the window and every rectangle, to rounding.
    const double factor = form.width() / double(design::ClientSize().width());
    const auto closeTo = [factor](int designed, int actual) {
        return std::abs(designed * factor - actual) <= 1.0;
    };
    if (!closeTo(design::ClientSize().height(), form.height()))
        faults << QStringLiteral("the window's height is not in proportion");

    for (const design::ControlRow &row : design::kControls) {
        const QString name = QString::fromLatin1(row.name);
        auto *control = form.findChild<QWidget *>(name);
        if (!control) {
            faults << QStringLiteral("%1 is missing").arg(name);
            continue;
        }
        const QRect g = control->geometry();
        const QRect d = row.rect;
        if (!closeTo(d.x(), g.x()) || !closeTo(d.y(), g.y()) || !closeTo(d.height(), g.height())
            || !(closeTo(d.width(), g.width()) || (row.widens && g.width() > d.width() * factor)))
            faults << QStringLiteral("%1 at %2,%3 %4x%5 is not the table's times %6")
                          .arg(name)
                          .arg(g.x())
                          .arg(g.y())
                          .arg(g.width())
                          .arg(g.height())
                          .arg(factor);
        // Whatever the control shows, so that a caption the layout does not
        // measure is caught here.
        const QSize hint = control->sizeHint();
        if (!CaptionOf(control).isEmpty() && row.kind != design::Kind::TipView
            && (g.width() < hint.width() || g.height() < hint.height()))
            faults << QStringLiteral("%1's caption needs %2x%3")
                          .arg(name)
                          .arg(hint.width())
                          .arg(hint.height());
        if (!control->parentWidget()->rect().contains(g))
            faults << QStringLiteral("%1 passes its parent's edge").arg(name);
        if (control->parentWidget()->objectName() != QLatin1String(design::ParentName(row)))
            faults << QStringLiteral("%1 has another parent").arg(name);
    }

    // Nothing overlaps within one parent: the window's controls, and in the
    // panel the bulb, the heading and the tip.
    QMap<QString, QList<QPair<QString, QRect>>> byParent;
    byParent[QStringLiteral("Picture1")]
        << qMakePair(QStringLiteral("bulb"), BulbIn(Control<QLabel>(form, "Picture1")));
    for (const design::ControlRow &row : design::kControls)
        byParent[QString::fromLatin1(design::ParentName(row))] << qMakePair(
            QString::fromLatin1(row.name), Control<QWidget>(form, row.name)->geometry());
    for (const auto &group : std::as_const(byParent))
        for (int i = 0; i < group.size(); ++i)
            for (int j = i + 1; j < group.size(); ++j)
                if (group[i].second.intersects(group[j].second))
                    faults << QStringLiteral("%1 overlaps %2").arg(group[i].first, group[j].first);

    const int lines = WholeLines(Control<QWidget>(form, "lblTipText"));
    if (lines < designLines)
        faults
            << QStringLiteral("the tip shows %1 whole lines, not %2").arg(lines).arg(designLines);
    return faults.join(QStringLiteral("; "));
}

} // namespace

class TestFontScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fonts_data();
    void fonts();
    void fontChangeWhileOpen();
    void everyCaptionIsMeasured_data();
    void everyCaptionIsMeasured();

private:
    int m_designLines = 0;
};

void TestFontScale::initTestCase()
{
    QVERIFY2(UseDesignFont(), "DejaVu Sans is not installed");
    frmTip form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    m_designLines = WholeLines(Control<QWidget>(form, "lblTipText"));
    QVERIFY(m_designLines > 0);
}

void TestFontScale::cleanup()
{
    QApplication::setFont(DesignFont());
}

void TestFontScale::fonts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");

    const QString dejaVu = QStringLiteral("DejaVu Sans");
    for (int points : {9, 11, 13, 16, 20})
        QTest::addRow("DejaVu Sans %d", points) << dejaVu << points;
    // The desktops' own: KDE's Noto Sans 10, GNOME's Cantarell 11, and larger.
    QTest::newRow("Noto Sans 10") << QStringLiteral("Noto Sans") << 10;
    QTest::newRow("Noto Sans 13") << QStringLiteral("Noto Sans") << 13;
    QTest::newRow("Cantarell 11") << QStringLiteral("Cantarell") << 11;
    QTest::newRow("Cantarell 16") << QStringLiteral("Cantarell") << 16;
}

void TestFontScale::fonts()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    if (!QFontDatabase::families().contains(family))
        QSKIP("the font is not installed");

    // Set as a desktop sets it: before the window is made.
    QApplication::setFont(QFont(family, points));
    frmTip form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString faults = Faults(form, m_designLines);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // The design font is the design's, to the pixel.
    if (QFont(family, points) == DesignFont())
        QCOMPARE(form.size(), design::ClientSize());
    else
        QVERIFY(form.width() > design::ClientSize().width());

    // The bulb grows with the panel, in its corner, left of the heading.
    const double factor = form.width() / double(design::ClientSize().width());
    const QRect bulb = BulbIn(Control<QLabel>(form, "Picture1"));
    QVERIFY2(std::abs(bulb.width() - 32 * factor) <= 1, qPrintable(QString::number(bulb.width())));
    QCOMPARE(bulb.height(), bulb.width());
}

void TestFontScale::fontChangeWhileOpen()
{
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), design::ClientSize());

    // The desktop's font grows: the window is laid out anew, as if made so.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    QTRY_VERIFY(form.width() > design::ClientSize().width());
    QString faults = Faults(form, m_designLines);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    frmTip fresh;
    QCOMPARE(form.size(), fresh.size());
    for (const design::ControlRow &row : design::kControls) {
        const QString name = QString::fromLatin1(row.name);
        QCOMPARE(form.findChild<QWidget *>(name)->geometry(),
                 fresh.findChild<QWidget *>(name)->geometry());
    }
    QCOMPARE(Control<QLabel>(form, "Picture1")->pixmap().size(),
             Control<QLabel>(fresh, "Picture1")->pixmap().size());

    // And back: the table's geometry again.
    QApplication::setFont(DesignFont());
    QTRY_COMPARE(form.size(), design::ClientSize());
    faults = Faults(form, m_designLines);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    for (const design::ControlRow &row : design::kControls) {
        const QRect g = Control<QWidget>(form, row.name)->geometry();
        QCOMPARE(g.topLeft(), row.rect.topLeft());
        QCOMPARE(g.height(), row.rect.height());
    }
    QCOMPARE(Control<QLabel>(form, "Picture1")->pixmap().size(), QSize(32, 32));
}

void TestFontScale::everyCaptionIsMeasured_data()
{
    QTest::addColumn<QString>("name");
    for (const design::ControlRow &row : design::kControls)
        if (design::HasCaption(row))
            QTest::newRow(row.name) << QString::fromLatin1(row.name);
}

void TestFontScale::everyCaptionIsMeasured()
{
    // One caption spread wide, at the window's font height, so that it alone
    // binds: the window grows for it only if it measures it.
    QFETCH(QString, name);
    frmTip form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    QFont wide = control->font();
    for (int spacing = 1; control->sizeHint().width() <= control->width() * 5 / 4; ++spacing) {
        QVERIFY(spacing < 100);
        wide.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        control->setFont(wide);
    }
    // Any font of the window's makes it measure anew; the control keeps its own.
    form.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTRY_VERIFY2(
        control->width() >= control->sizeHint().width(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(control->width()).arg(control->sizeHint().width())));
    QVERIFY(control->height() >= control->sizeHint().height());
}

QTEST_MAIN(TestFontScale)
#include "tst_fontscale.moc"
