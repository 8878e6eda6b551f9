// SPDX-License-Identifier: MIT
// The tip view as its users meet it: lines wrapped as one layout of the whole
// paragraph would wrap them at the viewport's width, scrolling by lines from
// any control with Page Up and Page Down, the wheel and the scroll bar,
// selection and copying that leave the focus alone, an Italian context menu,
// static text for screen readers, and odd tips that open and page at once.

#include "fixtures.h"
#include "onelayout.h"
#include "sampletext.h"
#include "window/frmtip.h"
#include "window/tipaccessible.h"
#include "window/tipview.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>

#include <set>

class TestTipView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wrapsAsOneLayoutAtTheViewportsWidth_data();
    void wrapsAsOneLayoutAtTheViewportsWidth();
    void jumpShowsTheLinesScrollingShows();
    void overriddenLinesMapOffsets();
    void linesStartAtTheirParagraphsEdge_data();
    void linesStartAtTheirParagraphsEdge();
    void scrollBarOnlyWhenNeeded();
    void scrollBarInTheStylesColours_data();
    void scrollBarInTheStylesColours();

    void pageKeysFromAnyControl_data();
    void pageKeysFromAnyControl();
    void wheelScrollsLines_data();
    void wheelScrollsLines();
    void scrollBarStepsAndPagesGoByLines_data();
    void scrollBarStepsAndPagesGoByLines();
    void oddTipsOpenPageAndClose_data();
    void oddTipsOpenPageAndClose();

    void clickAndDragLeaveTheFocus();
    void ctrlCCopiesFromAnyControl_data();
    void ctrlCCopiesFromAnyControl();
    void copiesHugeTipExactly();
    void contextMenuIsItalian();

    void accessibleAsStaticText();

private:
    QTemporaryDir m_dir;
    QString writeFile(const QByteArray &bytes);
};

namespace {

// A view at the window's tip size on a white panel, shown.
struct Panel
{
    QWidget panel;
    TipView *view;
    explicit Panel(const QString &sText)
        : view(new TipView(&panel))
    {
        panel.resize(249, 181);
        view->setGeometry(12, 56, 217, 109);
        view->setText(sText);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            qFatal("the panel was not shown");
    }
};

// Every line start that the view shows, paging from the top to the end.
std::vector<qsizetype> PagedLineStarts(TipView *view)
{
    std::set<qsizetype> starts;
    view->verticalScrollBar()->setValue(0);
    for (int page = 0; page < 100000; ++page) {
        const std::vector<TipView::Line> lines = view->visibleLines();
        for (const TipView::Line &line : lines)
            starts.insert(line.start);
        if (lines.back().start + lines.back().length >= view->text().size())
            break;
        view->scrollPages(1);
    }
    return {starts.begin(), starts.end()};
}

// Gives the control named sName the focus; null when it did not take it.
QWidget *FocusOn(frmTip &form, const QString &sName)
{
    auto *control = Control<QWidget>(form, sName.toLatin1().constData());
    control->setFocus();
    return QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }) ? control
                                                                                         : nullptr;
}

// Every line start of the view's tip, from the top, as its line model has
// them.
std::vector<qsizetype> ModelLineStarts(TipView *view)
{
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; start >= 0; start = view->lines().nextLineStart(start))
        starts.push_back(start);
    return starts;
}

} // namespace

void TestTipView::initTestCase()
{
    // As the program's start-up does.
    InstallTipViewAccessibility();
}

void TestTipView::init()
{
    QVERIFY(m_dir.isValid());
}

void TestTipView::cleanup()
{
    QFile::remove(TipsFileBesideExecutable::path());
}

QString TestTipView::writeFile(const QByteArray &bytes)
{
    static int n = 0;
    return WriteTestFile(m_dir.filePath(QStringLiteral("tips%1.clv").arg(++n)), bytes);
}

