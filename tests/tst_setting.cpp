// SPDX-License-Identifier: MIT
// The show-at-startup setting: what each click stores, where, and when it
// cannot be stored.

#include "fixtures.h"
#include "pipewatchdog.h"
#include "platform/filenames.h"
#include "platform/settingsstore.h"
#include "window/frmtip.h"
#include "window/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <functional>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

class TestSetting : public QObject
{
    Q_OBJECT

private slots:
    void programName_data();
    void programName();
    void clicksStoreTheValue_data();
    void clicksStoreTheValue();
    void storedZeroChangesNothingAtStart();
    void startWritesNothing();
    void malformedFilesDoNotFailTheWrite_data();
    void malformedFilesDoNotFailTheWrite();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
#if defined(Q_OS_UNIX)
    void linksAreWrittenThrough_data();
    void linksAreWrittenThrough();
    void notAFileIsReported_data();
    void notAFileIsReported();
    void readOnlyMalformedFileIsReported();
#endif

private:
    // The value in the program's file, read from a copy that this process
    // has never read: QSettings keeps what it read of a file for as long as
    // the file keeps its size and time stamp, which two writes within a
    // millisecond may leave alike.
    static QString StoredValue(const QString &sApp)
    {
        const QString sFile
            = QSettings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp).fileName();
        const QTemporaryDir dir;
        const QString sCopy = dir.filePath(QStringLiteral("copia.conf"));
        if (!dir.isValid() || !QFile::copy(sFile, sCopy))
            return QString();
        return QSettings(sCopy, QSettings::IniFormat)
            .value(QStringLiteral("Options/Show Tips at Startup"))
            .toString();
    }
    // The test's executable has a plain name, the same by every rule.
    static QString App()
    {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }
    // Runs the program's window: once it shows, clicks the check box, then
    // OK when bThenOk. Returns the exit status. Without OK, a window that
    // is still open after ten seconds is closed, so that a write that went
    // unreported fails the test rather than hanging it.
    static int RunAndClickTheBox(bool bThenOk)
    {
        QTimer::singleShot(0, [bThenOk] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() != QLatin1String("frmTip") || !widget->isVisible())
                    continue;
                QTest::mouseClick(Control<QCheckBox>(*widget, "chkLoadTipsAtStartup"),
                                  Qt::LeftButton);
                if (bThenOk)
                    QTest::mouseClick(Control<QPushButton>(*widget, "cmdOK"), Qt::LeftButton);
                else
                    QTimer::singleShot(10000, widget, &QWidget::close);
            }
        });
        return RunTipWindow();
    }
    static bool WriteFile(const QString &sPath, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(sPath).absolutePath());
        QFile file(sPath);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

using Click = std::function<void(QCheckBox *)>;
Q_DECLARE_METATYPE(Click)

void TestSetting::programName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");

    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("plain") << s("/opt/suggerimento/suggerimento") << s("suggerimento");
    QTest::newRow("no folder") << s("suggerimento") << s("suggerimento");
    QTest::newRow("dots inside are no extension") << s("/opt/consiglio-1.0") << s("consiglio-1.0");
    QTest::newRow("a leading dot") << s("/home/anna/.consiglio") << s(".consiglio");
    QTest::newRow("spaces") << s("/home/anna/Il mio consiglio") << s("Il mio consiglio");
    QTest::newRow("dots and spaces in the folder")
        << s("/home/anna/v 1.2.3/consiglio") << s("consiglio");
    QTest::newRow("the folder's bytes do not count")
        << platform::FromNativeName("/caff\xE8/consiglio") << s("consiglio");
    // Shown as the user sees it: one U+FFFD for each byte that is not UTF-8,
    // whether the name came byte for byte or through Qt's decoding.
    QTest::newRow("Latin-1 bytes")
        << platform::FromNativeName("/tmp/caff\xE8") << QStringLiteral("caff\uFFFD");
    QTest::newRow("Latin-1 bytes, as Qt decodes them")
        << QString::fromUtf8("/tmp/caff\xE8") << QStringLiteral("caff\uFFFD");
    QTest::newRow("a cut UTF-8 sequence")
        << platform::FromNativeName("/tmp/a\xE2\x82z") << QStringLiteral("a\uFFFD\uFFFDz");
    QTest::newRow("UTF-8") << s("/tmp/caffè ☕") << s("caffè ☕");
