// SPDX-License-Identifier: MIT
// What the programs decide before any window: the options they answer, and
// what they say of a display that is missing.
#include "platform/commandline.h"
#include "platform/graphicalstart.h"
#include "scopedvariable.h"

#include <QTest>

// Tests how a start reads its arguments and the environment. The _data slots fill tables, and Qt
// Test runs the slot of the same name once per row, fetching the columns by name. Option rows pass
// through AskedOption as plain lists, while display rows are put into environment variables that
// NoDisplayNamed and DisplayProblem then read. The help text and the message guard are checked
// without a table. The metatype declared here lets StandardOption be the type of a column.
Q_DECLARE_METATYPE(platform::StandardOption)

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void askedOption_data();
    void askedOption();
    void helpText();
    void display_data();
    void display();
    void guardPassesMessagesOn();
};

void TestProgramStart::askedOption_data()
{
    using platform::StandardOption;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StandardOption>("asked");
    QTest::addColumn<QString>("unknown");

    // Puts a program name in front, so the list has the shape of QCoreApplication::arguments(),
    // and args({}) is a start with no arguments. The words are read as UTF-8 so that the "ì" of
    // "--help=sì" arrives whole.
    const auto args = [](std::initializer_list<const char *> words) {
        QStringList list{QStringLiteral("suggerimento")};
        for (const char *word : words)
            list << QString::fromUtf8(word);
        return list;
    };
    // Rows that expect no unknown option leave out the last argument. The empty string it then
    // gives also equals a null QString in QCOMPARE, so sUnknown may be either.
    const auto row = [](const char *name, const QStringList &arguments, StandardOption asked,
                        const char *unknown = "") {
        // The values must be streamed in the order the columns were added, with the same types.
        QTest::newRow(name) << arguments << asked << QString::fromUtf8(unknown);
    };
    row("none", args({}), StandardOption::None);
    row("--help", args({"--help"}), StandardOption::Help);
    row("-h", args({"-h"}), StandardOption::Help);
    row("-help", args({"-help"}), StandardOption::Help);
    row("--version", args({"--version"}), StandardOption::Version);
    row("-version", args({"-version"}), StandardOption::Version);
    // Rank decides here, not position: --version comes first and still loses.
    row("both: help wins", args({"--version", "--help"}), StandardOption::Help);
    // Help also outranks an unknown option typed before it. Version does not, as the row "unknown
    // before --version" shows.
    row("help after an unknown option", args({"--nonesuch", "--help"}), StandardOption::Help);
    row("after a file", args({"verza.clv", "--version"}), StandardOption::Version);
    row("a file", args({"/tmp/verza.clv"}), StandardOption::None);
    row("a URL", args({"file:///tmp/verza.clv"}), StandardOption::None);
    // A bare -- ends the options, so the --help after it counts as a file name.
    row("a file named after --", args({"--", "--help"}), StandardOption::None);
    // A dash with nothing after it is an ordinary argument, not an unknown option.
    row("a lone dash", args({"-"}), StandardOption::None);
    // Slips of the keyboard are named as typed, the first of them.
    row("unknown", args({"--nonesuch"}), StandardOption::Unknown, "--nonesuch");
    row("--versione", args({"--versione"}), StandardOption::Unknown, "--versione");
    row("-V", args({"-V"}), StandardOption::Unknown, "-V");
    // Case matters: neither -V nor --HELP is taken for its lower-case form.
    row("--HELP", args({"--HELP"}), StandardOption::Unknown, "--HELP");
    // The word is reported whole, with its value, and is not cut at the equals sign.
    row("--help with a value", args({"--help=sì"}), StandardOption::Unknown, "--help=sì");
    row("unknown before --version", args({"--versione", "--version"}), StandardOption::Unknown,
        "--versione");
    // The file name is passed over, -x is reported, and -y after it is not mentioned.
    row("the first of two", args({"verza.clv", "-x", "-y"}), StandardOption::Unknown, "-x");
    // Qt's own options are no options of the program; read letter by
    // letter, "-stylesheet" and "-graphicssystem" would hold an -h.
    row("Qt's -platform", args({"-platform", "offscreen"}), StandardOption::Unknown, "-platform");
    row("Qt's -stylesheet", args({"-stylesheet", "x.qss"}), StandardOption::Unknown, "-stylesheet");
    row("Qt's -style=", args({"-style=fusion"}), StandardOption::Unknown, "-style=fusion");
    // Short options are not bundled: -hv is one unknown word, not -h followed by -v.
    row("-hv is no -h", args({"-hv"}), StandardOption::Unknown, "-hv");
}

