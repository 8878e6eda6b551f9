// SPDX-License-Identifier: MIT
// The environment's scale factors that could give no window on the screen
// are set aside before Qt reads them; every other value is left to Qt.
#include "scopedvariable.h"
#include "window/scalevariables.h"

#include <QTest>

#include <optional>

namespace {

// A null value is an unset variable.
const QByteArray kUnset;

} // namespace

// Tests the judging of three scale variables in three steps. UnfitScaleVariables takes the values
// as arguments and returns the names of the unfit ones, and SetAsideLine words the message from
// names and values, so both are checked by tables without touching the environment.
// SetAsideUnfitScales works on the real variables, and the last slot sets them first and looks at
// what is left.
class TestScaleVariables : public QObject
{
    Q_OBJECT

private slots:
    void judged_data();
    void judged();
    void lineNamesWhatWasSetAside_data();
    void lineNamesWhatWasSetAside();
    void environmentIsCleared();
};

void TestScaleVariables::judged_data()
{
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<QByteArray>("screens");
    QTest::addColumn<QByteArray>("fontDpi");
    QTest::addColumn<QByteArrayList>("unfit");

    const QByteArrayList none;
    // Lists of one name each, which the row with all three bad joins in the order scale, screens,
    // font dpi.
    const QByteArrayList scale{"QT_SCALE_FACTOR"};
    const QByteArrayList screens{"QT_SCREEN_SCALE_FACTORS"};
    const QByteArrayList dpi{"QT_FONT_DPI"};

    QTest::newRow("nothing set") << kUnset << kUnset << kUnset << none;
    // A value of blanks alone counts as empty too.
    QTest::newRow("empty values are none")
        << QByteArray("") << QByteArray(" ") << QByteArray("") << none;
    // What desktops set.
    QTest::newRow("scale 2") << QByteArray("2") << kUnset << kUnset << none;
    QTest::newRow("scale 1.25, blanks around") << QByteArray(" 1.25 ") << kUnset << kUnset << none;
    QTest::newRow("screens in order") << kUnset << QByteArray("1;2;1.5") << kUnset << none;
    QTest::newRow("screens by name") << kUnset << QByteArray("DP-1=2;HDMI-1=1") << kUnset << none;
    // The empty entries, between two semicolons and after the last, are skipped. A screen name
    // with no factor, as in "HDMI-1=", is unfit instead.
    QTest::newRow("screens, an empty entry") << kUnset << QByteArray("2;;1;") << kUnset << none;
    QTest::newRow("font dpi 144") << kUnset << kUnset << QByteArray("144") << none;
    // 0x60 is 96, the font dpi that counts as a factor of 1.
    QTest::newRow("font dpi in hexadecimal") << kUnset << kUnset << QByteArray("0x60") << none;
    // The lower bound is included: 0.25 passes, and 0.24 below does not.
    QTest::newRow("the bounds themselves") << QByteArray("0.25") << kUnset << kUnset << none;
    // The factors multiply: 2 * 2 * 192 / 96 = 8, the upper bound, which is included as well.
    QTest::newRow("8, all together")
        << QByteArray("2") << QByteArray("2") << QByteArray("192") << none;
    // The product is taken for each screen: 0.5 * 0.5 = 0.25 and 0.5 * 4 = 2, both within the
    // bounds.
    QTest::newRow("a small scale undone by the screen")
        << QByteArray("0.5") << QByteArray("HDMI-1=0.5;DP-1=4") << kUnset << none;

    // What gives no window, or none on the screen.
    for (const char *value : {"0", "0.0", "-0", "1e-300", "-1", "inf", "-inf", "nan", "1e400",
                              "abc", "2x", "0.24", "8.01", "100"})
        QTest::addRow("scale %s", value) << QByteArray(value) << kUnset << kUnset << scale;
    // One bad entry makes the whole variable unfit, even beside good ones as in "2;0" and "1;abc".
    for (const char *value :
         {"0", "-1", "2;0", "DP-1=2;HDMI-1=nan", "inf", "100", "HDMI-1=", "1;abc"})
        QTest::addRow("screens %s", value) << kUnset << QByteArray(value) << kUnset << screens;
    // The bounds in dpi are 96 * 0.25 = 24 and 96 * 8 = 768, so 23 and 769 lie just outside. A
    // fraction such as 96.5 is refused although its size would fit.
    for (const char *value : {"0", "-96", "96.5", "abc", "23", "769", "100000"})
        QTest::addRow("font dpi %s", value) << kUnset << kUnset << QByteArray(value) << dpi;

    // Each is judged with those kept before it.
    QTest::newRow("scale and screens, 16 in all")
        << QByteArray("4") << QByteArray("1;4") << kUnset << screens;
    // The 0 is dropped before the others are judged, leaving 4 * 192 / 96 = 8, which fits. Counted
    // in, it would make the product 0 and condemn them all.
    QTest::newRow("a bad scale does not count against the screens")
        << QByteArray("0") << QByteArray("4") << QByteArray("192") << scale;
    // 0.5 * 44 / 96 is about 0.23, under 0.25. Either value alone would pass, and the one judged
    // later is set aside.
    QTest::newRow("scale and font dpi, under a quarter in all")
        << QByteArray("0.5") << kUnset << QByteArray("44") << dpi;
    QTest::newRow("all three bad")
        << QByteArray("nan") << QByteArray("-1") << QByteArray("0") << (scale + screens + dpi);
}