#if defined(Q_OS_WIN)
    // Windows runs a program by its .exe, in any case; that alone is cut.
    QTest::newRow(".exe") << s("C:/Programmi/suggerimento.exe") << s("suggerimento");
    QTest::newRow(".EXE, backslashes") << s("C:\\Programmi\\CONSIGLIO.EXE") << s("CONSIGLIO");
    QTest::newRow("dots before .exe") << s("C:/x/consiglio-1.0.exe") << s("consiglio-1.0");
    QTest::newRow("a leading dot, .exe") << s("C:/x/.consiglio.exe") << s(".consiglio");
    QTest::newRow("only .exe") << s("C:/x/.exe") << s(".exe");
    QTest::newRow("another extension") << s("C:/x/consiglio.com") << s("consiglio.com");
#else
    // Elsewhere .exe is part of the name, and a backslash is a character.
    QTest::newRow(".exe") << s("/opt/suggerimento.exe") << s("suggerimento.exe");
    QTest::newRow("a backslash") << s("/opt/C:\\x\\consiglio.exe") << s("C:\\x\\consiglio.exe");
#endif
}

void TestSetting::programName()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(platform::ProgramName(file), name);
}

void TestSetting::clicksStoreTheValue_data()
{
    QTest::addColumn<Click>("click");
    QTest::newRow("mouse") << Click([](QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton); });
    QTest::newRow("Space") << Click([](QCheckBox *box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    });
    QTest::newRow("Alt+M") << Click(
        [](QCheckBox *box) { QTest::keyClick(box->window(), Qt::Key_M, Qt::AltModifier); });
}

void TestSetting::clicksStoreTheValue()
{
    QFETCH(Click, click);
    TemporarySettingsStore store;
    CapturedReports reports;
    const QString sApp = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();

    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *box = Control<QCheckBox>(form, "chkLoadTipsAtStartup");

    click(box);
    QTRY_VERIFY(!box->isChecked());
    QTRY_COMPARE(StoredValue(sApp), QStringLiteral("0"));
    // On disk at once, as an INI file named after the executable.
    QFile file(store.fileFor(sApp));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains("[Options]\nShow%20Tips%20at%20Startup=0\n"), contents.constData());
    file.close();

    click(box);
    QTRY_VERIFY(box->isChecked());
    QTRY_COMPARE(StoredValue(sApp), QStringLiteral("1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Show%20Tips%20at%20Startup=1\n"));
    QCOMPARE(reports.texts, QStringList());
}

void TestSetting::storedZeroChangesNothingAtStart()
{
    TemporarySettingsStore store;
    const QString sApp = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp);
        settings.setValue(QStringLiteral("Options/Show Tips at Startup"), QStringLiteral("0"));
    }
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.isVisible());
    QVERIFY(Control<QCheckBox>(form, "chkLoadTipsAtStartup")->isChecked());
    QCOMPARE(StoredValue(sApp), QStringLiteral("0"));
}

void TestSetting::startWritesNothing()
{
    TemporarySettingsStore store;
    {
        frmTip form;
        QVERIFY(form.Open());
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Setting the box from code is no click.
        Control<QCheckBox>(form, "chkLoadTipsAtStartup")->setChecked(false);
        Control<QCheckBox>(form, "chkLoadTipsAtStartup")->setChecked(true);
        form.close();
    }
    QCOMPARE(QDir(store.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Files that QSettings cannot parse in full give it a FormatError, which
// says nothing about the write: with fallbacks on, it reads
// <store>/<app>.conf beside the program's folder as the organization's file.
// Nothing in the test may read a fixture through QSettings before the
// program does: the process would keep that reading, and the program's
// QSettings would never see the error.
void TestSetting::malformedFilesDoNotFailTheWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("kept");

    const QString sApp = App();
    QTest::newRow("stray malformed file beside the program's folder")
        << sApp + QStringLiteral(".conf") << QByteArray("[Options\nShow%20Tips%20at%20Startup=1\n")
        << QByteArray();
    QTest::newRow("malformed user file")
        << sApp + QLatin1Char('/') + sApp + QStringLiteral(".conf")
        << QByteArray("[Altro]\nchiave=valore\n[Options\nShow%20Tips%20at%20Startup=1\n")
        << QByteArray("[Altro]\nchiave=valore\n");
}

void TestSetting::malformedFilesDoNotFailTheWrite()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, kept);
    TemporarySettingsStore store;
    QVERIFY(WriteFile(QDir(store.path()).filePath(file), contents));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(true), 0);
    QCOMPARE(reports.texts, QStringList());
    QFile stored(store.fileFor(App()));
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(stored.fileName()));
    const QByteArray written = stored.readAll();
    QVERIFY2(written.contains("[Options]\nShow%20Tips%20at%20Startup=0\n"), written.constData());
    QVERIFY2(written.contains(kept), written.constData());
    // Read back from a copy that this process has never read, so that what
    // QSettings keeps of the file does not stand in for it.
    const QString sCopy = QDir(store.path()).filePath(QStringLiteral("copy.conf"));
    QVERIFY(QFile::copy(stored.fileName(), sCopy));
    const QSettings copy(sCopy, QSettings::IniFormat);
    QCOMPARE(copy.value(QStringLiteral("Options/Show Tips at Startup")).toString(),
             QStringLiteral("0"));
    QCOMPARE(copy.status(), QSettings::NoError);
}

