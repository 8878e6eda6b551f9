// SPDX-License-Identifier: MIT
// The tip window as its user meets it: layout, start-up, keys, tips drawn,
// display, closing and the report of a failed start.

#include "buildfacts.h"
#include "fixtures.h"
#include "storefixture.h"
#include "window/controls.h"
#include "window/frmtip.h"
#include "window/picturepanel.h"
#include "window/startup.h"
#include "window/tipaccessible.h"
#include "window/tipview.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// The class the window makes each kind of control as.
const QMetaObject *ClassOf(design::Kind kind)
{
    switch (kind) {
    case design::Kind::PushButton:
        return &QPushButton::staticMetaObject;
    case design::Kind::PicturePanel:
        return &PicturePanel::staticMetaObject;
    case design::Kind::Label:
        return &QLabel::staticMetaObject;
    case design::Kind::CheckBox:
        return &QCheckBox::staticMetaObject;
    case design::Kind::TipView:
        return &TipView::staticMetaObject;
    }
    return nullptr;
}

} // namespace

class TestFrmTip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void everyControlIsInTheTable();
    void windowFrame();
    void bulbPicture();
    void whiteUnderDarkTheme();
    void settingsChangedWhileOpen_data();
    void settingsChangedWhileOpen();
    void opensWithFocusOnOk();
    void tabVisitsButtonsAndBoxOnly();
    void keys_data();
    void keys();
    void accessKeyDrawsTip();
    void accessKeyShowsFocus_data();
    void accessKeyShowsFocus();
    void closingEndsProgram_data();
    void closingEndsProgram();

    void missingFileMessage();
    void missingFileNamesLinkTarget_data();
    void missingFileNamesLinkTarget();
    void startWithoutTipsFile();
    void startThroughDanglingLink();
    void startWithTipsFile();
    void startWithEmptyTipsFile();
    void loadTipsRefuses_data();
    void loadTipsRefuses();
    void loadTipsAppends();
    void tipsReadAheadServeTheirFileOnce();

    void drawnPositionFromGenerator_data();
    void drawnPositionFromGenerator();
    void drawsAreUniform();
    void oneTipComesBack();
    void noTipsNextChangesNothing();
    void emptyTipEmptiesLabel();

    void tipIsPlainText();
    void longTipWrapsAndScrolls();
    void tipIsAccessible();
    void tipAndHeadingHaveNoNamelessHolder();
    void qtTextsAreItalian();

    void unreadableTipsFileIsReported();

private:
    QTemporaryDir m_dir;
    QString writeFile(const QString &sName, const QByteArray &bytes);
};

// Both steps act on the whole process, so once is enough. If this slot fails, Qt Test runs none of
// the tests.
void TestFrmTip::initTestCase()
{
    // The design's geometry below is that of the font it was drawn for.
    QVERIFY2(UseDesignFont(), "DejaVu Sans is not installed");
    // As the program's start-up does.
    InstallTipViewAccessibility();
}

// Open() and RunTipWindow() read the tips file beside the executable. One left there would change
// what startWithoutTipsFile() and noTipsNextChangesNothing() see, so a test does not start while
// it exists.
void TestFrmTip::init()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QFileInfo::exists(TipsFileBesideExecutable::path()), "a tips file was left behind");
}

// Runs after a failed test too, where a QVERIFY has returned early. For the link made by
// unreadableTipsFileIsReported() it removes the link, not what it points to; where there is no
// file the false result is ignored.
void TestFrmTip::cleanup()
{
    QFile::remove(TipsFileBesideExecutable::path());
}

// The folder lives as long as the test object, so a file stays for the tests that follow. Each
// test therefore uses names of its own, and "manca.clv" in loadTipsRefuses_data() must stay
// unused.
QString TestFrmTip::writeFile(const QString &sName, const QByteArray &bytes)
{
    return WriteTestFile(m_dir.filePath(sName), bytes);
}

// The column holds the control's enumerator as a number, and layout() uses it as a subscript of
// the table. The enumerators must therefore keep the order of the rows, or a row would be tested
// under another's name.
void TestFrmTip::layout_data()
{
    QTest::addColumn<int>("row");
    for (const design::ControlRow &row : design::kControls)
        QTest::newRow(row.name) << int(row.control);
}

void TestFrmTip::layout()
{
    QFETCH(int, row);
    const design::ControlRow &r = design::kControls[row];
    const QRect rect = r.rect;
    const QString caption = QString::fromUtf8(r.caption);

    frmTip form;
    QWidget *control = form.findChild<QWidget *>(QString::fromLatin1(r.name));
    QVERIFY(control);
    // The names are compared for the exact class: a cast would let a subclass pass as well.
    QCOMPARE(QLatin1String(control->metaObject()->className()),
             QLatin1String(ClassOf(r.kind)->className()));
    QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(design::ParentName(r)));
    QCOMPARE(CaptionOf(control), caption);

    // At the design's font the geometry is the table's. Only a control that
    // widens grows to the right, as its caption needs, so that it is fully
    // visible.
    const QRect actual = control->geometry();
    QCOMPARE(actual.topLeft(), rect.topLeft());
    QCOMPARE(actual.height(), rect.height());
    // With a table width of 100, a caption that needs 120 makes the control 120 wide, and one that
    // needs 80 leaves it at 100. A control that does not widen must match the table, and the next
    // check then shows whether its caption fits.
    if (r.widens)
        QCOMPARE(actual.width(), qMax(rect.width(), control->sizeHint().width()));
    else
        QCOMPARE(actual.width(), rect.width());
    if (!caption.isEmpty())
        QVERIFY2(actual.width() >= control->sizeHint().width(), "caption cut off");
    // QRect::right() is x + width - 1. A control at x 12 that is 217 wide has its right at 228, so
    // it passes in a parent of 229 or more: it may touch the edge but not cross it.
    QVERIFY(actual.right() < control->parentWidget()->width());
}