void TestScaleVariables::judged()
{
    QFETCH(QByteArray, scale);
    QFETCH(QByteArray, screens);
    QFETCH(QByteArray, fontDpi);
    QFETCH(QByteArrayList, unfit);
    // The braces fill the three values by position. All are QByteArray, so a swapped pair would
    // still compile.
    QCOMPARE(design::UnfitScaleVariables({scale, screens, fontDpi}), unfit);
}

void TestScaleVariables::lineNamesWhatWasSetAside_data()
{
    // The two lists run in parallel: the value at an index belongs to the name at the same index.
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<QString>("line");

    QTest::newRow("one") << QByteArrayList{"QT_SCALE_FACTOR"} << QByteArrayList{"0"}
                         << QStringLiteral("suggerimento: QT_SCALE_FACTOR=0 non dà una finestra "
                                           "sullo schermo; la finestra si apre senza questo "
                                           "valore.");
    // Several names are joined by commas with "e" before the last, and the verb and the closing
    // words turn plural.
    QTest::newRow("three")
        << QByteArrayList{"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"}
        << QByteArrayList{"nan", "-1", "0"}
        << QStringLiteral("suggerimento: QT_SCALE_FACTOR=nan, QT_SCREEN_SCALE_FACTORS=-1 e "
                          "QT_FONT_DPI=0 non danno una finestra sullo schermo; la finestra si "
                          "apre senza questi valori.");
    // Outside input: no control character reaches the terminal, and a long
    // value is cut.
    QTest::newRow("a control character, a long value")
        << QByteArrayList{"QT_SCALE_FACTOR"} << QByteArrayList{"\x1b[2J" + QByteArray(100, '9')}
        << QStringLiteral("suggerimento: QT_SCALE_FACTOR=?[2J") + QString(36, QLatin1Char('9'))
            + QStringLiteral("… non dà una finestra sullo schermo; la finestra si apre senza "
                             "questo valore.");
}

// In the last row the value keeps 40 characters: the escape turned into "?", then "[2J" and 36 of
// the 100 nines, followed by the ellipsis.
void TestScaleVariables::lineNamesWhatWasSetAside()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArrayList, values);
    QFETCH(QString, line);
    // The line comes as bytes in the local encoding and is decoded again so that "dà" and the
    // ellipsis compare as text.
    QCOMPARE(QString::fromLocal8Bit(design::SetAsideLine(names, values)), line);
}

void TestScaleVariables::environmentIsCleared()
{
    // Two unfit values around a good one: the 2 must stay, judged without the 0 before it.
    const ScopedVariable scale("QT_SCALE_FACTOR", "0");
    const ScopedVariable screens("QT_SCREEN_SCALE_FACTORS", "2");
    const ScopedVariable dpi("QT_FONT_DPI", "-1");
    QVERIFY(design::SetAsideUnfitScales());
    // The variable must be gone, not merely empty.
    QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    QCOMPARE(qgetenv("QT_SCREEN_SCALE_FACTORS"), QByteArray("2"));
    QVERIFY(!qEnvironmentVariableIsSet("QT_FONT_DPI"));
    // A second call finds just the 2, has nothing to set aside and gives a false result.
    QVERIFY(!design::SetAsideUnfitScales());
}

// No QGuiApplication is made, so Qt itself does not scale by the values set here.
QTEST_GUILESS_MAIN(TestScaleVariables)
#include "tst_scalevariables.moc"
