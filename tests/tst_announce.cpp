// SPDX-License-Identifier: MIT
// A screen reader hears each new tip: what is said of a tip, and the
// notification that the window gives for each draw, whatever has the focus.
// The suite runs it twice: on the offscreen platform, where no screen reader
// listens and nothing is announced, and on X11 with the AT-SPI bus, where
// Qt's bridge is active as it is for a screen reader's user.

#include "fixtures.h"
#include "window/frmtip.h"
#include "window/tipaccessible.h"
#include "window/tipannouncer.h"
#include "window/tipview.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>

namespace {

// What the window told screen readers, as it told them.
struct Told
{
    QAccessible::Event type;
    QObject *object;
    QAccessible::Role role;
    QString name;
    bool window; // the object has no parent widget
    bool visible;
};

QList<Told> g_told;

void Record(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    QObject *object = event->object();
    auto *widget = qobject_cast<QWidget *>(object);
    g_told.append({event->type(), object, iface ? iface->role() : QAccessible::NoRole,
                   iface ? iface->text(QAccessible::Name) : QString(),
                   widget && !widget->parentWidget(), widget && widget->isVisible()});
}

QList<Told> Announcements()
{
    QList<Told> shown;
    for (const Told &told : std::as_const(g_told))
        if (told.type == QAccessible::ObjectShow && told.role == QAccessible::Notification)
            shown << told;
    return shown;
}

// A screen reader listens in the run that says so; there every draw is
// announced, and nowhere else.
bool Listening()
{
    return qEnvironmentVariableIsSet("SUGGERIMENTO_EXPECT_SCREEN_READER");
}

} // namespace

class TestAnnounce : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void announcementOf_data();
    void announcementOf();

    void drawIsAnnounced_data();
    void drawIsAnnounced();
    void sameTipAgainIsAnnounced();
    void hugeTipIsAnnouncedByItsStart();

private:
    QTemporaryDir m_dir;
};

void TestAnnounce::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // As the program's start-up does.
    InstallTipViewAccessibility();
    if (Listening())
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    else
        QVERIFY(!QAccessible::isActive());
    QAccessible::installUpdateHandler(Record);
}

void TestAnnounce::init()
{
    g_told.clear();
}

void TestAnnounce::cleanupTestCase()
{
    QAccessible::installUpdateHandler(nullptr);
}

void TestAnnounce::announcementOf_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("said");

    const QString word = QStringLiteral("parola ");
    const QChar ellipsis(0x2026);
    // 71 words of 7 characters: 497, the last a blank.
    const QString words = word.repeated(71);
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << QStringLiteral("Un suggerimento.")
                           << QStringLiteral("Un suggerimento.");
    const QString exactly = words + QStringLiteral("fin");
    QTest::newRow("at the cap, whole") << exactly << exactly;
    QTest::newRow("past the cap, cut at the last blank")
        << words + QStringLiteral("fine") << words.left(words.size() - 1) + ellipsis;
    QTest::newRow("blank right at the cap")
        << words + QStringLiteral("fin altro") << words + QStringLiteral("fin") + ellipsis;
    QTest::newRow("blanks before the cut go") << word.repeated(70) + QStringLiteral("       oltre")
                                              << word.repeated(70).trimmed() + ellipsis;
    QTest::newRow("a line end is a blank") << word.repeated(60) + QStringLiteral("fine\r\n")
            + QString(100, u'x') << word.repeated(60) + QStringLiteral("fine") + ellipsis;
    QTest::newRow("one long word, cut at the cap")
        << QString(600, u'a') << QString(500, u'a') + ellipsis;
    QTest::newRow("a blank at half the cap is used") << QString(250, u'a') + QLatin1Char(' ')
            + QString(400, u'b') << QString(250, u'a') + ellipsis;
    QTest::newRow("a blank just before half is not")
        << QString(249, u'a') + QLatin1Char(' ') + QString(400, u'b')
        << QString(249, u'a') + QLatin1Char(' ') + QString(250, u'b') + ellipsis;
    QTest::newRow("a blank only early on is not used") << QStringLiteral("a ")
            + QString(600, u'b') << QStringLiteral("a ") + QString(498, u'b') + ellipsis;
    // U+1F4A1 is two UTF-16 units: the cap falls between them.
    const QString bulbs = QString(499, u'c') + QString::fromUtf8("\U0001F4A1").repeated(10);
    QTest::newRow("never inside a character") << bulbs << QString(499, u'c') + ellipsis;
}