void TestFrmTip::everyControlIsInTheTable()
{
    // A control made beside the table, or a caption given beside it, would
    // be neither measured nor placed: every widget of the window and of its
    // controls is a row, and shows its row's caption. Qt's own parts of a
    // control (a scroll area's viewport and bars) are the control's.
    frmTip form;
    QStringList strays;
    // The window comes first, then each control of the table. With direct children only, a widget
    // is looked at once, under its real parent, and a nested one is not blamed on the window.
    QList<QWidget *> parents{&form};
    for (const design::ControlRow &row : design::kControls)
        parents << Control<QWidget>(form, row.name);
    for (QWidget *parent : parents)
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Qt gives the inner widgets of a scroll area names that begin with "qt_". They are
            // passed over inside a control but not directly in the window, where such a widget
            // would be a stray.
            const QString name = child->objectName();
            if (name.startsWith(QLatin1String("qt_")) && parent != &form)
                continue;
            const auto row = std::find_if(
                design::kControls.begin(), design::kControls.end(),
                [&name](const design::ControlRow &r) { return name == QLatin1String(r.name); });
            // The end of the table is tested first, because the parent test reads *row. A known
            // name under the wrong parent is a stray too; the caption is compared for a control
            // that is in its place.
            if (row == design::kControls.end()
                || parent->objectName() != QLatin1String(design::ParentName(*row)))
                strays << name + QStringLiteral(" in ") + parent->objectName();
            else if (CaptionOf(child) != QString::fromUtf8(row->caption))
                strays << name + QStringLiteral(" shows \"") + CaptionOf(child)
                        + QStringLiteral("\"");
        }
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral("; "))));
}