void TestTipView::wrapsAsOneLayoutAtTheViewportsWidth_data()
{
    // How lines wrap is the line model's to test; here, that the view asks
    // it at the width of its viewport, scroll bar or not.
    QTest::addColumn<QString>("text");
    QTest::newRow("a short tip") << QStringLiteral("Premere Successivo per un altro.");
    QTest::newRow("words") << Words(3000);
    QTest::newRow("paragraphs") << frmTip::MissingFileMessage();
}

void TestTipView::wrapsAsOneLayoutAtTheViewportsWidth()
{
    QFETCH(QString, text);
    Panel panel(text);
    QCOMPARE(panel.view->lines().width(), qreal(panel.view->viewport()->width()));
    const std::vector<qsizetype> expected = OneLayoutLineStarts(
        text, panel.view->font(), panel.view->viewport()->width(), panel.view->viewport());
    const std::vector<qsizetype> shown = PagedLineStarts(panel.view);
    QCOMPARE(shown, expected);
}

void TestTipView::overriddenLinesMapOffsets()
{
    // A line after the first of an override is drawn with the override
    // opened again before its text: where a character shows, and which
    // character a click finds, are still those of one layout of the tip.
    const QString sText = QChar(0x202E) + Words(150);
    Panel panel(sText);
    const auto one = OneLayoutOf(sText, panel.view->font(), panel.view->viewport()->width(),
                                 panel.view->viewport());
    const std::vector<TipView::Line> lines = panel.view->visibleLines();
    QVERIFY(lines.size() >= 3);
    for (size_t i = 1; i < lines.size(); ++i) {
        const QTextLine reference = one->lineAt(int(i));
        // From the second character on: at the first, Qt gives the cursor
        // of the run of the characters before it, as it does on a tip's
        // first line after an override.
        for (qsizetype k = lines[i].start + 1; k < lines[i].start + lines[i].length; ++k) {
            if (sText.at(k) == QLatin1Char(' '))
                continue;
            const QRect rect = panel.view->characterRect(k);
            const qreal expected
                = qMin(reference.cursorToX(int(k)), reference.cursorToX(int(k + 1)));
            QVERIFY2(
                qAbs(rect.left() - expected) <= 1,
                qPrintable(QStringLiteral("%1: %2, not %3").arg(k).arg(rect.left()).arg(expected)));
            const qsizetype found = panel.view->offsetAt(rect.center());
            const qsizetype expectedFound = reference.xToCursor(rect.center().x());
            QVERIFY2(
                found == expectedFound,
                qPrintable(
                    QStringLiteral("%1: found %2, not %3").arg(k).arg(found).arg(expectedFound)));
        }
    }
}