void TestAnnounce::announcementOf()
{
    QFETCH(QString, tip);
    QFETCH(QString, said);
    const QString actual = AnnouncementOf(tip);
    QCOMPARE(actual, said);
    QVERIFY(actual.size() <= kAnnouncementCap + 1);
}

void TestAnnounce::drawIsAnnounced_data()
{
    QTest::addColumn<std::function<void(QWidget *)>>("draw");
    QTest::addColumn<QString>("focus");

    QTest::newRow("click on Successivo") << std::function<void(QWidget *)>([](QWidget *form) {
        QTest::mouseClick(Control<QPushButton>(*form, "cmdNextTip"), Qt::LeftButton);
    }) << "cmdNextTip";
    // Alt+S draws without moving the focus from OK.
    QTest::newRow("Alt+S") << std::function<void(QWidget *)>([](QWidget *form) {
        QTest::keyClick(form, Qt::Key_S, Qt::AltModifier);
    }) << "cmdOK";
    QTest::newRow("Space on Successivo") << std::function<void(QWidget *)>([](QWidget *form) {
        auto *next = Control<QPushButton>(*form, "cmdNextTip");
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Space);
    }) << "cmdNextTip";
}

void TestAnnounce::drawIsAnnounced()
{
    QFETCH(std::function<void(QWidget *)>, draw);
    QFETCH(QString, focus);

    TipsFileBesideExecutable tips("Primo suggerimento\r\nSecondo suggerimento\r\nTerzo\r\n");
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The first tip is read with the window as it opens, not announced.
    QCOMPARE(Announcements().size(), 0);

    auto *tip = Control<TipView>(form, "lblTipText");
    QSignalSpy clicks(Control<QPushButton>(form, "cmdNextTip"), &QPushButton::clicked);
    for (int i = 1; i <= 3; ++i) {
        draw(&form);
        QTRY_COMPARE(clicks.size(), i);
        const QList<Told> said = Announcements();
        if (!Listening()) {
            QCOMPARE(said.size(), 0);
            continue;
        }
        QCOMPARE(said.size(), i);
        QCOMPARE(said.last().name, tip->text());
        // Of an object outside the window, never on screen.
        QVERIFY(said.last().window);
        QVERIFY(!said.last().visible);
        QVERIFY(said.last().object != &form);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }
    // One object says every tip, and only while a screen reader listens;
    // nothing else of the window's is shown.
    int notifications = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QVERIFY(widget == &form || !widget->isVisible());
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
            notifications += iface->role() == QAccessible::Notification ? 1 : 0;
    }
    QCOMPARE(notifications, Listening() ? 1 : 0);
}

void TestAnnounce::sameTipAgainIsAnnounced()
{
    TipsFileBesideExecutable tips("L'unico suggerimento\r\n");
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 3; ++i)
        Control<QPushButton>(form, "cmdNextTip")->click();
    QCOMPARE(Announcements().size(), Listening() ? 3 : 0);
    for (const Told &told : Announcements())
        QCOMPARE(told.name, QStringLiteral("L'unico suggerimento"));
}

void TestAnnounce::hugeTipIsAnnouncedByItsStart()
{
    // A tip of 4 MB, words and blanks.
    const QByteArray huge = QByteArray("Una parola lunga ").repeated(4 << 16);
    TipsFileBesideExecutable tips(huge + "\r\nbreve\r\n");
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    // Draws are random: eight at least, and on until the huge tip came, so
    // that both tips are met whatever the draws.
    int draws = 0;
    int hugeDraws = 0;
    while (draws < 8 || (hugeDraws == 0 && draws < 256)) {
        Control<QPushButton>(form, "cmdNextTip")->click();
        ++draws;
        if (tip->text().size() > kAnnouncementCap)
            ++hugeDraws;
    }
    QVERIFY(hugeDraws > 0);
    for (const Told &told : std::as_const(g_told))
        QVERIFY2(told.name.size() <= TipView::kAccessibleNameCap + 1,
                 qPrintable(QString::number(told.name.size())));
    const QList<Told> said = Announcements();
    QCOMPARE(said.size(), Listening() ? draws : 0);
    const QString start = AnnouncementOf(QString::fromLatin1(huge));
    QVERIFY(start.size() <= kAnnouncementCap + 1);
    int hugeSaid = 0;
    for (const Told &told : said) {
        QVERIFY(told.name.size() <= kAnnouncementCap + 1);
        if (told.name == start)
            ++hugeSaid;
        else
            QCOMPARE(told.name, QStringLiteral("breve"));
    }
    QCOMPARE(hugeSaid, Listening() ? hugeDraws : 0);
}

QTEST_MAIN(TestAnnounce)
#include "tst_announce.moc"