void TestFrmTip::windowFrame()
{
    frmTip form;
    QCOMPARE(form.objectName(), QStringLiteral("frmTip"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Suggerimento del giorno"));
    QCOMPARE(form.size(), QSize(361, 219));
    // Equal smallest and largest sizes are what keeps the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    // A widget without an icon of its own returns the application's, and the cache key tells
    // whether two icons share their data. An icon set on this window would have another key and
    // fail here.
    QVERIFY(form.windowIcon().isNull()
            || form.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey());

    // The default button takes Enter when the focus is on a control that does not use the key
    // itself. The "Enter on the check box" row of keys_data() rests on this.
    QVERIFY(Control<QPushButton>(form, "cmdOK")->isDefault());
    QVERIFY(!Control<QPushButton>(form, "cmdNextTip")->isDefault());
    QVERIFY(Control<QCheckBox>(form, "chkLoadTipsAtStartup")->isChecked());
}

void TestFrmTip::bulbPicture()
{
    frmTip form;
    auto *picture = Control<QLabel>(form, "Picture1");
    const QImage bulb = picture->pixmap().toImage();
    QCOMPARE(bulb.size(), QSize(32, 32));
    // The set holds each pixel's full value, alpha included, so the transparent surround counts
    // among the 16. Smooth scaling or a lossy format would add blended shades and go past that
    // number.
    QSet<QRgb> colours;
    for (int y = 0; y < bulb.height(); ++y)
        for (int x = 0; x < bulb.width(); ++x)
            colours.insert(bulb.pixel(x, y));
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
    QVERIFY(colours.contains(qRgb(255, 255, 0))); // the bulb
    QVERIFY(colours.contains(qRgb(0, 255, 255))); // the diamond's outline
    QVERIFY(colours.contains(qRgb(0, 0, 0))); // the exclamation mark
    QCOMPARE(bulb.pixelColor(15, 10), QColor(Qt::black)); // its stroke, mid-bulb
    QCOMPARE(qAlpha(bulb.pixel(0, 0)), 0); // outside the diamond

    // At its natural size, in the panel's top-left corner.
    QCOMPARE(picture->alignment(), Qt::AlignLeft | Qt::AlignTop);
    // A grab has the screen's pixel density while the points below are in widget units, so they
    // are multiplied by the ratio: at a ratio of 2, point 15,10 is read at pixel 30,20.
    const QImage shown = picture->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    QCOMPARE(shown.pixelColor(int(15 * ratio), int(10 * ratio)), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(int(15 * ratio), int(1 * ratio)), QColor(0, 255, 255));
    // Point 40,40 is beyond the 32 by 32 picture, so it shows the panel's own white. A stretched
    // picture could reach it.
    QCOMPARE(shown.pixelColor(int(40 * ratio), int(40 * ratio)), QColor(Qt::white));
}

void TestFrmTip::whiteUnderDarkTheme()
{
    const QPalette previous = QApplication::palette();
    // The first colour is the button's and the second the window's. The second, 30,30,30, is the
    // one expected further down where the window itself follows the theme.
    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    // White text is set on purpose: a label that took its text colour from the theme would be
    // white on the white panel and could not be read.
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);

    {
        // The inner block destroys the window before the earlier palette is put back, so the
        // window lives under the dark one from start to end.
        frmTip form;
        auto *tip = Control<TipView>(form, "lblTipText");
        tip->setText(QStringLiteral("Un suggerimento"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage shot = form.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const auto at
            = [&](int x, int y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
        QCOMPARE(at(200, 30), QColor(Qt::white)); // the panel, right of the heading
        QCOMPARE(at(200, 150), QColor(Qt::white)); // inside the tip label, below the text
        QCOMPARE(at(300, 150), QColor(30, 30, 30)); // the window itself follows the theme
        // The tip view and the heading need not draw their text with the same palette role, so
        // each is asked for its own. The cast gives the list a single element type.
        for (auto *label : {static_cast<QWidget *>(tip), Control<QWidget>(form, "Label1")}) {
            const QPalette palette = label->palette();
            QCOMPARE(palette.color(label->foregroundRole()), QColor(Qt::black));
        }
        QCOMPARE(tip->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(tip->palette().color(QPalette::Text), QColor(Qt::black));
    }
    QApplication::setPalette(previous);
}

void TestFrmTip::settingsChangedWhileOpen_data()
{
    // What a desktop changes under a running program, as a theme tool
    // does: the palette (a dark one, or the same again), the style (another,
    // or the same made anew), a style sheet of the user's, the font (larger,
    // or the same again).
    QTest::addColumn<QString>("change");
    QTest::newRow("a dark palette") << "dark";
    QTest::newRow("the same palette again") << "palette";
    QTest::newRow("another style") << "style";
    QTest::newRow("the same style made anew") << "sameStyle";
    QTest::newRow("a style sheet") << "styleSheet";
    QTest::newRow("a theme tool's update") << "themeTool";
    QTest::newRow("a larger font") << "font";
    QTest::newRow("the same font again") << "sameFont";
}

void TestFrmTip::settingsChangedWhileOpen()
{
    // The window after the change is the one a start at the new settings
    // opens: the white panel with the tip's white box inside it, its
    // controls where they would be.
    QFETCH(QString, change);
    const QPalette previousPalette = QApplication::palette();
    const QFont previousFont = QApplication::font();
    const QString previousStyle = QApplication::style()->name();
    const auto restore = qScopeGuard([&] {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(previousStyle);
        QApplication::setPalette(previousPalette);
        QApplication::setFont(previousFont);
    });
    const QString sTip = QStringLiteral("Un suggerimento, che resta lo stesso.");
    const auto open = [&](frmTip &form) {
        Control<TipView>(form, "lblTipText")->setText(sTip);
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    };

    frmTip form;
    QVERIFY(open(form));
    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    if (change == QLatin1String("dark")) {
        QApplication::setPalette(dark);
    } else if (change == QLatin1String("palette")) {
        QApplication::setPalette(QPalette(previousPalette));
    } else if (change == QLatin1String("style")) {
        QApplication::setStyle(QStringLiteral("Windows"));
    } else if (change == QLatin1String("sameStyle")) {
        QApplication::setStyle(previousStyle);
    } else if (change == QLatin1String("styleSheet")) {
        qApp->setStyleSheet(QStringLiteral("QToolTip { border: 1px solid gray; }"));
    } else if (change == QLatin1String("themeTool")) {
        // What a theme tool of the desktop does when its settings change:
        // the style made anew, the scheme's palette for the application and
        // for every widget, each set on its own, and a theme change.
        QApplication::setStyle(QStyleFactory::create(previousStyle));
        QApplication::setPalette(dark);
        for (QWidget *widget : QApplication::allWidgets()) {
            QPalette own = dark;
            own.setResolveMask(~QPalette::ResolveMask(0));
            widget->setPalette(own);
        }
        for (QWidget *widget : QApplication::allWidgets()) {
            QEvent themeChange(QEvent::ThemeChange);
            QApplication::sendEvent(widget, &themeChange);
        }
    } else if (change == QLatin1String("font")) {
        QFont larger = previousFont;
        larger.setPointSize(previousFont.pointSize() + 3);
        QApplication::setFont(larger);
    } else {
        QApplication::setFont(QFont(previousFont));
    }
    QApplication::processEvents();

    frmTip fresh;
    QVERIFY(open(fresh));
    QCOMPARE(form.size(), fresh.size());
    for (const design::ControlRow &row : design::kControls) {
        const auto *const control = Control<QWidget>(form, row.name);
        QCOMPARE(control->geometry(), Control<QWidget>(fresh, row.name)->geometry());
    }
    auto *const panel = Control<QWidget>(form, "Picture1");
    const QImage shown = panel->grab().toImage();
    QCOMPARE(shown, Control<QWidget>(fresh, "Picture1")->grab().toImage());
    // Whatever the theme, the panel and the tip's box are white.
    const qreal ratio = shown.devicePixelRatio();
    for (const QPoint &at :
         {QPoint(panel->width() - 4, 4), QPoint(panel->width() / 2, panel->height() - 20)})
        QCOMPARE(shown.pixelColor(int(at.x() * ratio), int(at.y() * ratio)), QColor(Qt::white));
}

void TestFrmTip::opensWithFocusOnOk()
{
    frmTip form;
    QVERIFY(form.Open());
    // Qt reports no focus widget while none of the program's windows is active, so the window must
    // be active before the focus can be compared.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(QApplication::focusWidget(), Control<QWidget>(form, "cmdOK"));
}

void TestFrmTip::tabVisitsButtonsAndBoxOnly()
{
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The walk starts on OK, where Open() leaves the focus. Four presses give three stops and the
    // first again, which closes the ring and shows that the tip view, the heading and the panel
    // are not in it.
    const QStringList expected{QStringLiteral("cmdNextTip"), QStringLiteral("chkLoadTipsAtStartup"),
                               QStringLiteral("cmdOK"), QStringLiteral("cmdNextTip")};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
    // From cmdNextTip one step back must cross the start of the ring and land on cmdOK, so the
    // ring holds in both directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
}

void TestFrmTip::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    // The focus reached by a click on the control, as a mouse's user
    // reaches it, rather than given.
    QTest::addColumn<bool>("clicked");

    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return) << true << false;
    QTest::newRow("keypad Enter on OK") << "cmdOK" << int(Qt::Key_Enter) << true << false;
    QTest::newRow("Esc on OK") << "cmdOK" << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Space on OK") << "cmdOK" << int(Qt::Key_Space) << true << false;
    QTest::newRow("Esc on Successivo") << "cmdNextTip" << int(Qt::Key_Escape) << true << false;
    QTest::newRow("Enter on Successivo draws")
        << "cmdNextTip" << int(Qt::Key_Return) << false << false;
    QTest::newRow("Enter after a click on Successivo draws")
        << "cmdNextTip" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Esc after a click on Successivo")
        << "cmdNextTip" << int(Qt::Key_Escape) << true << true;
    QTest::newRow("Enter on the check box")
        << "chkLoadTipsAtStartup" << int(Qt::Key_Return) << true << false;
    QTest::newRow("Enter after a click on the check box")
        << "chkLoadTipsAtStartup" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Esc on the check box")
        << "chkLoadTipsAtStartup" << int(Qt::Key_Escape) << true << false;
}

void TestFrmTip::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, clicked);
    // A click on the box stores its state.
    const TemporarySettingsStore store;

    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *control = Control<QWidget>(form, focus.toLatin1().constData());
    if (clicked)
        QTest::mouseClick(control, Qt::LeftButton);
    else
        control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QSignalSpy nextClicks(Control<QPushButton>(form, "cmdNextTip"), &QPushButton::clicked);
    // Every key that closes clicks OK: Esc too, where a dialog's own reject
    // would close the window without a click.
    QSignalSpy okClicks(Control<QPushButton>(form, "cmdOK"), &QPushButton::clicked);

    QTest::keyClick(control, Qt::Key(key));
    QTRY_COMPARE(form.isVisible(), !closes);
    QCOMPARE(nextClicks.size(), closes ? 0 : 1);
    QCOMPARE(okClicks.size(), closes ? 1 : 0);
}

void TestFrmTip::accessKeyDrawsTip()
{
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy nextClicks(Control<QPushButton>(form, "cmdNextTip"), &QPushButton::clicked);
    // The key goes to the window, not to the button, so the letter underlined in the caption has
    // to find its button.
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    // A button pressed by its access key goes down and sends clicked() a moment later, so the
    // count is waited for and not read at once.
    QTRY_COMPARE(nextClicks.size(), 1);
    QVERIFY(form.isVisible());
}

using FocusAction = std::function<void(QWidget *form)>;
// Lets the type be a column of test data. It must stand outside any namespace and before its first
// use. The std::function spelled out in closingEndsProgram_data() is the same type.
Q_DECLARE_METATYPE(FocusAction)

namespace {

// What the screen shows of the control `name` after `action` in a new
// window, once any button it pressed is up again and the window is painted.
QImage ShownAfter(const char *name, const FocusAction &action)
{
    // The window is local, so each call starts with a fresh one and has destroyed it on return. A
    // null image means that the window did not become active or that a button stayed down.
    frmTip form;
    if (!form.Open() || !QTest::qWaitForWindowActive(&form))
        return QImage();
    action(&form);
    auto *control = Control<QWidget>(form, name);
    const auto buttons = form.findChildren<QAbstractButton *>();
    if (!QTest::qWaitFor([&] {
            return std::none_of(buttons.begin(), buttons.end(),
                                [](const QAbstractButton *button) { return button->isDown(); });
        }))
        return QImage();
    // The control may sit inside the panel, where its own position counts from the panel's corner;
    // the screen grab needs it from the window's.
    const QPoint at = control->mapTo(&form, QPoint(0, 0));
    QImage shown;
    // Grabs until two pictures in a row are equal, ten at most. For pictures A, B, B the third
    // round stops and B is returned. The first is compared with a null image, so there are at
    // least two grabs. grabWindow() reads what is already on the screen, where QWidget::grab()
    // would paint anew.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents();
        const QImage now
            = form.screen()
                  ->grabWindow(form.winId(), at.x(), at.y(), control->width(), control->height())
                  .toImage();
        if (now == shown)
            break;
        shown = now;
    }
    return shown;
}

void TabTo(QWidget *form, const char *name)
{
    // Sends nothing if the control has the focus already, and gives up after eight presses so that
    // a control out of the ring cannot hold the test. From OK the box is two presses away. The
    // window must be active, or there is no focus widget to read.
    for (int i = 0; i < 8 && QApplication::focusWidget()->objectName() != QLatin1String(name); ++i)
        QTest::keyClick(form, Qt::Key_Tab);
}

} // namespace