// Writes that fail for every user, root included. The reason must be the
// program's own Italian wording.
void TestSetting::failedWriteIsReported_data()
{
    QTest::addColumn<bool>("bFolderForFile");
    QTest::addColumn<QByteArray>("fallback");
    QTest::addColumn<QString>("reason");

    const QString sNoFolder = QStringLiteral(": impossibile creare la cartella \"");
    QTest::newRow("a file where the program's folder should be")
        << false << QByteArray() << sNoFolder;
    // Its FormatError comes first and sticks, so the status alone would
    // hide the failed write.
    QTest::newRow("the same, beside a malformed file of the organization")
        << false << QByteArray("[Options\nShow%20Tips%20at%20Startup=0\n") << sNoFolder;
    QTest::newRow("a folder where the settings file should be")
        << true << QByteArray() << QStringLiteral(": è una directory.");
}

void TestSetting::failedWriteIsReported()
{
    QFETCH(bool, bFolderForFile);
    QFETCH(QByteArray, fallback);
    QFETCH(QString, reason);
    TemporarySettingsStore store;
    const QString sBlocker
        = bFolderForFile ? store.fileFor(App()) : QDir(store.path()).filePath(App());
    QVERIFY(bFolderForFile ? QDir().mkpath(sBlocker) : WriteFile(sBlocker, QByteArray()));
    if (!fallback.isEmpty())
        QVERIFY(WriteFile(QDir(store.path()).filePath(App() + QStringLiteral(".conf")), fallback));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(false), 1);
    QCOMPARE(reports.texts.size(), 1);
    const QString sText = reports.texts.first();
    QVERIFY2(sText.contains(
                 QStringLiteral("Impossibile salvare l'impostazione \"Show Tips at Startup\"")),
             qPrintable(sText));
    QVERIFY2(sText.contains(QDir::toNativeSeparators(store.fileFor(App()))), qPrintable(sText));
    QVERIFY2(sText.contains(reason), qPrintable(sText));
    QCOMPARE(QFileInfo(sBlocker).isDir(), bFolderForFile);
}