void TestProgramStart::askedOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(platform::StandardOption, asked);
    QFETCH(QString, unknown);
    const platform::AskedOptions found = platform::AskedOption(arguments);
    QCOMPARE(found.option, asked);
    QCOMPARE(found.sUnknown, unknown);
}

void TestProgramStart::helpText()
{
    const QString sText = platform::HelpText(QStringLiteral("suggerimento-avvio"),
                                             QStringLiteral("Fa una cosa.\n"));
    QVERIFY2(
        sText.startsWith(QStringLiteral("Uso: suggerimento-avvio [OPZIONE]\nFa una cosa.\n\n")),
        qPrintable(sText));
    // The line break before and the blank after pin the option to the start of its line and to its
    // full name.
    QVERIFY(sText.contains(QStringLiteral("\n  -h, --help ")));
    // Six blanks set --version under --help: two of indent and four for the width of "-h, ".
    QVERIFY(sText.contains(QStringLiteral("\n      --version ")));
    // What becomes of the rest: Qt's options named as not supported.
    QVERIFY(sText.contains(QStringLiteral("stato 2")));
    // The line break inside the expected text pins where the paragraph wraps, so rewording the
    // help can move it and fail here.
    QVERIFY(sText.contains(QStringLiteral(
        "Le opzioni di Qt (-platform, -style, -display, ...) non\nsono supportate")));
    QVERIFY(sText.endsWith(
        QStringLiteral("Ogni altro argomento, come il nome di un file, è\nignorato.\n")));
    // No line may pass 79 characters, so the help fits a terminal of 80 columns. The empty piece
    // after the last line break passes too.
    for (const QString &sLine : sText.split(QLatin1Char('\n')))
        QVERIFY2(sLine.size() <= 79, qPrintable(sLine));
}

