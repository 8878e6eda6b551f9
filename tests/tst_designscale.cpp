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

int Edge(int x, double factor)
{
    return int(std::lround(x * factor));
}

// What the layout promises, checked on its own terms; empty when it holds.
QString Broken(const Measures &m, const design::Layout &l)
{
    if (l.factor < 1 || l.factor * design::kFontHeight < m.fontHeight)
        return QStringLiteral("the factor is below 1 or the font's height ratio");
    const QRect window(QPoint(0, 0), l.client);
    const QRect panel(QPoint(0, 0), l.rect[design::Picture1].size());
    const QRect box = l.rect[design::chkLoadTipsAtStartup];
    for (int c = 0; c < design::ControlCount; ++c) {
        const QRect r = l.rect[c];
        const QSize need = m.need[c];
        if (!need.isEmpty() && (r.height() < need.height() || r.width() < need.width()))
            return QStringLiteral("control %1 is smaller than its caption").arg(c);
        const bool inPanel = c == design::lblTipText || c == design::Label1;
        if (!(inPanel ? panel : window).contains(r))
            return QStringLiteral("control %1 leaves its parent").arg(c);
    }
    if (box.right() > l.rect[design::cmdOK].right())
        return QStringLiteral("the check box passes the buttons' right edge");
    const std::array<Control, 4> inWindow{design::cmdOK, design::Picture1, design::cmdNextTip,
                                          design::chkLoadTipsAtStartup};
    for (Control a : inWindow)
        for (Control b : inWindow)
            if (a < b && l.rect[a].intersects(l.rect[b]))
                return QStringLiteral("controls %1 and %2 overlap").arg(a).arg(b);
    for (const QRect &r : {l.rect[design::Label1], l.rect[design::lblTipText], l.bulb})
        for (const QRect &s : {l.rect[design::Label1], l.rect[design::lblTipText], l.bulb})
            if (r != s && r.intersects(s))
                return QStringLiteral("the panel's contents overlap");
    const int designLines = (109 - m.tipChrome) / design::kLineSpacing;
    if ((l.rect[design::lblTipText].height() - m.tipChrome) / m.tipLineSpacing < designLines)
        return QStringLiteral("the tip shows fewer lines than at the design font");
    return {};
}

} // namespace

class TestDesignScale : public QObject
{
    Q_OBJECT

private slots:
    void layOut_data();
    void layOut();
    void everyFontSize();
    void layOutInRoom_data();
    void layOutInRoom();
    void sourcePixel_data();
    void sourcePixel();
};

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
        if (c == design::chkLoadTipsAtStartup)
            expected.setWidth(
                qMax(expected.width(), measures.need[design::chkLoadTipsAtStartup].width()));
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
    for (int c = 0; c < design::ControlCount; ++c) {
        const QSize need = measures.need[c];
        const QRect r = l.rect[c];
        if (!need.isEmpty() && (r.width() < need.width() || r.height() < need.height()))
            whole = false;
        // Every control within its parent, so within reach.
        const bool inPanel = c == design::lblTipText || c == design::Label1;
        const QRect parent(QPoint(0, 0), inPanel ? l.rect[design::Picture1].size() : l.client);
        QVERIFY2(parent.contains(r), qPrintable(QString::number(c)));
    }
    QCOMPARE(whole, captionsWhole);
    QVERIFY(l.rect[design::chkLoadTipsAtStartup].right() <= l.rect[design::cmdOK].right());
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
