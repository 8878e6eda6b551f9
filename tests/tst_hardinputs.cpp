// SPDX-License-Identifier: MIT
// Hard tips files and file-system faults at start-up: whatever lies beside
// the executable under the tips file's name, the window opens with the right
// tips or the right message, or the start fails with a report that names the
// file and the system's reason; nothing hangs and a failed start stores
// nothing.

#include "buildfacts.h"
#include "fixtures.h"
#include "pipewatchdog.h"
#include "platform/executable.h"
#include "platform/filenames.h"
#include "platform/files.h"
#include "tips/tiplist.h"
#include "window/frmtip.h"
#include "window/showtipssetting.h"
#include "window/startup.h"
#include "window/tipview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestHardInputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hardContents_data();
    void hardContents();
    void notARegularFile_data();
    void notARegularFile();
    void unreadableTipsFile();
    void removedAfterExistenceTest();
    void removedDuringStart();
    void otherFailuresAreReportedInItalian_data();
    void otherFailuresAreReportedInItalian();
    void nativeNames_data();
    void nativeNames();
    void executableAsTheSystemGivesIt();
    void tipsFileInAnyFolder_data();
    void tipsFileInAnyFolder();
};

namespace {

const QString kReportStart
    = QStringLiteral("Si è verificato un errore imprevisto e il programma verrà chiuso.\n\n");

QStringList StoreContents(const TemporarySettingsStore &store)
{
    return QDir(store.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

void TestHardInputs::init()
{
    QVERIFY2(!QFileInfo(TipsFileBesideExecutable::path()).exists()
                 && !QFileInfo(TipsFileBesideExecutable::path()).isSymLink(),
             "a tips file was left behind");
}

void TestHardInputs::cleanup()
{
    const QString sPath = TipsFileBesideExecutable::path();
    if (QFileInfo(sPath).isDir())
        QDir().rmdir(sPath);
    else
        QFile::remove(sPath);
}

void TestHardInputs::hardContents_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("tips"); // each different tip once
    QTest::addColumn<bool>("scrolls");

    const auto utf16le = [](std::initializer_list<char16_t> units) {
        QByteArray bytes("\xFF\xFE");
        for (char16_t unit : units)
            bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
        return bytes;
    };

    QTest::newRow("NUL bytes") << QByteArray("uno\0due\r\n\0\r\n", 12) << 2
                               << QStringList{QString::fromUtf16(u"uno\0due", 7),
                                              QString::fromUtf16(u"\0", 1)}
                               << false;
    // 0xC3 0x28 is no UTF-8 sequence, 0xED 0xA0 0x80 would be a surrogate.
    QTest::newRow("invalid UTF-8")
        << QByteArray("\xC3(\r\n\xED\xA0\x80") << 2
        << QStringList{QStringLiteral("\u00C3("), QStringLiteral("\u00ED\u00A0\u20AC")} << false;
    // The high surrogate ends its line, the low one starts the next: they
    // are no pair across the line end.
    QTest::newRow("UTF-16 with lone surrogates")
        << utf16le({u'a', 0xD800, u'\r', u'\n', 0xDC00, u'b'}) << 2
        << QStringList{QStringLiteral("a\uFFFD"), QStringLiteral("\uFFFDb")} << false;

    QByteArray line;
    line.reserve(10 * 1024 * 1024);
    while (line.size() < 10 * 1024 * 1024)
        line.append("una parola dopo l'altra, ");
    QTest::newRow("one line of 10 MB")
        << line << 1 << QStringList{QString::fromLatin1(line)} << true;
    // No break opportunity in 10 MB: every line is cut where it is full.
    const QByteArray word(10 * 1024 * 1024, 'x');
    QTest::newRow("one word of 10 MB")
        << word << 1 << QStringList{QString::fromLatin1(word)} << true;
    // Blanks hang at a line's end, so this is one line that shows nothing.
    const QByteArray blanks(10 * 1024 * 1024, ' ');
    QTest::newRow("10 MB of blanks")
        << blanks << 1 << QStringList{QString::fromLatin1(blanks)} << false;
    QTest::newRow("a million empty lines")
        << QByteArray("\r\n").repeated(1000000) << 1000000 << QStringList{QString()} << false;
    QTest::newRow("a lone CR") << QByteArray("\r") << 1 << QStringList{QString()} << false;
    QTest::newRow("only a UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") << 0 << QStringList() << false;
    QTest::newRow("only a UTF-16 BE BOM") << QByteArray("\xFE\xFF") << 0 << QStringList() << false;
}

void TestHardInputs::hardContents()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QStringList, tips);
    QFETCH(bool, scrolls);
    TipsFileBesideExecutable file(bytes);
    TemporarySettingsStore store;
    CapturedReports reports;