namespace {

const QString kArabic
    = QStringLiteral("\u0627\u0636\u063A\u0637 \u0627\u0644\u062A\u0627\u0644\u064A "
                     "\u0644\u062A\u0631\u0649 \u0646\u0635\u064A\u062D\u0629 "
                     "\u0623\u062E\u0631\u0649 \u0641\u064A \u0643\u0644 "
                     "\u0645\u0631\u0629 ");

// Where the ink of dark text lies across the rows [top, bottom) of an
// image: its first and last columns, or an empty pair where there is none.
std::pair<int, int> InkColumns(const QImage &image, int top, int bottom)
{
    int left = image.width();
    int right = -1;
    for (int y = qMax(0, top); y < qMin(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return {left, right};
}

} // namespace

void TestTipView::linesStartAtTheirParagraphsEdge_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Arabic") << kArabic.repeated(6);
    QTest::newRow("Italian, then Arabic")
        << Words(120) + QStringLiteral("\r\n") + kArabic.repeated(4);
    QTest::newRow("Arabic, then Italian, then Hebrew") << kArabic.repeated(3)
            + QStringLiteral("\r\n") + Words(100) + QStringLiteral("\r\n")
            + QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ").repeated(6);
    QTest::newRow("Arabic with a scroll bar") << kArabic.repeated(40);
}

void TestTipView::linesStartAtTheirParagraphsEdge()
{
    // Each line of a paragraph starts at the edge that its direction reads
    // from, as a label's lines do: a right-to-left paragraph's at the right.
    // Where a line's first character is drawn, what a click there finds,
    // and where its selection shows follow.
    QFETCH(QString, text);
    Panel panel(text);
    TipView *view = panel.view;
    const int width = view->viewport()->width();
    const std::vector<TipView::Line> lines = view->visibleLines();
    QVERIFY(lines.size() >= 3);
    const QImage drawn = view->viewport()->grab().toImage();
    for (const TipView::Line &line : lines) {
        const TipLines::Paragraph &p
            = view->lines().paragraphs()[size_t(view->lines().paragraphOf(line.start))];
        const QString sParagraph = text.mid(p.start, p.end - p.start);
        const bool bRightToLeft = sParagraph.isRightToLeft();
        const QRect first = view->characterRect(line.start);
        // Of the last line, only what the view holds shows.
        if (first.bottom() >= view->viewport()->height())
            continue;
        QVERIFY(first.isValid());
        const std::pair<int, int> ink = InkColumns(drawn, first.top(), first.bottom() + 1);
        const QString sWhere = QStringLiteral("line at %1: ink %2..%3")
                                   .arg(line.start)
                                   .arg(ink.first)
                                   .arg(ink.second);
        // Only the font's side bearings lie between the ink and the edge.
        if (bRightToLeft) {
            QVERIFY2(ink.second >= width - 3, qPrintable(sWhere));
            QVERIFY2(first.right() >= width - 3, qPrintable(sWhere));
        } else {
            QVERIFY2(ink.first <= 2, qPrintable(sWhere));
            QVERIFY2(first.left() <= 2, qPrintable(sWhere));
        }
        // A click at the line's starting edge finds its start, one at the
        // other edge its end, past its trailing blank.
        const int y = first.center().y();
        const qsizetype atStart = view->offsetAt(QPoint(bRightToLeft ? width - 1 : 0, y));
        const qsizetype atEnd = view->offsetAt(QPoint(bRightToLeft ? 0 : width - 1, y));
        QVERIFY2(atStart <= line.start + 1,
                 qPrintable(sWhere + QStringLiteral(", found %1").arg(atStart)));
        QVERIFY2(atEnd >= line.start + line.length - 1,
                 qPrintable(sWhere + QStringLiteral(", found %1").arg(atEnd)));

        // The line's first character selected: the highlight lies at the
        // line's starting edge, over that character.
        view->setSelection(line.start, line.start + 1);
        const QImage selected = view->viewport()->grab().toImage();
        const QPoint at(first.left(), y);
        QVERIFY2(selected.pixel(at) != drawn.pixel(at), qPrintable(sWhere));
        const QPoint farEdge(bRightToLeft ? 0 : width - 1, at.y());
        QCOMPARE(selected.pixel(farEdge), drawn.pixel(farEdge));
        view->setSelection(0, 0);
    }
}

void TestTipView::jumpShowsTheLinesScrollingShows()
{
    // Far into a long paragraph the view lays out from shortly before the
    // point it jumps to; what it shows there must be the lines that paging
    // from the top reaches.
    const QString sText = Words(200000);
    Panel panel(sText);
    const std::vector<qsizetype> paged = PagedLineStarts(panel.view);
    const std::set<qsizetype> lines(paged.begin(), paged.end());
    QScrollBar *bar = panel.view->verticalScrollBar();
    for (int step = 1; step < 10; ++step) {
        bar->setValue(bar->maximum() / 10 * step);
        for (const TipView::Line &line : panel.view->visibleLines())
            QVERIFY2(lines.count(line.start), qPrintable(QString::number(line.start)));
        panel.view->scrollPages(-1);
        for (const TipView::Line &line : panel.view->visibleLines())
            QVERIFY2(lines.count(line.start), qPrintable(QString::number(line.start)));
    }
    bar->setValue(bar->maximum());
    QCOMPARE(panel.view->visibleLines().back().start, paged.back());
}

void TestTipView::scrollBarOnlyWhenNeeded()
{
    Panel panel(QStringLiteral("Breve."));
    QScrollBar *bar = panel.view->verticalScrollBar();
    QVERIFY(!bar->isVisible());
    QCOMPARE(panel.view->viewport()->width(), 217);

    panel.view->setText(Words(2000));
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(panel.view->viewport()->width() < 217);

    panel.view->setText(QStringLiteral("Di nuovo breve."));
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(panel.view->viewport()->width(), 217);
}

void TestTipView::scrollBarInTheStylesColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestTipView::scrollBarInTheStylesColours()
{
    // The tip's scroll bar lies on the white panel, and is drawn as any
    // scroll bar of the window: the style's handle on the style's trough,
    // not a white handle on near white. Under a dark theme too, set before
    // the window opens or while it is open.
    QFETCH(bool, dark);
    const QPalette previous = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(previous); });
    QPalette darkPalette(QColor(60, 60, 60), QColor(30, 30, 30));
    darkPalette.setColor(QPalette::WindowText, Qt::white);
    darkPalette.setColor(QPalette::ButtonText, Qt::white);

    frmTip form;
    auto *tip = Control<TipView>(form, "lblTipText");
    tip->setText(Words(3000));
    // The same scroll bar outside the panel, in the window's own colours.
    auto *plain = new QScrollBar(Qt::Vertical, &form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QScrollBar *bar = tip->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    const auto compare = [&] {
        plain->setGeometry(QRect(QPoint(0, 0), bar->size()));
        plain->setRange(bar->minimum(), bar->maximum());
        plain->setPageStep(bar->pageStep());
        plain->setValue(bar->value());
        plain->show();
        plain->raise();
        return bar->grab().toImage() == plain->grab().toImage();
    };
    QVERIFY2(compare(), "at the top");
    if (dark) {
        QApplication::setPalette(darkPalette);
        // Qt gives it to the open window's widgets through its event loop.
        QApplication::processEvents();
        QVERIFY2(compare(), "dark, at the top");
    }
    tip->scrollToOffset(tip->text().size());
    QVERIFY2(compare(), "at the end");
}