// A focus that an access key moves, or leaves where it is, is drawn on the
// screen as the same focus reached by Tab. Compared with a focus given
// without the keyboard, the frame is there at all.
void TestFrmTip::accessKeyShowsFocus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FocusAction>("accessKey");
    QTest::addColumn<FocusAction>("tab");
    QTest::addColumn<FocusAction>("noKeyboard");

    // The rows are run after this function has returned, so the lambda is captured by copy.
    const auto box
        = [](QWidget *form) { return Control<QCheckBox>(*form, "chkLoadTipsAtStartup"); };
    // The box starts checked and each of the three actions toggles it once, so it ends unchecked
    // in all three pictures. A difference between them then comes from the focus frame and not
    // from the tick.
    QTest::newRow("Alt+M moves it to the box")
        << "chkLoadTipsAtStartup" << FocusAction([box](QWidget *form) {
               QTest::keyClick(form, Qt::Key_M, Qt::AltModifier);
               QTRY_VERIFY(!box(form)->isChecked());
           })
        << FocusAction([](QWidget *form) {
               TabTo(form, "chkLoadTipsAtStartup");
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
           })
        << FocusAction([box](QWidget *form) {
               // setFocus() without a reason does not count as keyboard focus, and click() toggles
               // the box without a key, so this picture is the one without a frame.
               box(form)->setFocus();
               box(form)->click();
           });
    // Here no action toggles the box, so it stays checked in all three pictures. The access key
    // belongs to the other button and must leave the focus where it was.
    QTest::newRow("Alt+S leaves it on the box")
        << "chkLoadTipsAtStartup" << FocusAction([box](QWidget *form) {
               box(form)->setFocus();
               QCoreApplication::processEvents();
               // The spy is made before the key is sent, and the action returns only once the
               // click has come, so the picture is taken after the access key has done its work.
               QSignalSpy clicks(Control<QPushButton>(*form, "cmdNextTip"), &QPushButton::clicked);
               QTest::keyClick(form, Qt::Key_S, Qt::AltModifier);
               QTRY_COMPARE(clicks.size(), 1);
           })
        << FocusAction([](QWidget *form) { TabTo(form, "chkLoadTipsAtStartup"); })
        << FocusAction([box](QWidget *form) { box(form)->setFocus(); });
}

void TestFrmTip::accessKeyShowsFocus()
{
    QFETCH(QString, name);
    QFETCH(FocusAction, accessKey);
    QFETCH(FocusAction, tab);
    QFETCH(FocusAction, noKeyboard);
    // Each way to the box but Tab clicks it, and a click stores its state.
    const TemporarySettingsStore store;

    const QByteArray control = name.toLatin1();
    const QImage byTab = ShownAfter(control.constData(), tab);
    QVERIFY(!byTab.isNull());
    // Without this check the last comparison would prove nothing: in a style that draws no frame,
    // all three pictures would be alike.
    QVERIFY2(byTab != ShownAfter(control.constData(), noKeyboard),
             "the style draws no keyboard focus frame: nothing to compare");
    QCOMPARE(ShownAfter(control.constData(), accessKey), byTab);
}

void TestFrmTip::closingEndsProgram_data()
{
    QTest::addColumn<std::function<void(QWidget *)>>("close");
    const auto click = [](QWidget *form) {
        QTest::mouseClick(Control<QPushButton>(*form, "cmdOK"), Qt::LeftButton);
    };
    QTest::newRow("OK") << std::function<void(QWidget *)>(click);
    QTest::newRow("Enter") << std::function<void(QWidget *)>(
        [](QWidget *form) { QTest::keyClick(form, Qt::Key_Return); });
    QTest::newRow("Esc") << std::function<void(QWidget *)>(
        [](QWidget *form) { QTest::keyClick(form, Qt::Key_Escape); });
    // The one row that does not pass through the OK button: closing the window directly must end
    // the program as well.
    QTest::newRow("close control")
        << std::function<void(QWidget *)>([](QWidget *form) { form->close(); });
}

