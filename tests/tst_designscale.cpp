// SPDX-License-Identifier: MIT
// The arithmetic that scales the window's design to its font, given what a
// window would measure: no window needed.

#include "window/designscale.h"

#include <QTest>

#include <cmath>

using design::Control;
using design::Measures;

Q_DECLARE_METATYPE(Measures)

namespace {

// Sizes as the controls report them with DejaVu Sans at 9, 16 and 20 pt
// (Fusion): OK, Successivo, the check box, the heading.
Measures Font(int height, QSize ok, QSize next, QSize box, QSize heading, int lineSpacing)
{
    Measures m;
    m.fontHeight = height;
    m.need[design::cmdOK] = ok;
    m.need[design::cmdNextTip] = next;
    m.need[design::chkLoadTipsAtStartup] = box;
    m.need[design::Label1] = heading;
    m.tipLineSpacing = lineSpacing;
    return m;
}

const Measures kDesignFont = Font(14, {80, 22}, {80, 22}, {210, 20}, {130, 14}, 14);
const Measures k16pt = Font(25, {80, 33}, {124, 33}, {349, 31}, {227, 25}, 25);
const Measures k20pt = Font(31, {80, 40}, {157, 40}, {441, 38}, {292, 32}, 31);

Measures With(Measures m, Control control, QSize need)
{
    m.need[control] = need;
    return m;
}

// The size of the row's parent in the layout.
QSize ParentSize(const design::Layout &l, const design::ControlRow &row)
{
    return row.parent == design::kWindow ? l.client : l.rect[row.parent].size();
}

int Edge(int x, double factor)
{
    return int(std::lround(x * factor));
}

// What the layout promises, checked on its own terms; empty when it holds.
QString Broken(const Measures &m, const design::Layout &l)
{
    if (l.factor < 1 || l.factor * design::kFontHeight < m.fontHeight)
        return QStringLiteral("the factor is below 1 or the font's height ratio");
    for (const design::ControlRow &row : design::kControls) {
        const QRect r = l.rect[row.control];
        const QSize need = m.need[row.control];
        const QLatin1String name(row.name);
        if (!need.isEmpty() && (r.height() < need.height() || r.width() < need.width()))
            return QStringLiteral("%1 is smaller than its caption").arg(name);
        if (!QRect(QPoint(0, 0), ParentSize(l, row)).contains(r))
            return QStringLiteral("%1 leaves its parent").arg(name);
        if (row.widens && r.right() > l.rect[design::cmdOK].right())
            return QStringLiteral("%1 passes the buttons' right edge").arg(name);
        // Nothing overlaps in one parent; in the panel the bulb is one more.
        for (const design::ControlRow &other : design::kControls)
            if (other.control > row.control && other.parent == row.parent
                && r.intersects(l.rect[other.control]))
                return QStringLiteral("%1 and %2 overlap").arg(name, QLatin1String(other.name));
        if (row.parent == design::Picture1 && r.intersects(l.bulb))
            return QStringLiteral("%1 overlaps the bulb").arg(name);
    }
    const int designLines
        = (design::Rect(design::lblTipText).height() - m.tipChrome) / design::kLineSpacing;
    if ((l.rect[design::lblTipText].height() - m.tipChrome) / m.tipLineSpacing < designLines)
        return QStringLiteral("the tip shows fewer lines than at the design font");
    return {};
}

} // namespace

class TestDesignScale : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void layOut_data();
    void layOut();
    void everyFontSize();
    void layOutInRoom_data();
    void layOutInRoom();
    void sourcePixel_data();
    void sourcePixel();
};

void TestDesignScale::table_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parent");

    // The design as drawn, in the order of keyboard focus: the one place
    // that holds the table to it. Everything else takes the table.
    int at = 0;
    const auto row = [&at](const char *name, design::Kind kind, QRect rect, const char *caption,
                           const char *parent) {
        QTest::newRow(name) << at++ << QString::fromLatin1(name) << int(kind) << rect
                            << QString::fromUtf8(caption) << QString::fromLatin1(parent);
    };
    row("cmdOK", design::Kind::PushButton, {272, 8, 81, 25}, "OK", "frmTip");
    row("Picture1", design::Kind::PicturePanel, {8, 8, 249, 181}, "", "frmTip");
    row("cmdNextTip", design::Kind::PushButton, {272, 40, 81, 25}, "&Successivo", "frmTip");
    row("chkLoadTipsAtStartup", design::Kind::CheckBox, {8, 196, 169, 21},
        "&Mostra i suggerimenti all'avvio", "frmTip");
    row("lblTipText", design::Kind::TipView, {12, 56, 217, 109}, "", "Picture1");
    row("Label1", design::Kind::Label, {36, 12, 177, 17}, "Non tutti sanno che...", "Picture1");
}