void TestTipView::pageKeysFromAnyControl_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("OK") << "cmdOK";
    QTest::newRow("Successivo") << "cmdNextTip";
    QTest::newRow("the check box") << "chkLoadTipsAtStartup";
}

void TestTipView::pageKeysFromAnyControl()
{
    QFETCH(QString, focus);
    TipsFileBesideExecutable file(Words(3000).toUtf8());
    TemporarySettingsStore store;
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    QWidget *control = FocusOn(form, focus);
    QVERIFY(control);
    QSignalSpy okClicks(Control<QPushButton>(form, "cmdOK"), &QPushButton::clicked);
    QSignalSpy nextClicks(Control<QPushButton>(form, "cmdNextTip"), &QPushButton::clicked);
    QSignalSpy boxClicks(Control<QCheckBox>(form, "chkLoadTipsAtStartup"), &QCheckBox::clicked);

    // A page down shows, at the top, the first line that was not wholly in
    // view; a page up goes back to the start.
    const std::vector<TipView::Line> before = tip->visibleLines();
    QCOMPARE(before.front().start, 0);
    QTest::keyClick(control, Qt::Key_PageDown);
    const qsizetype top = tip->visibleLines().front().start;
    QVERIFY2(top == before.back().start || top == before[before.size() - 2].start,
             qPrintable(QString::number(top)));
    QVERIFY(tip->verticalScrollBar()->value() > 0);
    QTest::keyClick(control, Qt::Key_PageDown);
    QVERIFY(tip->visibleLines().front().start > top);
    QTest::keyClick(control, Qt::Key_PageUp);
    QCOMPARE(tip->visibleLines().front().start, top);
    QTest::keyClick(control, Qt::Key_PageUp);
    QCOMPARE(tip->visibleLines().front().start, 0);
    QCOMPARE(tip->verticalScrollBar()->value(), 0);

    QCOMPARE(QApplication::focusWidget(), control);
    QVERIFY(form.isVisible());
    QCOMPARE(okClicks.size() + nextClicks.size() + boxClicks.size(), 0);
    QCOMPARE(QDir(store.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestTipView::wheelScrollsLines_data()
{
    // The angle deltas of the wheel events, in eighths of a degree (a notch
    // is 120), and the lines the tip is then scrolled down by, in notches.
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("notchesDown");
    QTest::newRow("a notch down") << QList<int>{-120} << 1;
    QTest::newRow("three notches at once") << QList<int>{-360} << 3;
    QTest::newRow("a notch down, then up in small steps") << QList<int>{-120, 30, 30, 30, 30} << 0;
    QTest::newRow("small steps short of a notch") << QList<int>{-50, -50} << 0;
    // What is left of a notch counts towards the next.
    QTest::newRow("remainders add up") << QList<int>{-50, -50, -50, -50, -50} << 2;
    QTest::newRow("a notch and a half, twice") << QList<int>{-180, -180} << 3;
}

void TestTipView::wheelScrollsLines()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, notchesDown);
    Panel panel(Words(3000));
    const std::vector<qsizetype> starts = ModelLineStarts(panel.view);
    const QPoint centre = panel.view->viewport()->rect().center();
    for (int delta : deltas) {
        QWheelEvent wheel(centre, panel.view->viewport()->mapToGlobal(centre), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel.view->viewport(), &wheel);
    }
    QCOMPARE(panel.view->visibleLines().front().start,
             starts[size_t(notchesDown * QApplication::wheelScrollLines())]);

    // Over the scroll bar, the wheel scrolls lines too.
    QScrollBar *bar = panel.view->verticalScrollBar();
    const QPoint onBar = bar->rect().center();
    QWheelEvent onBarDown(onBar, bar->mapToGlobal(onBar), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &onBarDown);
    QCOMPARE(panel.view->visibleLines().front().start,
             starts[size_t((notchesDown + 1) * QApplication::wheelScrollLines())]);
}

void TestTipView::scrollBarStepsAndPagesGoByLines_data()
{
    // The bar counts characters; its arrows and trough must still move by
    // lines, in text wider than the font's average and narrower.
    QTest::addColumn<QString>("text");
    QTest::newRow("capitals") << Words(3000).toUpper();
    QTest::newRow("wide letters") << QStringLiteral("WWM MWW MMW WMW ").repeated(150);
    QTest::newRow("CJK") << QStringLiteral(
                                "\u4ECA\u5929\u7684\u63D0\u793A\u662F\u8FD9\u6837\u7684\u3002")
                                .repeated(150);
    QTest::newRow("narrow letters") << QStringLiteral("il lilli, l'ilio ").repeated(200);
}

void TestTipView::scrollBarStepsAndPagesGoByLines()
{
    QFETCH(QString, text);
    Panel panel(text);
    TipView *view = panel.view;
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    const std::vector<qsizetype> all = ModelLineStarts(view);
    const int perPage = int(view->viewport()->height() / view->lines().lineHeight());
    const qsizetype lastTop = all[all.size() - size_t(perPage)];
    const auto topIndex = [&] {
        const qsizetype top = view->visibleLines().front().start;
        const auto at = std::lower_bound(all.begin(), all.end(), top);
        return at != all.end() && *at == top ? at - all.begin() : -1;
    };

    // An arrow: exactly one line, each time, to the last page.
    for (qsizetype i = 0; all[size_t(i)] < lastTop; ++i) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(topIndex(), i + 1);
        QCOMPARE(bar->value(), view->visibleLines().front().start);
    }
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(view->visibleLines().front().start, lastTop);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(view->visibleLines().front().start, all[all.size() - size_t(perPage) - 1]);

    // The trough: exactly a page, no line skipped, down and back up.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(topIndex(), 0);
    for (qsizetype index = 0; view->visibleLines().front().start < lastTop;) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(topIndex(), qMin(index + perPage, qsizetype(all.size()) - perPage));
        QCOMPARE(bar->value(), view->visibleLines().front().start);
        index = topIndex();
    }
    for (qsizetype index = topIndex(); index > 0;) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(topIndex(), qMax<qsizetype>(0, index - perPage));
        index = topIndex();
    }
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(view->visibleLines().front().start, lastTop);
}

void TestTipView::oddTipsOpenPageAndClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a letter and 100,000 accents")
        << QLatin1Char('a') + QString(100000, QChar(0x0301));
    QTest::newRow("3.5 million zero-width joiners") << QString(3500000, QChar(0x200D));
    QTest::newRow("10 MB of zero-width spaces") << QString(10 * 1024 * 1024 / 3, QChar(0x200B));
}

void TestTipView::oddTipsOpenPageAndClose()
{
    // A watchdog against a hang, not a measure of speed (bench/ has that):
    // each step is given far longer than it takes.
    QFETCH(QString, text);
    constexpr qint64 kBound = 20000;
    TipsFileBesideExecutable file(text.toUtf8());
    TemporarySettingsStore store;
    QElapsedTimer timer;
    timer.start();
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(tip->text(), text);
    QVERIFY2(timer.restart() < kBound, "opening");
    QWidget *control = Control<QWidget>(form, "cmdOK");
    for (int i = 0; i < 3; ++i) {
        const qsizetype top = tip->visibleLines().front().start;
        QTest::keyClick(control, Qt::Key_PageDown);
        tip->repaint();
        QVERIFY(tip->visibleLines().front().start > top);
        QVERIFY2(timer.restart() < kBound, "paging down");
    }
    tip->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    tip->repaint();
    QTest::keyClick(control, Qt::Key_PageUp);
    tip->repaint();
    QVERIFY2(timer.restart() < kBound, "to the end and a page up");
    form.close();
    QVERIFY(!form.isVisible());
    QVERIFY2(timer.restart() < kBound, "closing");
}