    QElapsedTimer clock;
    clock.start();
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *tip = Control<TipView>(form, "lblTipText");
    // The view lays its text out when shown; a long tip then scrolls.
    QTRY_COMPARE(tip->verticalScrollBar()->isVisible(), scrolls);
    qInfo("open and laid out in %lld ms", clock.elapsed());

    QCOMPARE(reports.texts, QStringList());
    QCOMPARE(form.Tips().Count(), count);
    QSet<QString> read;
    for (qint32 iPos = 1; iPos <= form.Tips().Count(); ++iPos)
        read.insert(form.Tips().Item(iPos));
    QCOMPARE(read, QSet<QString>(tips.begin(), tips.end()));
    const auto shows = [&] {
        const QString sTip = count > 0 ? form.Tips().Item(form.TipIndex()) : QString();
        return tip->text() == sTip && !tip->visibleLines().empty()
            && tip->visibleLines().front().start == 0;
    };
    QVERIFY(shows());

    // Still answering: another tip is drawn, the label scrolls, Esc closes.
    clock.restart();
    QSignalSpy nextClicks(Control<QPushButton>(form, "cmdNextTip"), &QPushButton::clicked);
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(nextClicks.size(), 1);
    QVERIFY(shows());
    tip->verticalScrollBar()->setValue(tip->verticalScrollBar()->maximum());
    const TipView::Line last = tip->visibleLines().back();
    QCOMPARE(last.start + last.length, tip->text().size());
    QTest::keyClick(&form, Qt::Key_Escape);
    QTRY_VERIFY(!form.isVisible());
    qInfo("next tip, scroll and close in %lld ms", clock.elapsed());
    QCOMPARE(reports.texts, QStringList());
    QCOMPARE(StoreContents(store), QStringList());
}

void TestHardInputs::notARegularFile_data()
{
    QTest::addColumn<std::function<bool(const QString &)>>("make");
    using Make = std::function<bool(const QString &)>;
    QTest::newRow("a directory") << Make([](const QString &sPath) { return QDir().mkdir(sPath); });
    QTest::newRow("a named pipe") << Make([](const QString &sPath) {
        return ::mkfifo(QFile::encodeName(sPath).constData(), 0644) == 0;
    });
    // Reading /dev/zero would never end.
    QTest::newRow("a link to a device") << Make(
        [](const QString &sPath) { return QFile::link(QStringLiteral("/dev/zero"), sPath); });
}

void TestHardInputs::notARegularFile()
{
    QFETCH(std::function<bool(const QString &)>, make);
    const QString sPath = TipsFileBesideExecutable::path();
    QVERIFY(make(sPath));
    PipeWatchdog watchdog(sPath, PipeWatchdog::Waiter::Reader);
    TemporarySettingsStore store;
    CapturedReports reports;

    frmTip form;
    QVERIFY(form.Open());
    QVERIFY2(!watchdog.fired(), "start-up waited for a writer to the pipe");
    QCOMPARE(reports.texts, QStringList());
    QCOMPARE(Control<TipView>(form, "lblTipText")->text(), frmTip::MissingFileMessage());
    QCOMPARE(form.Tips().Count(), 0);
    QCOMPARE(StoreContents(store), QStringList());
}

