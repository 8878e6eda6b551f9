// SPDX-License-Identifier: MIT
// The tip window at the fonts people set: the design grows by one factor,
// every caption fits its control, nothing leaves the window or the panel,
// nothing overlaps, and the tip shows as many whole lines as at the design
// font; at the design font the geometry is the table's.

#include "fixtures.h"
#include "window/frmtip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace {

struct Row
{
    const char *name;
    const char *parent;
    QRect rect;
    bool captioned;
};

// The design table, device-independent pixels at the design font.
const Row kTable[] = {
    {"cmdOK", "frmTip", {272, 8, 81, 25}, true},
    {"Picture1", "frmTip", {8, 8, 249, 181}, false},
    {"cmdNextTip", "frmTip", {272, 40, 81, 25}, true},
    {"chkLoadTipsAtStartup", "frmTip", {8, 196, 169, 21}, true},
    {"lblTipText", "Picture1", {12, 56, 217, 109}, false},
    {"Label1", "Picture1", {36, 12, 177, 17}, true},
};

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
    const double factor = form.width() / 361.0;
    const auto near = [factor](int designed, int actual) {
        return std::abs(designed * factor - actual) <= 1.0;
    };
    if (!near(219, form.height()))
        faults << QStringLiteral("the window's height is not in proportion");

    for (const Row &row : kTable) {
        auto *control = form.findChild<QWidget *>(QString::fromLatin1(row.name));
        if (!control) {
            faults << QStringLiteral("%1 is missing").arg(QLatin1String(row.name));
            continue;
        }
        const QRect g = control->geometry();
        const QRect d = row.rect;
        const QString name = QString::fromLatin1(row.name);
        const bool widens = name == QLatin1String("chkLoadTipsAtStartup");
        if (!near(d.x(), g.x()) || !near(d.y(), g.y()) || !near(d.height(), g.height())
            || !(near(d.width(), g.width()) || (widens && g.width() > d.width() * factor)))
            faults << QStringLiteral("%1 at %2,%3 %4x%5 is not the table's times %6")
                          .arg(name)
                          .arg(g.x())
                          .arg(g.y())
                          .arg(g.width())
                          .arg(g.height())
                          .arg(factor);
        const QSize hint = control->sizeHint();
        if (row.captioned && (g.width() < hint.width() || g.height() < hint.height()))
            faults << QStringLiteral("%1's caption needs %2x%3")
                          .arg(name)
                          .arg(hint.width())
                          .arg(hint.height());
        if (!control->parentWidget()->rect().contains(g))
            faults << QStringLiteral("%1 passes its parent's edge").arg(name);
        if (control->parentWidget()->objectName() != QLatin1String(row.parent))
            faults << QStringLiteral("%1 has another parent").arg(name);
    }

    // Nothing overlaps: the window's controls, and in the panel the bulb,
    // the heading and the tip.
    const auto rect
        = [&form](const char *name) { return Control<QWidget>(form, name)->geometry(); };
    const QList<QPair<QString, QRect>> window{
        {QStringLiteral("cmdOK"), rect("cmdOK")},
        {QStringLiteral("Picture1"), rect("Picture1")},
        {QStringLiteral("cmdNextTip"), rect("cmdNextTip")},
        {QStringLiteral("chkLoadTipsAtStartup"), rect("chkLoadTipsAtStartup")}};
    const QList<QPair<QString, QRect>> panel{
        {QStringLiteral("bulb"), BulbIn(Control<QLabel>(form, "Picture1"))},
        {QStringLiteral("Label1"), rect("Label1")},
        {QStringLiteral("lblTipText"), rect("lblTipText")}};
    for (const auto &group : {window, panel})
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
        QCOMPARE(form.size(), QSize(361, 219));
    else
        QVERIFY(form.width() > 361);

    // The bulb grows with the panel, in its corner, left of the heading.
    const double factor = form.width() / 361.0;
    const QRect bulb = BulbIn(Control<QLabel>(form, "Picture1"));
    QVERIFY2(std::abs(bulb.width() - 32 * factor) <= 1, qPrintable(QString::number(bulb.width())));
    QCOMPARE(bulb.height(), bulb.width());
}

void TestFontScale::fontChangeWhileOpen()
{
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(361, 219));

    // The desktop's font grows: the window is laid out anew, as if made so.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    QTRY_VERIFY(form.width() > 361);
    QString faults = Faults(form, m_designLines);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    frmTip fresh;
    QCOMPARE(form.size(), fresh.size());
    for (const Row &row : kTable) {
        const QString name = QString::fromLatin1(row.name);
        QCOMPARE(form.findChild<QWidget *>(name)->geometry(),
                 fresh.findChild<QWidget *>(name)->geometry());
    }
    QCOMPARE(Control<QLabel>(form, "Picture1")->pixmap().size(),
             Control<QLabel>(fresh, "Picture1")->pixmap().size());

    // And back: the table's geometry again.
    QApplication::setFont(DesignFont());
    QTRY_COMPARE(form.size(), QSize(361, 219));
    faults = Faults(form, m_designLines);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    for (const Row &row : kTable) {
        const QRect g = Control<QWidget>(form, row.name)->geometry();
        QCOMPARE(g.topLeft(), row.rect.topLeft());
        QCOMPARE(g.height(), row.rect.height());
    }
    QCOMPARE(Control<QLabel>(form, "Picture1")->pixmap().size(), QSize(32, 32));
}

QTEST_MAIN(TestFontScale)
#include "tst_fontscale.moc"