void TestFrmTip::closingEndsProgram()
{
    QFETCH(std::function<void(QWidget *)>, close);
    TipsFileBesideExecutable tips("uno\r\ndue\r\n");
    CapturedReports reports;

    // Acts on the program's own window once its event loop runs.
    QTimer::singleShot(0, [close] {
        // The window may be visible before the window system has made it active, and
        // activeWindow() is null until then. The search by name finds it in that case.
        QWidget *form = QApplication::activeWindow();
        if (!form) {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("frmTip") && widget->isVisible())
                    form = widget;
        }
        if (form)
            close(form);
    });
    // This call blocks in the event loop, which is why the closing was queued before it. It
    // returns once the window has closed.
    QCOMPARE(RunTipWindow(), 0);
    QCOMPARE(reports.texts, QStringList());
    // topLevelWidgets() lists hidden windows too, so this shows that the window has been destroyed
    // and not just hidden.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != QLatin1String("frmTip"));
}

void TestFrmTip::missingFileMessage()
{
    // The file name is a string literal joined to its neighbours by the compiler. The space at the
    // end belongs to the text and must match as well.
    QCOMPARE(frmTip::MissingFileMessage(),
             QStringLiteral("Impossibile trovare il file " SUGGERIMENTO_TIPS_FILE "\r\n\r\n"
                            "Creare un file di testo denominato " SUGGERIMENTO_TIPS_FILE
                            " utilizzando il Blocco note e inserendo un suggerimento per ogni "
                            "riga. Inserire il file nella stessa directory dell'applicazione. "));
}

namespace {

#if defined(Q_OS_UNIX)
void MakeFolder(const QDir &dir, const char *name)
{
    if (!dir.mkpath(QString::fromUtf8(name)))
        qFatal("cannot make the folder %s", name);
}
#endif

// The paragraph that follows the missing-file message where the tips file
// is a link to the file sTarget, which is not there.
QString ToCreate(const QString &sTarget)
{
    return QStringLiteral("\r\n\r\nNella directory dell'applicazione, " SUGGERIMENTO_TIPS_FILE
                          " è un collegamento simbolico a un file che non esiste: creare invece il "
                          "file \"%1\".")
        .arg(sTarget);
}

} // namespace

// The tips file beside the program, made in `dir` by a row: links and files.
using TipsFileMaker = std::function<QString(const QDir &dir)>;
Q_DECLARE_METATYPE(TipsFileMaker)

// The file to create is the one at the end of the links, named by its
// absolute path; the message says nothing more where no link dangles.
void TestFrmTip::missingFileNamesLinkTarget_data()
{
    QTest::addColumn<TipsFileMaker>("make");
    QTest::addColumn<QString>("target");
#if defined(Q_OS_UNIX)
    const auto link = [](const QDir &dir, const char *target, const char *name) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromUtf8(name)));
        if (::symlink(target, path.constData()) != 0)
            qFatal("cannot make the link %s", path.constData());
        return QFile::decodeName(path);
    };
    QTest::newRow("an absolute link") << TipsFileMaker([link](const QDir &dir) {
        const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("etc/tips.clv")));
        MakeFolder(dir, "etc");
        MakeFolder(dir, "lib");
        return link(dir, target.constData(), "lib/" SUGGERIMENTO_TIPS_FILE);
    }) << QStringLiteral("etc/tips.clv");
    QTest::newRow("a relative link, its .. taken by the system")
        << TipsFileMaker([link](const QDir &dir) {
               MakeFolder(dir, "etc");
               MakeFolder(dir, "real/lib");
               // "lib" is a link: its ".." is "real", not the test's folder.
               link(dir, "real/lib", "lib");
               link(dir, "../../etc/tips.clv", "real/lib/" SUGGERIMENTO_TIPS_FILE);
               return dir.filePath(QStringLiteral("lib/" SUGGERIMENTO_TIPS_FILE));
           })
        << QStringLiteral("etc/tips.clv");
    QTest::newRow("a link to a link") << TipsFileMaker([link](const QDir &dir) {
        MakeFolder(dir, "lib");
        link(dir, "fine.clv", "middle.clv");
        return link(dir, "../middle.clv", "lib/" SUGGERIMENTO_TIPS_FILE);
    }) << QStringLiteral("fine.clv");
    QTest::newRow("a link into a folder that is not there")
        << TipsFileMaker([link](const QDir &dir) {
               MakeFolder(dir, "lib");
               return link(dir, "../nessuna/tips.clv", "lib/" SUGGERIMENTO_TIPS_FILE);
           })
        << QStringLiteral("nessuna/tips.clv");
    QTest::newRow("a link to a folder") << TipsFileMaker([link](const QDir &dir) {
        MakeFolder(dir, "lib");
        MakeFolder(dir, "cartella");
        return link(dir, "../cartella", "lib/" SUGGERIMENTO_TIPS_FILE);
    }) << QString();
    QTest::newRow("a loop of links") << TipsFileMaker([link](const QDir &dir) {
        link(dir, "b", "a");
        link(dir, "a", "b");
        return dir.filePath(QStringLiteral("a"));
    }) << QString();
#endif
    QTest::newRow("no file") << TipsFileMaker([](const QDir &dir) {
        return dir.filePath(QStringLiteral(SUGGERIMENTO_TIPS_FILE));
    }) << QString();
}