void TestTipView::clickAndDragLeaveTheFocus()
{
    TipsFileBesideExecutable file(
        "Un suggerimento da selezionare con il mouse, parola per parola.");
    TemporarySettingsStore store;
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *next = Control<QPushButton>(form, "cmdNextTip");
    auto *tip = Control<TipView>(form, "lblTipText");
    next->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), next);

    const int y = tip->fontMetrics().height() / 2;
    QTest::mouseClick(tip->viewport(), Qt::LeftButton, {}, QPoint(20, y));
    QCOMPARE(QApplication::focusWidget(), next);
    QVERIFY(!tip->hasSelection());

    // A drag selects what it passes over, and the focus still stays.
    QTest::mousePress(tip->viewport(), Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(
        tip->viewport(),
        QPoint(tip->fontMetrics().horizontalAdvance(QStringLiteral("Un suggerimento")), y));
    QTest::mouseRelease(
        tip->viewport(), Qt::LeftButton, {},
        QPoint(tip->fontMetrics().horizontalAdvance(QStringLiteral("Un suggerimento")), y));
    QCOMPARE(tip->selectedText(), QStringLiteral("Un suggerimento"));
    QCOMPARE(QApplication::focusWidget(), next);

    // Enter still clicks the button that has the focus: a tip is drawn and
    // the window stays.
    QSignalSpy nextClicks(next, &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(nextClicks.size(), 1);
    QVERIFY(form.isVisible());
}

void TestTipView::ctrlCCopiesFromAnyControl_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("copied");
    const QString sTip = QStringLiteral("Copiare un suggerimento è facile.");
    QTest::newRow("nothing selected, on OK") << "cmdOK" << false << sTip;
    QTest::newRow("nothing selected, on Successivo") << "cmdNextTip" << false << sTip;
    QTest::newRow("a selection, on OK") << "cmdOK" << true << QStringLiteral("suggerimento");
    QTest::newRow("a selection, on Successivo")
        << "cmdNextTip" << true << QStringLiteral("suggerimento");
    QTest::newRow("a selection, on the check box")
        << "chkLoadTipsAtStartup" << true << QStringLiteral("suggerimento");
}