void TestDesignScale::table()
{
    QFETCH(int, at);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(QString, parent);

    // The window's six controls and its client area.
    QCOMPARE(int(design::kControls.size()), 6);
    QCOMPARE(design::ClientSize(), QSize(361, 219));
    const design::ControlRow &r = design::kControls[at];
    QCOMPARE(QString::fromLatin1(r.name), name);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.rect, rect);
    QCOMPARE(design::Rect(r.control), rect);
    QCOMPARE(QString::fromUtf8(r.caption), caption);
    QCOMPARE(QString::fromLatin1(design::ParentName(r)), parent);
    // Only the check box widens for its caption.
    QCOMPARE(r.widens, r.kind == design::Kind::CheckBox);
}

void TestDesignScale::layOut_data()
{
    QTest::addColumn<Measures>("measures");
    QTest::addColumn<double>("factor");

    QTest::newRow("the design font") << kDesignFont << 1.0;
    QTest::newRow("nothing measured") << Measures{} << 1.0;
    QTest::newRow("a smaller font stays at the design")
        << Font(11, {80, 18}, {80, 18}, {170, 16}, {100, 11}, 11) << 1.0;
    // 25 / 14 = 1.79, up to the next 1/32.
    QTest::newRow("16 pt: the font's height") << k16pt << 58 / 32.0;
    QTest::newRow("20 pt: the font's height") << k20pt << 71 / 32.0;
    // 120 / 81 = 1.48.
    QTest::newRow("a caption wider than its button")
        << With(kDesignFont, design::cmdNextTip, {120, 22}) << 48 / 32.0;
    // 30 / 17 = 1.76, but at 1.75 the cell's edges, 21 and 50.75, round to
    // 30 px.
    QTest::newRow("a heading taller than its cell")
        << With(kDesignFont, design::Label1, {130, 30}) << 56 / 32.0;
    QTest::newRow("the check box widens instead")
        << With(kDesignFont, design::chkLoadTipsAtStartup, {340, 20}) << 1.0;
    // 8 f + 400 <= 353 f from f = 1.16.
    QTest::newRow("the check box would pass the buttons' edge")
        << With(kDesignFont, design::chkLoadTipsAtStartup, {400, 20}) << 38 / 32.0;
    // 7 lines of 20 px in 109 f: f = 1.28.
    Measures spaced = kDesignFont;
    spaced.tipLineSpacing = 20;
    QTest::newRow("lines spaced wider than the font is tall") << spaced << 42 / 32.0;
    // 7 lines fit in 109 - 10 at 14 px, but not at 15 px.
    Measures framed = kDesignFont;
    framed.tipChrome = 10;
    QTest::newRow("a framed tip view at the design font") << framed << 1.0;
    framed.tipLineSpacing = 15;
    // 7 lines of 15 px and the frame's 10 in 109 f: f = 1.06.
    QTest::newRow("a framed tip view, lines a pixel apart more") << framed << 34 / 32.0;
}

void TestDesignScale::layOut()
{
    QFETCH(Measures, measures);
    QFETCH(double, factor);

    const design::Layout l = design::LayOut(measures);
    QCOMPARE(l.factor, factor);
    QVERIFY2(Broken(measures, l).isEmpty(), qPrintable(Broken(measures, l)));

    // One factor for all: every edge of the table and the client size,
    // rounded; the check box may only be wider, as its caption needs.
    QCOMPARE(l.client, QSize(Edge(361, factor), Edge(219, factor)));
    for (int c = 0; c < design::ControlCount; ++c) {
        const QRect d = design::Rect(Control(c));
        QRect expected(
            QPoint(Edge(d.x(), factor), Edge(d.y(), factor)),
            QPoint(Edge(d.x() + d.width(), factor) - 1, Edge(d.y() + d.height(), factor) - 1));
        if (design::kControls[c].widens)
            expected.setWidth(qMax(expected.width(), measures.need[c].width()));
        QCOMPARE(l.rect[c], expected);
    }
    QCOMPARE(l.bulb, QRect(0, 0, int(32 * factor), int(32 * factor)));

    // The least such factor: a step less breaks something, or is below 1.
    if (factor > 1) {
        const design::Layout less = design::LayOutAt(measures, factor - 1.0 / design::kFactorSteps);
        QVERIFY(!Broken(measures, less).isEmpty());
    }
}