void TestFrmTip::missingFileNamesLinkTarget()
{
    QFETCH(TipsFileMaker, make);
    QFETCH(QString, target);
    const QDir dir(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    const QString sFile = make(dir);
    QVERIFY(!sFile.isEmpty());
    QString expected = frmTip::MissingFileMessage();
    if (!target.isEmpty())
        expected += ToCreate(QDir::cleanPath(
            QFileInfo(m_dir.path()).canonicalFilePath() + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('/') + target));
    QCOMPARE(frmTip::MissingFileMessage(sFile), expected);
}

void TestFrmTip::startWithoutTipsFile()
{
    frmTip form;
    QVERIFY(form.Open());
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(tip->text(), frmTip::MissingFileMessage());
    QCOMPARE(Control<QLabel>(form, "Label1")->text(), QStringLiteral("Non tutti sanno che..."));
    QCOMPARE(form.Tips().Count(), 0);
    // An index of 0 means that no tip has been drawn. An empty file gives 1 instead, as
    // startWithEmptyTipsFile() shows.
    QCOMPARE(form.TipIndex(), 0);
    // CR LF starts one new line: the message shows a line, an empty line, the advice.
    const std::vector<TipView::Line> lines = tip->visibleLines();
    QVERIFY(lines.size() >= 3);
    // A visible line is a start and a length within the text, without its line break. The size is
    // checked first because the subscripts below are not. The first line must also fit the view
    // unwrapped, since it is compared whole.
    const auto shown = [&](size_t i) { return tip->text().mid(lines[i].start, lines[i].length); };
    QCOMPARE(shown(0), QStringLiteral("Impossibile trovare il file " SUGGERIMENTO_TIPS_FILE));
    QCOMPARE(shown(1), QString());
    QVERIFY2(shown(2).startsWith(QStringLiteral("Creare un file")), qPrintable(shown(2)));
}

// Installed, the tips file beside the program is a link to the
// administrator's; once that is deleted, the window names it as the file to
// create.
void TestFrmTip::startThroughDanglingLink()
{
#if defined(Q_OS_UNIX)
    const QString sTarget = QFileInfo(m_dir.path()).canonicalFilePath()
        + QStringLiteral("/etc/" SUGGERIMENTO_TIPS_FILE);
    QVERIFY(QFile::link(sTarget, TipsFileBesideExecutable::path()));
    frmTip form;
    QVERIFY(form.Open());
    QCOMPARE(Control<TipView>(form, "lblTipText")->text(),
             frmTip::MissingFileMessage() + ToCreate(sTarget));
    QCOMPARE(form.Tips().Count(), 0);
#else
    QSKIP("symbolic links are made by administrators on Windows alone");
#endif
}

void TestFrmTip::startWithTipsFile()
{
    // The accented letter shows that the file is read as UTF-8, and the third tip that spaces at
    // both ends are kept. The line end after the last tip does not add a fourth.
    const QStringList tips{QStringLiteral("Primo consiglio"), QStringLiteral("Secondo: perché no?"),
                           QStringLiteral("  Terzo  ")};
    TipsFileBesideExecutable file(tips.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    frmTip form;
    QVERIFY(form.Open());
    QCOMPARE(form.Tips().Count(), 3);
    QVERIFY(form.TipIndex() >= 1 && form.TipIndex() <= 3);
    // The index counts from 1 and the list from 0: index 2 must show tips.at(1), the second tip.
    QCOMPARE(Control<TipView>(form, "lblTipText")->text(), tips.at(form.TipIndex() - 1));
    QVERIFY(Control<QCheckBox>(form, "chkLoadTipsAtStartup")->isChecked());
}

void TestFrmTip::startWithEmptyTipsFile()
{
    TipsFileBesideExecutable file{QByteArray()};
    frmTip form;
    QVERIFY(form.Open());
    QCOMPARE(Control<TipView>(form, "lblTipText")->text(), QString());
    // The file exists, so the message for a missing one is not shown. The index of 1 names no tip
    // here; compare Count() before using it.
    QCOMPARE(form.Tips().Count(), 0);
    QCOMPARE(form.TipIndex(), 1);
}

void TestFrmTip::loadTipsRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << QString();
    QTest::newRow("no such file") << m_dir.filePath(QStringLiteral("manca.clv"));
    QTest::newRow("a directory") << m_dir.path();
    QTest::newRow("a device through a link") << QStringLiteral("/dev/null");
    QTest::newRow("a folder named like the file")
        << QStringLiteral("%1/cartella/" SUGGERIMENTO_TIPS_FILE).arg(m_dir.path());
}

void TestFrmTip::loadTipsRefuses()
{
    QFETCH(QString, path);
    // The folder is made for each row, not just for the one that needs it; mkpath() also succeeds
    // when it is there already.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("cartella/" SUGGERIMENTO_TIPS_FILE))));
    frmTip form;
    auto *tip = Control<TipView>(form, "lblTipText");
    // The text is a marker: a refused load must leave the view as it was, along with the list and
    // the index.
    tip->setText(QStringLiteral("prima"));
    QCOMPARE(form.LoadTips(path), false);
    QCOMPARE(form.Tips().Count(), 0);
    QCOMPARE(form.TipIndex(), 0);
    QCOMPARE(tip->text(), QStringLiteral("prima"));
}

void TestFrmTip::loadTipsAppends()
{
    // The last line has no line end and still counts as a tip, so the file gives two.
    const QString sFile = writeFile(QStringLiteral("due.clv"), "a\r\nb");
    frmTip form;
    QVERIFY(form.LoadTips(sFile));
    QCOMPARE(form.Tips().Count(), 2);
    QVERIFY(form.LoadTips(sFile));
    QCOMPARE(form.Tips().Count(), 4);
    // Items count from 1, so the second load's tips are 3 and 4, after those of the first.
    QCOMPARE(form.Tips().Item(3), QStringLiteral("a"));
    QCOMPARE(form.Tips().Item(4), QStringLiteral("b"));
}

void TestFrmTip::tipsReadAheadServeTheirFileOnce()
{
    const QString sAhead = writeFile(QStringLiteral("prima.clv"), "a\r\nb");
    const QString sOther = writeFile(QStringLiteral("altro.clv"), "c");
    frmTip form;
    // The window takes ownership of the reading ahead, so the test keeps no pointer to it.
    form.SetTipsAhead(std::make_unique<tips::TipsFileAhead>(sAhead));
    // Another file is read as it is now, and the reading ahead waits.
    QVERIFY(form.LoadTips(sOther));
    QCOMPARE(form.Tips().Count(), 1);
    QCOMPARE(form.Tips().Item(1), QStringLiteral("c"));
    // Its own file takes it, once; a second load reads the file again.
    QVERIFY(form.LoadTips(sAhead));
    QVERIFY(form.LoadTips(sAhead));
    // One tip from the other file and two from each load of the first make five. The order checked
    // below is the order of the calls.
    QCOMPARE(form.Tips().Count(), 5);
    const QStringList expected{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"),
                               QStringLiteral("a"), QStringLiteral("b")};
    for (qint32 i = 1; i <= form.Tips().Count(); ++i)
        QCOMPARE(form.Tips().Item(i), expected.at(i - 1));
}

// The window's draws take the generator's number as it is: the largest it
// gives draws the last tip, and one just below a tip's share of [0, 1) that
// tip, where a float would have rounded up to the next.
void TestFrmTip::drawnPositionFromGenerator_data()
{
    QTest::addColumn<quint64>("bits");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("position");

    // The generator's 64 bits for the number r * 2^-52.
    const auto below
        = [](double r) { return static_cast<quint64>(std::ceil(std::ldexp(r, 52)) - 1) << 12; };
    QTest::newRow("just below two thirds, the second of three") << below(2.0 / 3.0) << 3 << 2;
    QTest::newRow("just below one third, the first of three") << below(1.0 / 3.0) << 3 << 1;
    QTest::newRow("the smallest, the first") << quint64(0) << 3 << 1;
    QTest::newRow("the largest, the last of three") << ~quint64(0) << 3 << 3;
    QTest::newRow("the largest, the one tip") << ~quint64(0) << 1 << 1;
    QTest::newRow("the largest, the last of 1000") << ~quint64(0) << 1000 << 1000;
    QTest::newRow("a half, the third of four") << (quint64(1) << 63) << 4 << 3;
}

void TestFrmTip::drawnPositionFromGenerator()
{
    QFETCH(quint64, bits);
    QFETCH(int, n);
    QFETCH(int, position);
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += QByteArray::number(i) + "\r\n";
    TipsFileBesideExecutable file(bytes);
    frmTip form;
    form.SetRandom(platform::Random([bits] { return bits; }));
    // The start seeds from the clock, which leaves the given bits as they are.
    QVERIFY(form.Open());
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(form.TipIndex(), position);
    QCOMPARE(tip->text(), QString::number(position));
    Control<QPushButton>(form, "cmdNextTip")->click();
    QCOMPARE(form.TipIndex(), position);
    QCOMPARE(tip->text(), QString::number(position));
}

void TestFrmTip::drawsAreUniform()
{
    const int n = 4;
    const int draws = 8000;
    frmTip form;
    // Each tip's text is its own index, so one comparison in the loop shows that the index and the
    // text on view belong together.
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("quattro.clv"), "1\r\n2\r\n3\r\n4\r\n")));
    auto *next = Control<QPushButton>(form, "cmdNextTip");
    auto *tip = Control<TipView>(form, "lblTipText");

    // The slots run from 0 to 5 for tips 1 to 4, so that an index just outside the range has a
    // place to be counted.
    QList<int> hits(n + 2, 0);
    for (int i = 0; i < draws; ++i) {
        next->click();
        const qint32 index = form.TipIndex();
        QVERIFY2(index >= 1 && index <= n, qPrintable(QString::number(index)));
        ++hits[index];
        QCOMPARE(tip->text(), QString::number(index));
    }
    // Sums the squared distance from the expected count, divided by that count. With 2000
    // expected, hits of 2050, 1950, 2000 and 2000 give 1.25 + 1.25 = 2.5, far below the limit.
    double chiSquare = 0;
    const double expected = double(draws) / n;
    for (int i = 1; i <= n; ++i)
        chiSquare += (hits[i] - expected) * (hits[i] - expected) / expected;
    // 3 degrees of freedom: above 21.1 happens once in 10,000 fair runs.
    QVERIFY2(chiSquare < 21.1, qPrintable(QStringLiteral("chi-square %1").arg(chiSquare)));
    QCOMPARE(hits[0], 0);
    QCOMPARE(hits[n + 1], 0);
}