void TestHardInputs::unreadableTipsFile()
{
    if (::geteuid() == 0)
        QSKIP("root may read every file; tests/e2e/hard.sh runs this test as another user");
    TipsFileBesideExecutable file("Non si legge.\r\n");
    QVERIFY(QFile::setPermissions(TipsFileBesideExecutable::path(), QFile::WriteOwner));
    TemporarySettingsStore store;
    CapturedReports reports;

    QCOMPARE(RunTipWindow(), 1);
    QCOMPARE(reports.texts,
             QStringList{kReportStart
                         + QStringLiteral("Impossibile aprire il file \"%1\": permesso negato.")
                               .arg(TipsFileBesideExecutable::path())});
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!widget->isVisible());
    QCOMPARE(StoreContents(store), QStringList());
}

void TestHardInputs::removedAfterExistenceTest()
{
    // The start-up's two steps, with the file removed between them.
    const QString sPath = TipsFileBesideExecutable::path();
    {
        TipsFileBesideExecutable file("Un attimo fa c'era.\r\n");
        QVERIFY(platform::FileExists(sPath));
    }
    QVERIFY(!QFileInfo::exists(sPath));
    CapturedReports reports;
    QVERIFY(!platform::RunGuarded([&] { platform::ReadWholeFile(sPath); }));
    QCOMPARE(reports.texts,
             QStringList{kReportStart
                         + QStringLiteral("Impossibile aprire il file \"%1\": file o directory "
                                          "non esistente.")
                               .arg(sPath)});
}

void TestHardInputs::removedDuringStart()
{
    // The real race: another thread removes the file and puts it back as
    // fast as it can while the program starts, until one start finds the
    // file present and then cannot open it.
    const QString sPath = TipsFileBesideExecutable::path();
    const QString sSpare = sPath + QStringLiteral(".copia");
    {
        QFile spare(sSpare);
        QVERIFY(spare.open(QIODevice::WriteOnly));
        QVERIFY(spare.write("uno\r\ndue\r\n") == 10);
    }
    const QByteArray spare = QFile::encodeName(sSpare);
    const QByteArray target = QFile::encodeName(sPath);
    std::atomic<bool> stop{false};
    std::thread toggler([&] {
        while (!stop) {
            if (::link(spare.constData(), target.constData()) == 0)
                ::unlink(target.constData());
        }
    });

    TemporarySettingsStore store;
    CapturedReports reports;
    int starts = 0;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (reports.texts.isEmpty() && clock.elapsed() < 60000) {
        ++starts;
        // A start that did open the window is closed at once.
        QTimer::singleShot(0, [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("frmTip") && widget->isVisible())
                    widget->close();
        });
        status = RunTipWindow();
    }
    stop = true;
    toggler.join();
    QFile::remove(sSpare);
    qInfo("the file vanished between the two steps after %d starts, %lld ms", starts,
          clock.elapsed());

    QCOMPARE(reports.texts,
             QStringList{kReportStart
                         + QStringLiteral("Impossibile aprire il file \"%1\": file o directory "
                                          "non esistente.")
                               .arg(sPath)});
    QCOMPARE(status, 1);
    QCOMPARE(StoreContents(store), QStringList());
}

// Failures that are not the program's own UnhandledError: the report is
// still Italian, never the library's English what().
void TestHardInputs::otherFailuresAreReportedInItalian_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("text");
    QTest::newRow("a standard exception") << std::function<void()>([] { tips::TipList().Item(1); })
                                          << QStringLiteral("Errore interno del programma.");
    QTest::newRow("no memory") << std::function<void()>([] { throw std::bad_alloc(); })
                               << QStringLiteral("Memoria insufficiente.");
    QTest::newRow("anything else")
        << std::function<void()>([] { throw 1; }) << QStringLiteral("Errore sconosciuto.");
}

void TestHardInputs::otherFailuresAreReportedInItalian()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, text);
    CapturedReports reports;
    QVERIFY(!platform::RunGuarded(fail));
    QCOMPARE(reports.texts, QStringList{kReportStart + text});
}