#if defined(Q_OS_UNIX)
namespace {

const QString kReportStart
    = QStringLiteral("Si è verificato un errore imprevisto e il programma verrà chiuso.\n\n");

// The report of a value that could not be stored in sFile.
QString FailedWriteReport(const QString &sFile, const QString &sReason)
{
    return kReportStart
        + QStringLiteral("Impossibile salvare l'impostazione \"Show Tips at Startup\" della "
                         "sezione \"Options\" in \"%1\": %2.")
              .arg(sFile, sReason);
}

mode_t FileType(const QString &sPath)
{
    struct stat info;
    return ::lstat(QFile::encodeName(sPath).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool MakeNode(const QString &sPath, mode_t type, dev_t device)
{
    return ::mknod(QFile::encodeName(sPath).constData(), type | 0666, device) == 0;
}

bool MakeSocket(const QString &sPath)
{
    const QByteArray path = QFile::encodeName(sPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bBound
        = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bBound;
}

} // namespace

// The settings file is a link, and stays one. To a regular file: that file
// gets the value. To a character device, the way some throw their settings
// away (suggerimento.conf -> /dev/null): the value goes into the device, and
// the device stays one. The node is the test's own, made beside the store,
// so that nothing of the system's is at stake.
void TestSetting::linksAreWrittenThrough_data()
{
    QTest::addColumn<bool>("bDevice");
    QTest::newRow("a link to a regular file") << false;
    QTest::newRow("a link to a character device") << true;
}

void TestSetting::linksAreWrittenThrough()
{
    QFETCH(bool, bDevice);
    TemporarySettingsStore store;
    const QString sTarget = QDir(store.path()).filePath(QStringLiteral("altrove.conf"));
    if (bDevice && !MakeNode(sTarget, S_IFCHR, makedev(1, 3)))
        QSKIP("mknod needs root (CAP_MKNOD); the suite runs as root in CI");
    if (!bDevice)
        QVERIFY(WriteFile(sTarget, "[Altro]\nchiave=valore\n"));
    const QString sFile = store.fileFor(App());
    QVERIFY(QDir().mkpath(QFileInfo(sFile).absolutePath()));
    QVERIFY(QFile::link(sTarget, sFile));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(true), 0);
    QCOMPARE(reports.texts, QStringList());
    QCOMPARE(FileType(sFile), mode_t(S_IFLNK));
    QCOMPARE(QFileInfo(sFile).symLinkTarget(), sTarget);
    QCOMPARE(FileType(sTarget), bDevice ? mode_t(S_IFCHR) : mode_t(S_IFREG));
    if (!bDevice) {
        QFile file(sTarget);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("[Altro]\nchiave=valore\n\n[Options]\nShow%20Tips%20at%20Startup=0\n"));
    }
}

// Whatever else lies where the settings file should be is left as it is,
// and the report names it; a pipe is never waited on.
void TestSetting::notAFileIsReported_data()
{
    QTest::addColumn<bool>("bLink");
    QTest::addColumn<std::function<bool(const QString &)>>("make");
    QTest::addColumn<QString>("what");
    QTest::addColumn<mode_t>("type");
    using Make = std::function<bool(const QString &)>;
    const Make fifo = [](const QString &sPath) {
        return ::mkfifo(QFile::encodeName(sPath).constData(), 0644) == 0;
    };
    const Make block = [](const QString &sPath) { return MakeNode(sPath, S_IFBLK, makedev(7, 0)); };
    const Make folder = [](const QString &sPath) { return QDir().mkdir(sPath); };
    const QString sFifo = QStringLiteral("è una pipe con nome, non un file");
    QTest::newRow("a link to a named pipe") << true << fifo << sFifo << mode_t(S_IFIFO);
    QTest::newRow("a named pipe") << false << fifo << sFifo << mode_t(S_IFIFO);
    QTest::newRow("a link to a socket")
        << true << Make(MakeSocket) << QStringLiteral("è un socket, non un file")
        << mode_t(S_IFSOCK);
    QTest::newRow("a link to a folder")
        << true << folder << QStringLiteral("è una directory") << mode_t(S_IFDIR);
    QTest::newRow("a link to a block device")
        << true << block << QStringLiteral("è un dispositivo a blocchi, non un file")
        << mode_t(S_IFBLK);
}

void TestSetting::notAFileIsReported()
{
    QFETCH(bool, bLink);
    QFETCH(std::function<bool(const QString &)>, make);
    QFETCH(QString, what);
    QFETCH(mode_t, type);
    TemporarySettingsStore store;
    const QString sFile = store.fileFor(App());
    QVERIFY(QDir().mkpath(QFileInfo(sFile).absolutePath()));
    const QString sTarget
        = bLink ? QDir(store.path()).filePath(QStringLiteral("bersaglio")) : sFile;
    if (!make(sTarget))
        QSKIP(qPrintable(QStringLiteral("cannot make %1 here (a device node needs root)")
                             .arg(QString::fromLatin1(QTest::currentDataTag()))));
    if (bLink)
        QVERIFY(QFile::link(sTarget, sFile));
    PipeWatchdog watchdog(sTarget, PipeWatchdog::Waiter::Writer);
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(false), 1);
    QVERIFY2(!watchdog.fired(), "the write waited on the pipe");
    const QString sReason = bLink ? QStringLiteral("\"%1\" %2").arg(sTarget, what) : what;
    QCOMPARE(reports.texts, QStringList{FailedWriteReport(sFile, sReason)});
    QCOMPARE(FileType(sTarget), type);
    if (bLink)
        QCOMPARE(FileType(sFile), mode_t(S_IFLNK));
}

// A settings file that QSettings cannot parse in full, that already holds
// the value a click stores, and that may not be written: the value is not
// stored, whatever the file says, so the click is reported. Root may write
// any file; tests/e2e/hard.sh runs this test as another user.
void TestSetting::readOnlyMalformedFileIsReported()
{
    if (::geteuid() == 0)
        QSKIP("root may write every file; tests/e2e/hard.sh runs this test as another user");
    TemporarySettingsStore store;
    const QString sFile = store.fileFor(App());
    const QByteArray contents("[Options]\nShow%20Tips%20at%20Startup=0\n[Rotta\n");
    QVERIFY(WriteFile(sFile, contents));
    QVERIFY(QFile::setPermissions(sFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(false), 1);
    QCOMPARE(reports.texts,
             QStringList{FailedWriteReport(sFile, QStringLiteral("permesso negato"))});
    QFile file(sFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contents);
}
#endif

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