void TestFrmTip::oneTipComesBack()
{
    frmTip form;
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("uno.clv"), "sempre questo\r\n")));
    auto *next = Control<QPushButton>(form, "cmdNextTip");
    // A draw does not leave out the tip on view: with a single tip it has to return the same one
    // each time.
    for (int i = 0; i < 20; ++i) {
        next->click();
        QCOMPARE(form.TipIndex(), 1);
        QCOMPARE(Control<TipView>(form, "lblTipText")->text(), QStringLiteral("sempre questo"));
    }
}

void TestFrmTip::noTipsNextChangesNothing()
{
    frmTip form;
    QVERIFY(form.Open());
    QTest::mouseClick(Control<QPushButton>(form, "cmdNextTip"), Qt::LeftButton);
    // The draw moves the index from 0 to 1 even with no tips, but the message stays on view.
    QCOMPARE(form.TipIndex(), 1);
    QCOMPARE(Control<TipView>(form, "lblTipText")->text(), frmTip::MissingFileMessage());
}

void TestFrmTip::emptyTipEmptiesLabel()
{
    frmTip form;
    QVERIFY(form.Open());
    // A lone line end is one empty tip, unlike an empty file, which holds none. Open() has put the
    // missing file message on view before this, so the empty text below shows that the tip
    // replaced it.
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("vuoto.clv"), "\r\n")));
    QCOMPARE(form.Tips().Count(), 1);
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(tip->text(), QString());
    QCOMPARE(tip->visibleLines().size(), size_t(1));
    QCOMPARE(tip->visibleLines().front().length, 0);
}

namespace {

// What the view shows, line by line, from wherever it is scrolled to.
QStringList ShownLines(TipView *tip)
{
    // The pieces carry no line breaks. Joined, they equal the text only if the tip has no breaks
    // of its own and fits the view whole, as in tipIsPlainText().
    QStringList lines;
    for (const TipView::Line &line : tip->visibleLines())
        lines << tip->text().mid(line.start, line.length);
    return lines;
}

} // namespace

void TestFrmTip::tipIsPlainText()
{
    const QString sTip
        = QStringLiteral("<b>grassetto</b> <img src=\"%1\"> &amp; <a href=\"x\">link</a>")
              .arg(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("x.png"))).toString());
    // The picture really exists, so a view that read the tip as markup could load it and would
    // show it in place of the tag.
    QImage(8, 8, QImage::Format_RGB32).save(m_dir.filePath(QStringLiteral("x.png")));
    frmTip form;
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("markup.clv"), sTip.toUtf8())));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(tip->text(), sTip);
    // Every character is shown as it stands: the lines hold the markup itself.
    QCOMPARE(ShownLines(tip).join(QString()), sTip);
    // A screen reader must get the same characters, tags included.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tip);
    QCOMPARE(accessible->text(QAccessible::Name), sTip);
}