// Names as Linux gives them: what is not UTF-8 comes back byte for byte, and
// is shown as Qt shows it.
void TestHardInputs::nativeNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("/tmp/suggerimento");
    QTest::newRow("UTF-8") << QByteArray("/tmp/caff\xC3\xA8 \xE2\x98\x95 \xF0\x9F\x92\xA1");
    QTest::newRow("Latin-1") << QByteArray("/tmp/caff\xE8/verza.clv");
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80z");
    QTest::newRow("a cut sequence") << QByteArray("a\xE2\x82z\xF0\x9F\x92");
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAFz");
    QTest::newRow("an encoded surrogate") << QByteArray("a\xED\xA0\x80z");
    QTest::newRow("above U+10FFFF") << QByteArray("a\xF4\x90\x80\x80z");
    QTest::newRow("every high byte alone") << [] {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes.append(char(b)).append('/');
        return bytes;
    }();
    QTest::newRow("U+FFFD itself") << QByteArray("a\xEF\xBF\xBDz");
}

void TestHardInputs::nativeNames()
{
    QFETCH(QByteArray, bytes);
    const QString sName = platform::FromNativeName(bytes);
    QCOMPARE(platform::ToNativeName(sName), bytes);
    QCOMPARE(platform::DisplayName(sName), QString::fromUtf8(bytes));
    // Names that are text are that text.
    if (QByteArrayView(bytes).isValidUtf8())
        QCOMPARE(sName, QString::fromUtf8(bytes));
    else
        QVERIFY(sName != QString::fromUtf8(bytes));
}

void TestHardInputs::executableAsTheSystemGivesIt()
{
    QCOMPARE(platform::ExecutableFile(), QCoreApplication::applicationFilePath());
    QCOMPARE(platform::ExecutableFolder(), QCoreApplication::applicationDirPath());
    QCOMPARE(showtips::ProgramName(platform::ExecutableFile()), QStringLiteral("tst_hardinputs"));
}

// A tips file in a folder of any name the system allows is found and read
// by the path the program builds, and a failure names the folder as the
// user can read it. The program itself in such folders: tests/e2e/names.sh.
void TestHardInputs::tipsFileInAnyFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("Latin-1 bytes") << QByteArray("caff\xE8");
    QTest::newRow("a leading dot") << QByteArray(".suggerimenti");
    QTest::newRow("dots and spaces") << QByteArray("versione 1.0 . finale");
    QTest::newRow("a backslash") << QByteArray("C:\\Programmi");
    QTest::newRow("UTF-8") << QByteArray("caff\xC3\xA8");
}

void TestHardInputs::tipsFileInAnyFolder()
{
    QFETCH(QByteArray, folder);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + folder;
    QVERIFY(::mkdir(path.constData(), 0755) == 0);
    const QByteArray bytes("Un suggerimento.\r\nUn altro.\r\n");
    const QByteArray file = path + "/" SUGGERIMENTO_TIPS_FILE;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);

    // As frmTip joins them.
    const QString sFolder = platform::FromNativeName(path);
    const QString sFile
        = sFolder + platform::PathSeparator() + QStringLiteral(SUGGERIMENTO_TIPS_FILE);
    QVERIFY(platform::FileExists(sFile));
    QCOMPARE(platform::ReadWholeFile(sFile), bytes);

    const QString sMissing = sFolder + platform::PathSeparator() + QStringLiteral("manca.clv");
    QVERIFY(!platform::FileExists(sMissing));
    CapturedReports reports;
    QVERIFY(!platform::RunGuarded([&] { platform::ReadWholeFile(sMissing); }));
    QCOMPARE(reports.texts,
             QStringList{kReportStart
                         + QStringLiteral("Impossibile aprire il file \"%1/manca.clv\": file o "
                                          "directory non esistente.")
                               .arg(QString::fromUtf8(path))});
}

QTEST_MAIN(TestHardInputs)
#include "tst_hardinputs.moc"