void TestDesignScale::everyFontSize()
{
    // Fonts from 6 to 60 px tall, their captions in proportion as a style
    // would give them, and line spacing a little more than the height: the
    // layout holds, and grows with the font, never shrinking.
    double previous = 1;
    for (int height = 6; height <= 60; ++height) {
        const double k = height / 14.0;
        const auto grown = [k](QSize s) {
            return QSize(int(std::ceil(s.width() * k)), int(std::ceil(s.height() * k)));
        };
        Measures m = Font(height, grown({64, 22}), grown({80, 22}), grown({210, 20}),
                          grown({130, 14}), height + height / 10);
        m.tipChrome = 2;
        const design::Layout l = design::LayOut(m);
        QVERIFY2(Broken(m, l).isEmpty(),
                 qPrintable(QStringLiteral("%1 px: %2").arg(height).arg(Broken(m, l))));
        QVERIFY(l.factor >= previous);
        QVERIFY(l.factor >= double(height) / design::kFontHeight);
        previous = l.factor;
    }
}

void TestDesignScale::layOutInRoom_data()
{
    QTest::addColumn<Measures>("measures");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("captionsWhole");

    // 20 pt makes the window 801 x 486.
    QTest::newRow("room to spare") << k20pt << QSize(2000, 2000) << 71 / 32.0 << true;
    QTest::newRow("room for it exactly") << k20pt << QSize(801, 486) << 71 / 32.0 << true;
    QTest::newRow("unknown room") << k20pt << QSize() << 71 / 32.0 << true;
    // 800 x 600 less a frame of 4 x 24: 789.7 wide at 70/32, and every
    // caption still fits.
    QTest::newRow("20 pt on 800 x 600") << k20pt << QSize(796, 576) << 70 / 32.0 << true;
    // 219 f <= 350 from f = 1.6, below 16 pt's 58/32, and still whole.
    QTest::newRow("the height binds") << k16pt << QSize(2000, 350) << 51 / 32.0 << true;
    // 361 f <= 636: 56/32, where "Successivo" needs more than its 142 px.
    QTest::newRow("20 pt on 640 x 480") << k20pt << QSize(636, 476) << 56 / 32.0 << false;
    // Past sense, the factor stops at a quarter.
    QTest::newRow("a room of nothing") << k20pt << QSize(10, 10) << 8 / 32.0 << false;
}

void TestDesignScale::layOutInRoom()
{
    QFETCH(Measures, measures);
    QFETCH(QSize, room);
    QFETCH(double, factor);
    QFETCH(bool, captionsWhole);
    measures.room = room;

    const design::Layout l = design::LayOut(measures);
    QCOMPARE(l.factor, factor);
    if (factor > 8 / 32.0)
        QVERIFY(room.isEmpty()
                || (l.client.width() <= room.width() && l.client.height() <= room.height()));
    bool whole = true;
    for (const design::ControlRow &row : design::kControls) {
        const QSize need = measures.need[row.control];
        const QRect r = l.rect[row.control];
        if (!need.isEmpty() && (r.width() < need.width() || r.height() < need.height()))
            whole = false;
        // Every control within its parent, so within reach.
        QVERIFY2(QRect(QPoint(0, 0), ParentSize(l, row)).contains(r), row.name);
        if (row.widens)
            QVERIFY2(r.right() <= l.rect[design::cmdOK].right(), row.name);
    }
    QCOMPARE(whole, captionsWhole);
    QCOMPARE(l.client, design::LayOutAt(measures, factor).client);
    // The largest factor in the room: a step more passes it.
    if (!room.isEmpty() && factor < 71 / 32.0) {
        const QSize more = design::LayOutAt(measures, factor + 1.0 / design::kFactorSteps).client;
        QVERIFY(more.width() > room.width() || more.height() > room.height());
    }
}

void TestDesignScale::sourcePixel_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("the picture's own size") << 32;
    QTest::newRow("1.25 times") << 40;
    QTest::newRow("1.3125 times") << 42;
    QTest::newRow("1.5 times") << 48;
    QTest::newRow("an odd size") << 53;
    QTest::newRow("twice") << 64;
    QTest::newRow("2.22 times") << 71;
    QTest::newRow("three times") << 96;
}

void TestDesignScale::sourcePixel()
{
    QFETCH(int, target);
    const int source = 32;

    QList<int> runs(source, 0);
    int previous = 0;
    for (int i = 0; i < target; ++i) {
        const int s = design::SourcePixel(i, target, source);
        QVERIFY(s >= previous && s <= previous + 1); // in order, none skipped
        ++runs[s];
        previous = s;
        if (target % 2 == 0) // a symmetric picture stays symmetric
            QCOMPARE(design::SourcePixel(target - 1 - i, target, source), source - 1 - s);
        if (target % source == 0) // a whole multiple is exact
            QCOMPARE(s, i / (target / source));
    }
    QCOMPARE(previous, source - 1);
    // Every pixel of the picture shows as a whole number of pixels, as near
    // its share as that allows.
    for (int n : runs)
        QVERIFY2(n == target / source || n == (target + source - 1) / source,
                 qPrintable(QString::number(n)));
}

QTEST_APPLESS_MAIN(TestDesignScale)
#include "tst_designscale.moc"