void TestFrmTip::longTipWrapsAndScrolls()
{
    // Without a space there is no place to wrap between words, so the view has to break inside the
    // word.
    const QString sWord(3000, QLatin1Char('x'));
    frmTip form;
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("lungo.clv"), sWord.toUtf8())));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    // A long tip must not make the view grow: it keeps its place and size and scrolls instead.
    QCOMPARE(tip->geometry(), QRect(12, 56, 217, 109));
    QCOMPARE(tip->text(), sWord);
    QVERIFY(!tip->horizontalScrollBar()->isVisible());
    // The word wraps within the view, and what does not fit scrolls.
    QTRY_VERIFY(tip->verticalScrollBar()->isVisible());
    QVERIFY(tip->verticalScrollBar()->maximum() > 0);
    const QFontMetricsF metrics(tip->font());
    const QStringList lines = ShownLines(tip);
    QVERIFY(lines.size() > 3);
    for (const QString &line : lines) {
        QVERIFY(!line.isEmpty());
        QVERIFY2(metrics.horizontalAdvance(line) <= tip->viewport()->width(), qPrintable(line));
    }
    // At the bottom, the last visible line must end at character 3000, so scrolling reaches the
    // end of the tip.
    tip->verticalScrollBar()->setValue(tip->verticalScrollBar()->maximum());
    const TipView::Line last = tip->visibleLines().back();
    QCOMPARE(last.start + last.length, sWord.size());

    // Drawn again, the tip shows from its start, with nothing selected.
    tip->selectAll();
    QTest::mouseClick(Control<QPushButton>(form, "cmdNextTip"), Qt::LeftButton);
    QCOMPARE(tip->verticalScrollBar()->value(), 0);
    QCOMPARE(tip->visibleLines().front().start, 0);
    QVERIFY(!tip->hasSelection());
    QCOMPARE(tip->text(), sWord);
}

void TestFrmTip::tipIsAccessible()
{
    frmTip form;
    auto *tip = Control<TipView>(form, "lblTipText");
    QVERIFY(form.LoadTips(writeFile(QStringLiteral("voce.clv"), "Una voce\r\nUn'altra voce")));
    // Qt owns and caches the interface, so it is not deleted here. The same one is kept through
    // the draws below, which shows that it follows the view's text and holds no old copy.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tip);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), tip->text());
    for (int i = 0; i < 20; ++i) {
        Control<QPushButton>(form, "cmdNextTip")->click();
        QCOMPARE(accessible->text(QAccessible::Name), tip->text());
        // An end of -1 asks for the text up to its end.
        QCOMPARE(accessible->textInterface()->text(0, -1), tip->text());
    }
}

// A screen reader reads what holds the tip as it reads the tip: every holder
// has a name, or is a panel, which readers pass over. The panel shows the
// bulb, but as a picture it would be an image with no name.
void TestFrmTip::tipAndHeadingHaveNoNamelessHolder()
{
    frmTip form;
    QVERIFY(form.Open());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QAccessibleInterface *panel
        = QAccessible::queryAccessibleInterface(Control<QLabel>(form, "Picture1"));
    QVERIFY(panel);
    QCOMPARE(panel->role(), QAccessible::Pane);
    QCOMPARE(panel->text(QAccessible::Name), QString());
    for (const char *name : {"lblTipText", "Label1"}) {
        QAccessibleInterface *held
            = QAccessible::queryAccessibleInterface(Control<QWidget>(form, name));
        QVERIFY(held);
        QVERIFY2(!held->text(QAccessible::Name).isEmpty(), name);
        QCOMPARE(held->parent(), panel);
        QVERIFY(panel->indexOfChild(held) >= 0);
        for (QAccessibleInterface *holder = held->parent(); holder != window;
             holder = holder->parent()) {
            QVERIFY2(holder, name);
            QVERIFY2(holder->role() == QAccessible::Pane
                         || !holder->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("%1 is held by a role %2 with no name")
                                    .arg(QLatin1String(name))
                                    .arg(int(holder->role()))));
        }
    }
    QCOMPARE(panel->childCount(), 2);
}

void TestFrmTip::qtTextsAreItalian()
{
    // The window as the program runs it; the suite runs this test under
    // LANG=C, so nothing of the locale asks for Italian. The tip is long
    // enough to scroll, and the scroll bar's menu is Qt's own.
    TipsFileBesideExecutable tips(QByteArray("Una parola ").repeated(400) + "\r\n");
    QStringList entries;
    QTimer::singleShot(0, [&entries] {
        QWidget *form = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("frmTip") && widget->isVisible())
                form = widget;
        QVERIFY(form);
        // Closes the window on each way out, an early return from a failed check included.
        // Otherwise RunTipWindow() would go on waiting.
        const auto closeForm = qScopeGuard([form] { form->close(); });
        QScrollBar *bar = Control<TipView>(*form, "lblTipText")->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The menu runs a loop of its own until it closes: it is read from
        // inside that loop, then closed.
        QTimer::singleShot(0, [bar, &entries] {
            // Does the same for the menu, whose own loop would hold up the event sent below for as
            // long as it stays open.
            const auto closeMenu = qScopeGuard([] {
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
            });
            QMenu *menu = nullptr;
            // The menu is made as a child of the scroll bar once it is asked for, so it is looked
            // for again until it is there and visible.
            QTRY_VERIFY((menu = bar->findChild<QMenu *>()) && menu->isVisible());
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    entries << action->text();
        });
        const QPoint middle = bar->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, middle, bar->mapToGlobal(middle));
        // sendEvent() returns only after the menu has closed, so the timer that reads the menu has
        // to be queued before this line.
        QApplication::sendEvent(bar, &event);
    });
    // The timers write to entries by reference, which holds because this call returns before the
    // list goes out of scope.
    QCOMPARE(RunTipWindow(), 0);
    QCOMPARE(
        entries,
        QStringList({QStringLiteral("Scorri qui"), QStringLiteral("Cima"), QStringLiteral("Fondo"),
                     QStringLiteral("Pagina su"), QStringLiteral("Pagina giù"),
                     QStringLiteral("Scorri in alto"), QStringLiteral("Scorri in basso")}));
}

void TestFrmTip::unreadableTipsFileIsReported()
{
#if !defined(Q_OS_UNIX)
    QSKIP("/proc/self/mem and POSIX links are Unix's: on Windows QFile::link makes a shortcut");
#else
    // Reading /proc/self/mem from its start fails for every user, root too:
    // a file that exists and opens, but cannot be read.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), TipsFileBesideExecutable::path()));
    CapturedReports reports;
    QCOMPARE(RunTipWindow(), 1);
    QCOMPARE(reports.texts.size(), 1);
    const QString sText = reports.texts.first();
    QVERIFY2(sText.contains(QStringLiteral("Impossibile leggere il file \"%1\"")
                                .arg(TipsFileBesideExecutable::path())),
             qPrintable(sText));
    QVERIFY2(sText.contains(QStringLiteral("errore imprevisto")), qPrintable(sText));
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!widget->isVisible());
#endif
}

QTEST_MAIN(TestFrmTip)
#include "tst_frmtip.moc"
