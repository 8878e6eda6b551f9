// SPDX-License-Identifier: MIT
// The bulb on a screen of more device pixels than logical ones, as CTest runs
// this with QT_SCALE_FACTOR: drawn in the device's pixels, each one a pixel
// of the picture, never a blend; at scale 1 the 32 x 32 picture itself.

#include "fixtures.h"
#include "window/designscale.h"
#include "window/frmtip.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>

// The picture the program draws, read here to know its colours.
#include "resources/bulb.xpm"

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void bulbIsPixelArt_data();
    void bulbIsPixelArt();

private:
    qreal m_ratio = 1;
};

void TestHiDpi::initTestCase()
{
    QVERIFY2(UseDesignFont(), "DejaVu Sans is not installed");
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        m_ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    QVERIFY(m_ratio >= 1);
}

void TestHiDpi::cleanup()
{
    QApplication::setFont(DesignFont());
}

void TestHiDpi::bulbIsPixelArt_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("bulbSize"); // device-independent pixels
    QTest::newRow("design font") << 9 << 32;
    // The design at 58/32 (DejaVu Sans 16 pt is 25 px tall, the design's 14).
    QTest::newRow("16 pt") << 16 << 58;
}

void TestHiDpi::bulbIsPixelArt()
{
    QFETCH(int, points);
    QFETCH(int, bulbSize);

    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
    frmTip form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatioF(), m_ratio);
    // The font's factor is in logical pixels, whatever the screen's scale.
    if (points == 9)
        QCOMPARE(form.size(), QSize(361, 219));

    auto *picture = Control<QLabel>(form, "Picture1");
    const QPixmap bulb = picture->pixmap();
    const int pixels = qRound(bulbSize * m_ratio);
    QCOMPARE(bulb.devicePixelRatio(), m_ratio);
    QCOMPARE(bulb.size(), QSize(pixels, pixels));

    // The picture's pixels as the panel shows them, on white.
    QImage source(bulb_xpm);
    QImage onWhite(source.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (qAlpha(source.pixel(x, y)) == 255)
                onWhite.setPixel(x, y, source.pixel(x, y));
    QSet<QRgb> palette;
    for (int y = 0; y < onWhite.height(); ++y)
        for (int x = 0; x < onWhite.width(); ++x)
            palette.insert(onWhite.pixel(x, y));

    // What the window shows in the panel's corner, in device pixels: only the
    // picture's colours, none blended, each device pixel the picture's pixel
    // under it, at the device's size.
    const QImage shot = form.grab().toImage();
    QCOMPARE(shot.devicePixelRatio(), m_ratio);
    const QPoint corner = picture->mapTo(&form, QPoint(0, 0)) * m_ratio;
    QSet<QRgb> shown;
    for (int j = 0; j < pixels; ++j) {
        for (int i = 0; i < pixels; ++i) {
            const QRgb pixel = shot.pixel(corner + QPoint(i, j));
            shown.insert(pixel);
            QVERIFY2(palette.contains(pixel),
                     qPrintable(QStringLiteral("a blended colour %1 at %2,%3")
                                    .arg(pixel, 8, 16, QLatin1Char('0'))
                                    .arg(i)
                                    .arg(j)));
            const QPoint under(design::SourcePixel(i, pixels, 32),
                               design::SourcePixel(j, pixels, 32));
            if (pixel != onWhite.pixel(under))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 is not the picture's %3,%4")
                                     .arg(i)
                                     .arg(j)
                                     .arg(under.x())
                                     .arg(under.y())));
        }
    }
    QVERIFY2(shown.size() <= 16, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.contains(qRgb(255, 255, 0))); // the bulb
    QVERIFY(shown.contains(qRgb(0, 255, 255))); // the diamond's outline
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