void TestTipView::ctrlCCopiesFromAnyControl()
{
    QFETCH(QString, focus);
    QFETCH(bool, select);
    QFETCH(QString, copied);
    TipsFileBesideExecutable file("Copiare un suggerimento è facile.");
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    QCOMPARE(tip->focusPolicy(), Qt::NoFocus);
    QWidget *control = FocusOn(form, focus);
    QVERIFY(control);
    if (select) {
        // A double click selects the word, and leaves the focus where it was.
        const int x = tip->fontMetrics().horizontalAdvance(QStringLiteral("Copiare un sugg"));
        QTest::mouseDClick(tip->viewport(), Qt::LeftButton, {},
                           QPoint(x, tip->fontMetrics().height() / 2));
        QCOMPARE(tip->selectedText(), copied);
        QCOMPARE(QApplication::focusWidget(), control);
    }
    QApplication::clipboard()->setText(QStringLiteral("prima"));
    QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(QApplication::focusWidget(), control);

    // Ctrl+A selects the whole tip, from anywhere too.
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(tip->selectedText(), tip->text());
}

void TestTipView::copiesHugeTipExactly()
{
    QString sTip = Words(10 * 1024 * 1024);
    sTip[5 * 1024 * 1024] = QChar(0x00E8); // è, midway, so that nothing but the exact text matches
    TipsFileBesideExecutable file(sTip.toUtf8());
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QApplication::clipboard()->clear();
    QTest::keyClick(Control<QWidget>(form, "cmdOK"), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::clipboard()->text().size(), sTip.size());
    QVERIFY(QApplication::clipboard()->text() == sTip);
}

void TestTipView::contextMenuIsItalian()
{
    Panel panel(QStringLiteral("Un menu in italiano."));
    panel.view->setSelection(3, 7);
    const QPoint at(10, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel.view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(panel.view->viewport(), &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));

    QStringList entries;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().remove(QLatin1Char('&')) + QLatin1Char('|')
                    + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(
        entries,
        (QStringList{QStringLiteral("Copia|Ctrl+C"), QStringLiteral("Seleziona tutto|Ctrl+A")}));

    // Copia copies the selection.
    QApplication::clipboard()->clear();
    menu->actions().first()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("menu"));
    menu->close();
}

namespace {

QList<QAccessible::Event> g_events;
QObject *g_watched = nullptr;

void RecordEvent(QAccessibleEvent *event)
{
    if (event->object() == g_watched)
        g_events << event->type();
}

} // namespace

void TestTipView::accessibleAsStaticText()
{
    Panel panel(QStringLiteral("Una voce per tutti."));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(panel.view);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QVERIFY(!accessible->state().focusable);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Una voce per tutti."));
    QCOMPARE(accessible->childCount(), 0);

    // A new tip changes the name, and says so.
    g_watched = panel.view;
    g_events.clear();
    QAccessible::installUpdateHandler(RecordEvent);
    QAccessible::setActive(true);
    panel.view->setText(QStringLiteral("Un'altra voce."));
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Un'altra voce."));
    if (QAccessible::isActive())
        QVERIFY(g_events.contains(QAccessible::NameChanged));

    // A huge tip: a name of a few thousand characters, the whole text behind
    // the text interface.
    const QString sHuge = Words(1024 * 1024);
    panel.view->setText(sHuge);
    const QString sName = accessible->text(QAccessible::Name);
    QCOMPARE(sName.size(), TipView::kAccessibleNameCap + 1);
    QVERIFY(sHuge.startsWith(sName.chopped(1)));
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(sHuge.size()));
    QVERIFY(text->text(0, text->characterCount()) == sHuge);
    QCOMPARE(text->text(4, 16), sHuge.mid(4, 12));
    text->setSelection(0, 2, 9);
    QCOMPARE(panel.view->selectedText(), sHuge.mid(2, 7));
}

QTEST_MAIN(TestTipView)
#include "tst_tipview.moc"