// Where the environment names no display for certain, and how the problem
// is worded: the launcher decides by the first, and the window's line says
// the second.
void TestProgramStart::display_data()
{
    // The first four columns are the environment, where a null QByteArray is a variable not set.
    // bNone is what NoDisplayNamed must return and problem what DisplayProblem must say.
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<bool>("bNone");
    QTest::addColumn<QString>("problem");

    // Also expected in rows where bNone is false: the launcher cannot be certain beforehand, yet
    // the wording after a failed start is the same.
    const QString none = QStringLiteral(
        "nessun display grafico trovato (DISPLAY e WAYLAND_DISPLAY non sono impostate)");
    const auto unreachable = [](const char *named) {
        return QStringLiteral("il display grafico indicato non è raggiungibile (%1)")
            .arg(QString::fromUtf8(named));
    };
    const auto platform = [](const char *name) {
        return QStringLiteral(
                   "la piattaforma grafica \"%1\" indicata da QT_QPA_PLATFORM non si avvia")
            .arg(QString::fromUtf8(name));
    };
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                 << true << none;
    QTest::newRow("X11 asked, no display")
        << QByteArray() << QByteArray() << QByteArray("xcb") << QByteArray() << true << none;
    QTest::newRow("an X11 session, no display")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("x11") << true << none;
    QTest::newRow("DISPLAY") << QByteArray(":97") << QByteArray() << QByteArray() << QByteArray()
                             << false << unreachable("DISPLAY=:97");
    QTest::newRow("WAYLAND_DISPLAY")
        << QByteArray() << QByteArray("wayland-9") << QByteArray() << QByteArray() << false
        << unreachable("WAYLAND_DISPLAY=wayland-9");
    // Both variables are listed with their values, DISPLAY first.
    QTest::newRow("both") << QByteArray(":97") << QByteArray("wayland-9") << QByteArray()
                          << QByteArray() << false
                          << unreachable("DISPLAY=:97, WAYLAND_DISPLAY=wayland-9");
    // Qt's Wayland plug-in finds wayland-0 by itself.
    QTest::newRow("a Wayland session, nothing named")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("wayland") << false << none;
    // What follows the colon is options, so this still counts as Wayland.
    QTest::newRow("Wayland asked, with options")
        << QByteArray() << QByteArray() << QByteArray("wayland:nonesuch") << QByteArray() << false
        << none;
    // Any Wayland platform, its EGL one too, finds no display with none named.
    QTest::newRow("Wayland's EGL platform, no display")
        << QByteArray() << QByteArray() << QByteArray("wayland-egl") << QByteArray() << false
        << none;
    // This platform needs no display, so a missing one cannot be the cause and the message blames
    // the platform itself.
    QTest::newRow("offscreen needs none") << QByteArray() << QByteArray() << QByteArray("offscreen")
                                          << QByteArray() << false << platform("offscreen");
    // The message names the first entry of the list without its options: "vnc:size=800x600;xcb"
    // gives "vnc". The xcb after it does not make the missing display certain.
    QTest::newRow("vnc with options, then xcb")
        << QByteArray() << QByteArray() << QByteArray("vnc:size=800x600;xcb") << QByteArray()
        << false << platform("vnc");
    // The platform is blamed although DISPLAY is set, so an unknown platform name outweighs a
    // named display.
    QTest::newRow("an unknown platform")
        << QByteArray(":97") << QByteArray() << QByteArray("nonesuch") << QByteArray() << false
        << platform("nonesuch");
}

void TestProgramStart::display()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, session);
    QFETCH(bool, bNone);
    QFETCH(QString, problem);
    // All four variables are given in every row, the null ones too, since a DISPLAY from the
    // session running the tests would otherwise change the result. They are named locals so that
    // they outlive both calls below.
    const ScopedVariable displayVariable("DISPLAY", display);
    const ScopedVariable waylandVariable("WAYLAND_DISPLAY", wayland);
    const ScopedVariable platformVariable("QT_QPA_PLATFORM", platform);
    const ScopedVariable sessionVariable("XDG_SESSION_TYPE", session);
    // The local variable platform does not hide the namespace here, because a name before :: is
    // looked up among namespaces and types, not variables.
    QCOMPARE(platform::NoDisplayNamed(), bNone);
    QCOMPARE(platform::DisplayProblem(), problem);
}

// A start that goes well says all that Qt said meanwhile, after it. The
// failure itself ends the program: the end-to-end tests see it.
void TestProgramStart::guardPassesMessagesOn()
{
    // Expected messages must be announced before they are sent. Qt Test fails the function if one
    // never arrives, which is how this test notices a message the guard swallowed.
    QTest::ignoreMessage(QtWarningMsg, "held while the application is made");
    QTest::ignoreMessage(QtInfoMsg, "and this too");
    {
        // The inner block ends the guard's life before the checks that follow it.
        platform::GraphicalStartGuard guard(QStringLiteral("Impossibile"),
                                            QStringLiteral("Chiusa"));
        qWarning("held while the application is made");
        qInfo("and this too");
    }
    // The pattern matches any warning with text, so from here on a held warning that came late or
    // twice would fail the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    qDebug("after the guard, as usual");
}

// Runs with a QCoreApplication, so the test needs no display of its own while it changes the
// variables that name one.
QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
