// SPDX-License-Identifier: MIT
// The show-at-startup setting: what each click stores, where, and when it
// cannot be stored.

#include "autostart/showtips.h"
#include "fixtures.h"
#include "pipewatchdog.h"
#include "platform/filenames.h"
#include "platform/inifile.h"
#include "window/frmtip.h"
#include "window/showtipssetting.h"
#include "window/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTimer>

#include <cstring>
#include <functional>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    void clickChangesOneLine_data();
    void clickChangesOneLine();
    void linksAreWrittenThrough_data();
    void linksAreWrittenThrough();
    void notAFileIsReported_data();
    void notAFileIsReported();
    void readOnlyMalformedFileIsReported();
    void modeIsKept_data();
    void modeIsKept();
    void othersFilesAreRefused_data();
    void othersFilesAreRefused();
    void fallbackPipesAreNeverOpened_data();
    void fallbackPipesAreNeverOpened();
    void fullDisk_data();
    void fullDisk();
    void readOnlyFileSystem();
    void readAsQSettingsReads_data();
    void readAsQSettingsReads();
#endif

private:
    // The value in the settings file sFile as QSettings reads it, from a copy
    // that this process has never read: QSettings keeps what it read of a
    // file for as long as the file keeps its size and time stamp, which two
    // writes within a millisecond may leave alike.
    static QString StoredValue(const QString &sFile)
    {
        const QTemporaryDir dir;
        const QString sCopy = dir.filePath(QStringLiteral("copia.conf"));
        if (!dir.isValid() || !QFile::copy(sFile, sCopy))
            return QString();
        return QSettings(sCopy, QSettings::IniFormat).value(SettingAddress()).toString();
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
    QCOMPARE(showtips::ProgramName(file), name);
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
    const QString sFile = store.fileFor(App());

    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *box = Control<QCheckBox>(form, "chkLoadTipsAtStartup");

    click(box);
    QTRY_VERIFY(!box->isChecked());
#if defined(Q_OS_WIN)
    // In the registry, under the executable's name.
    QTRY_COMPARE(store.registry().value(App()), QStringLiteral("0"));
    click(box);
    QTRY_VERIFY(box->isChecked());
    QTRY_COMPARE(store.registry().value(App()), QStringLiteral("1"));
    Q_UNUSED(sFile);
#else
    QTRY_COMPARE(StoredValue(sFile), QStringLiteral("0"));
    // On disk at once, as an INI file named after the executable.
    QFile file(sFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains(StoredSetting("0")), contents.constData());
    file.close();

    click(box);
    QTRY_VERIFY(box->isChecked());
    QTRY_COMPARE(StoredValue(sFile), QStringLiteral("1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(StoredKey() + "=1\n"));
#endif
    QCOMPARE(reports.texts, QStringList());
}

void TestSetting::storedZeroChangesNothingAtStart()
{
    TemporarySettingsStore store;
#if defined(Q_OS_WIN)
    QVERIFY(store.registry().setValue(App(), QStringLiteral("0")));
#else
    const QString sFile = store.fileFor(App());
    QVERIFY(WriteFile(sFile, StoredSetting("0")));
#endif
    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.isVisible());
    QVERIFY(Control<QCheckBox>(form, "chkLoadTipsAtStartup")->isChecked());
#if defined(Q_OS_WIN)
    QCOMPARE(store.registry().value(App()), QStringLiteral("0"));
#else
    QCOMPARE(StoredValue(sFile), QStringLiteral("0"));
#endif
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
#if defined(Q_OS_WIN)
    QVERIFY(store.registry().isEmpty());
#endif
}

// A malformed file where QSettings with fallbacks would read the
// organization's settings, <store>/<app>.conf beside the program's folder,
// says nothing about the write: it is never read.
void TestSetting::malformedFilesDoNotFailTheWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("kept");

    const QString sApp = App();
    QTest::newRow("stray malformed file beside the program's folder")
        << sApp + QStringLiteral(".conf") << BrokenStoredSetting("1") << QByteArray();
}

void TestSetting::malformedFilesDoNotFailTheWrite()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, kept);
#if !defined(Q_OS_UNIX)
    QSKIP("an INI file's faults: on Windows the store is the registry");
#endif
    TemporarySettingsStore store;
    QVERIFY(WriteFile(QDir(store.path()).filePath(file), contents));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(true), 0);
    QCOMPARE(reports.texts, QStringList());
    QFile stored(store.fileFor(App()));
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(stored.fileName()));
    const QByteArray written = stored.readAll();
    QVERIFY2(written.contains(StoredSetting("0")), written.constData());
    QVERIFY2(written.contains(kept), written.constData());
    // Read back from a copy that this process has never read, so that what
    // QSettings keeps of the file does not stand in for it.
    const QString sCopy = QDir(store.path()).filePath(QStringLiteral("copy.conf"));
    QVERIFY(QFile::copy(stored.fileName(), sCopy));
    const QSettings copy(sCopy, QSettings::IniFormat);
    QCOMPARE(copy.value(SettingAddress()).toString(), QStringLiteral("0"));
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
        << false << BrokenStoredSetting("0") << sNoFolder;
    QTest::newRow("a folder where the settings file should be")
        << true << QByteArray() << QStringLiteral(": è una directory.");
}

void TestSetting::failedWriteIsReported()
{
    QFETCH(bool, bFolderForFile);
    QFETCH(QByteArray, fallback);
    QFETCH(QString, reason);
#if !defined(Q_OS_UNIX)
    QSKIP("files and folders in the way of the INI file: on Windows the store is the registry");
#endif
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
    QVERIFY2(sText.contains(QStringLiteral(
                 "Impossibile salvare l'impostazione \"" SUGGERIMENTO_SETTINGS_KEY "\"")),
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
        + QStringLiteral("Impossibile salvare l'impostazione \"" SUGGERIMENTO_SETTINGS_KEY
                         "\" della sezione \"" SUGGERIMENTO_SETTINGS_SECTION "\" in \"%1\": %2.")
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

// Stores as users edit them. A click changes the value's own line, or adds
// it, and the section, where missing, and leaves every other byte as it was;
// QSettings and the launcher read the value back. A store that is no text,
// or that would hide a line added to it, is left byte for byte and reported.
void TestSetting::clickChangesOneLine_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("written"); // null: left as it was, and reported
    QTest::addColumn<QString>("reason");

    const QByteArray section = "[" SUGGERIMENTO_SETTINGS_SECTION "]";
    const QByteArray key = StoredKey();
    const auto stored
        = [](const char *name, const QByteArray &contents, const QByteArray &written) {
              QTest::newRow(name) << contents << written << QString();
          };
    const auto refused = [](const char *name, const QByteArray &contents, const char *reason) {
        QTest::newRow(name) << contents << QByteArray() << QString::fromUtf8(reason);
    };
    stored("comments of both kinds, and after values",
           "; my notes\n" + section + "\n# keep me\n" + key + "=1 ; why\nx=1 ; why\n",
           "; my notes\n" + section + "\n# keep me\n" + key + "=0 ; why\nx=1 ; why\n");
    stored("sections out of order, blank lines",
           "[Zeta]\nb=2\n\n\n" + section + "\n" + key + "=1\n[Alpha]\nx=y\n",
           "[Zeta]\nb=2\n\n\n" + section + "\n" + key + "=0\n[Alpha]\nx=y\n");
    stored("the key as a user writes it, blanks around",
           section + "\n" SUGGERIMENTO_SETTINGS_KEY " =  1  \n",
           section + "\n" SUGGERIMENTO_SETTINGS_KEY " =  0  \n");
    stored("no value yet: after the section's last key",
           section + "\nx=1\n\n; Altro\n[Altro]\nk=v\n",
           section + "\nx=1\n" + key + "=0\n\n; Altro\n[Altro]\nk=v\n");
    stored("no section yet: at the end", "[Altro]\nk=v\n", "[Altro]\nk=v\n\n" + StoredSetting("0"));
    stored("CR LF, the last line without its end", section + "\r\nx=1",
           section + "\r\nx=1\r\n" + key + "=0");
    stored("the key given twice", section + "\n" + key + "=1\nx=1\n" + key + "=1\n",
           section + "\n" + key + "=0\nx=1\n" + key + "=0\n");
    stored("a section without its bracket", "[Altro]\nchiave=valore\n" + BrokenStoredSetting("1"),
           "[Altro]\nchiave=valore\n" + BrokenStoredSetting("0"));
    stored("a line it cannot read before the value", "riga senza uguale\n" + StoredSetting("1"),
           "riga senza uguale\n" + StoredSetting("0"));
    // Such a line may hide a later one, so the launcher would not trust
    // the value before it: the value goes after it too.
    stored("a line it cannot read after the value",
           StoredSetting("1") + "riga senza uguale\n[Altro]\nk=v\n",
           StoredSetting("0") + "riga senza uguale\n" + key + "=0\n[Altro]\nk=v\n");
    stored("a UTF-8 byte order mark", "\xEF\xBB\xBF" + StoredSetting("1"),
           "\xEF\xBB\xBF" + StoredSetting("0"));
    refused("quotes left open at the end", StoredSetting("1") + "\"aperte\n",
            "ha virgolette aperte alla riga 3, che nasconderebbero il valore");
    // The new value is shorter than the quoted one: the line is counted in
    // the file as the user has it.
    refused("quotes left open after a quoted value", section + "\n" + key + "=\"1\"\n\"aperte\n",
            "ha virgolette aperte alla riga 3, che nasconderebbero il valore");
    // QSettings looks for the key in the last section by name before it.
    refused("a section that sorts between the key's and the key",
            StoredSetting("1") + "[" SUGGERIMENTO_SETTINGS_SECTION "\\Altro]\nk=v\n",
            "ha una sezione [" SUGGERIMENTO_SETTINGS_SECTION
            "\\Altro] che nasconderebbe il valore");
    refused("a line with a NUL byte", StoredSetting("1") + QByteArray("x=a\0b\n", 6),
            "non è un file di testo: la riga 3 contiene un byte nullo");
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromLatin1(StoredSetting("1")));
    refused("UTF-16", utf16, "è un testo in UTF-16, non in UTF-8");
    refused("UTF-16 without its byte order mark", utf16.sliced(2),
            "non è un file di testo: la riga 1 contiene un byte nullo");
}

void TestSetting::clickChangesOneLine()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, written);
    QFETCH(QString, reason);
    TemporarySettingsStore store;
    const QString sFile = store.fileFor(App());
    QVERIFY(WriteFile(sFile, contents));
    CapturedReports reports;

    if (written.isNull()) {
        QCOMPARE(RunAndClickTheBox(false), 1);
        QCOMPARE(reports.texts, QStringList{FailedWriteReport(sFile, reason)});
    } else {
        QCOMPARE(RunAndClickTheBox(true), 0);
        QCOMPARE(reports.texts, QStringList());
    }
    QFile file(sFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written.isNull() ? contents : written);
    if (written.isNull())
        return;
    QCOMPARE(StoredValue(sFile), QStringLiteral("0"));
    QVERIFY(!autostart::ReadShowTipsAtLogin(QCoreApplication::applicationFilePath()));
}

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
        QCOMPARE(file.readAll(), QByteArray("[Altro]\nchiave=valore\n\n") + StoredSetting("0"));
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
    const QByteArray contents = StoredSetting("0") + "[Rotta\n";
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
// A replaced file keeps its mode, a new one is made as QSettings made it,
// and nothing else is left in the folder.
void TestSetting::modeIsKept_data()
{
    QTest::addColumn<int>("mode"); // 0: no earlier file
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::newRow("no earlier file") << 0 << 022 << 0644;
    QTest::newRow("no earlier file, umask 002") << 0 << 002 << 0664;
    QTest::newRow("no earlier file, umask 077") << 0 << 077 << 0644;
    QTest::newRow("0600") << 0600 << 022 << 0600;
    QTest::newRow("0640") << 0640 << 022 << 0640;
    QTest::newRow("0664") << 0664 << 022 << 0664;
}

void TestSetting::modeIsKept()
{
    QFETCH(int, mode);
    QFETCH(int, mask);
    QFETCH(int, expected);
    TemporarySettingsStore store;
    const QString sFile = store.fileFor(App());
    const QByteArray path = QFile::encodeName(sFile);
    if (mode != 0) {
        QVERIFY(WriteFile(sFile, "[Altro]\nchiave=valore\n"));
        QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
    }
    const mode_t before = ::umask(mode_t(mask));
    CapturedReports reports;
    QCOMPARE(RunAndClickTheBox(true), 0);
    ::umask(before);
    QCOMPARE(reports.texts, QStringList());
    struct stat info;
    QVERIFY(::lstat(path.constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), expected);
    QCOMPARE(QDir(QFileInfo(sFile).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QFileInfo(sFile).fileName()});
}

namespace {

// Gives the file or link at sPath to user nobody; false where that cannot
// be done (not root, no such user).
bool GiveToNobody(const QString &sPath)
{
    const struct passwd *nobody = ::getpwnam("nobody");
    return ::geteuid() == 0 && nobody
        && ::lchown(QFile::encodeName(sPath).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

struct Ownership
{
    uid_t uid;
    QByteArray bytes;
    bool operator==(const Ownership &o) const { return uid == o.uid && bytes == o.bytes; }
};

} // namespace

// As root, the settings folder of a user who runs the program with sudo
// and keeps HOME: that user's link is not followed (to /etc/passwd it would
// make it two INI lines), and no file of another user's is replaced (it
// would become root's). Each is refused, named, and left as it was.
void TestSetting::othersFilesAreRefused_data()
{
    QTest::addColumn<bool>("bLink");
    QTest::addColumn<bool>("bLinkIsOthers");
    QTest::addColumn<bool>("bTargetIsOthers");
    QTest::addColumn<bool>("bDevice");
    QTest::newRow("another user's link to a file of the running user's")
        << true << true << false << false;
    QTest::newRow("a link of the running user's to another user's file")
        << true << false << true << false;
    QTest::newRow("another user's file") << false << false << true << false;
    QTest::newRow("another user's link to a character device") << true << true << false << true;
}

void TestSetting::othersFilesAreRefused()
{
    QFETCH(bool, bLink);
    QFETCH(bool, bLinkIsOthers);
    QFETCH(bool, bTargetIsOthers);
    QFETCH(bool, bDevice);
    if (::geteuid() != 0)
        QSKIP("files of another user's need root to make; the suite runs as root in CI");
    TemporarySettingsStore store;
    const QString sFile = store.fileFor(App());
    QVERIFY(QDir().mkpath(QFileInfo(sFile).absolutePath()));
    const QString sTarget
        = bLink ? QDir(store.path()).filePath(QStringLiteral("altrove.conf")) : sFile;
    const QByteArray contents("[Altro]\nchiave=valore\n");
    if (bDevice)
        QVERIFY(MakeNode(sTarget, S_IFCHR, makedev(1, 3)));
    else
        QVERIFY(WriteFile(sTarget, contents));
    if (bLink)
        QVERIFY(QFile::link(sTarget, sFile));
    if ((bTargetIsOthers && !GiveToNobody(sTarget)) || (bLinkIsOthers && !GiveToNobody(sFile)))
        QSKIP("there is no user nobody to give the files to");
    const auto owner = [](const QString &sPath) {
        struct stat info;
        ::lstat(QFile::encodeName(sPath).constData(), &info);
        QFile file(sPath);
        const bool bRead = !S_ISCHR(info.st_mode) && file.open(QIODevice::ReadOnly);
        return Ownership{info.st_uid, bRead ? file.readAll() : QByteArray()};
    };
    const Ownership target = owner(sTarget);
    const Ownership link = owner(sFile);
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(false), 1);
    const QString sReason = bLinkIsOthers
        ? QStringLiteral("il collegamento \"%1\" appartiene a un altro utente").arg(sFile)
        : bLink ? QStringLiteral("\"%1\" appartiene a un altro utente").arg(sTarget)
                : QStringLiteral("appartiene a un altro utente");
    QCOMPARE(reports.texts, QStringList{FailedWriteReport(sFile, sReason)});
    QVERIFY(owner(sTarget) == target);
    QVERIFY(owner(sFile) == link);
    QCOMPARE(FileType(sFile), bLink ? mode_t(S_IFLNK) : mode_t(S_IFREG));
    if (!bDevice)
        QCOMPARE(owner(sTarget).bytes, contents);
}

// Named pipes where QSettings would have looked, beside the store: the
// organization's file, the lock file. The click stores its value and opens
// none of them.
void TestSetting::fallbackPipesAreNeverOpened_data()
{
    QTest::addColumn<QString>("pipe");
    const QString sApp = App();
    QTest::newRow("the organization's file") << sApp + QStringLiteral(".conf");
    QTest::newRow("the lock file") << sApp + QLatin1Char('/') + sApp + QStringLiteral(".conf.lock");
}

void TestSetting::fallbackPipesAreNeverOpened()
{
    QFETCH(QString, pipe);
    TemporarySettingsStore store;
    const QString sPipe = QDir(store.path()).filePath(pipe);
    QVERIFY(QDir().mkpath(QFileInfo(sPipe).absolutePath()));
    QVERIFY(::mkfifo(QFile::encodeName(sPipe).constData(), 0644) == 0);
    PipeWatchdog reader(sPipe, PipeWatchdog::Waiter::Reader);
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(true), 0);
    QVERIFY2(!reader.fired(), "the click waited on the pipe");
    QCOMPARE(reports.texts, QStringList());
    QCOMPARE(StoredValue(store.fileFor(App())), QStringLiteral("0"));
    QCOMPARE(FileType(sPipe), mode_t(S_IFIFO));
}

namespace {

const char kPrivateMounts[] = "SUGGERIMENTO_PRIVATE_MOUNTS";

// Runs the current row of the current test again, in a copy of this program
// inside a mount namespace of its own (unshare -m), where it may mount what
// it likes without touching the machine's. sSkip says why that cannot be
// done here; sFailure what the copy reported when its row did not pass.
void RerunInPrivateMounts(QString &sSkip, QString &sFailure)
{
    if (::geteuid() != 0) {
        sSkip = QStringLiteral("mounting a small tmpfs needs root; the suite runs as root in CI");
        return;
    }
    const QString sUnshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (sUnshare.isEmpty()) {
        sSkip = QStringLiteral("no unshare here (Debian: util-linux)");
        return;
    }
    const QString sRow = QString::fromLatin1(QTest::currentTestFunction())
        + (QTest::currentDataTag() ? QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag())
                                   : QString());
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPrivateMounts), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(sUnshare,
               {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                QStringLiteral("private"), QStringLiteral("--"),
                QCoreApplication::applicationFilePath(), sRow});
    if (!copy.waitForFinished(90000)) {
        copy.kill();
        copy.waitForFinished();
        sFailure = QStringLiteral("the copy in a private mount namespace did not end");
        return;
    }
    const QString sOutput = QString::fromUtf8(copy.readAll());
    if (sOutput.startsWith(QLatin1String("unshare:"))) {
        sSkip = QStringLiteral("no mount namespace here: ") + sOutput.trimmed();
        return;
    }
    const qsizetype skipped = sOutput.indexOf(QLatin1String("SKIP   : "));
    if (skipped >= 0) {
        sSkip = sOutput.mid(skipped, sOutput.indexOf(QLatin1Char('\n'), skipped) - skipped);
        return;
    }
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0
        || !sOutput.contains(QLatin1String("PASS   : TestSetting::")
                             + sRow.section(QLatin1Char(':'), 0, 0)))
        sFailure = sOutput;
}

// In the test itself, runs the current row in a copy of the program in a
// mount namespace of its own and ends the test function with that copy's
// outcome; in the copy, goes on.
#define RUN_IN_PRIVATE_MOUNTS()                                                                    \
    do {                                                                                           \
        if (!qEnvironmentVariableIsSet(kPrivateMounts)) {                                          \
            QString sSkip, sFailure;                                                               \
            RerunInPrivateMounts(sSkip, sFailure);                                                 \
            if (!sSkip.isEmpty())                                                                  \
                QSKIP(qPrintable(sSkip));                                                          \
            QVERIFY2(sFailure.isEmpty(), qPrintable(sFailure));                                    \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// A tmpfs of 64 KiB mounted on sFolder for as long as it lives, inside the
// private mount namespace.
class SmallTmpfs
{
public:
    SmallTmpfs(const QString &sFolder, bool bReadOnly)
        : m_path(QFile::encodeName(sFolder))
    {
        m_bMounted = ::mount("tmpfs", m_path.constData(), "tmpfs", bReadOnly ? MS_RDONLY : 0,
                             "size=64k,mode=0700")
            == 0;
        m_error = errno;
    }
    ~SmallTmpfs()
    {
        if (m_bMounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_bMounted; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

private:
    QByteArray m_path;
    bool m_bMounted = false;
    int m_error = 0;
};

// Pages of 4 KiB that the file system of sFolder has left.
qint64 FreePages(const QString &sFolder)
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(sFolder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize) / 4096;
}

// Fills the file system of sFolder with a file there until pages are left.
bool FillUntil(const QString &sFolder, qint64 pages)
{
    QFile filler(QDir(sFolder).filePath(QStringLiteral("riempitivo")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'x');
    while (FreePages(sFolder) > pages) {
        if (filler.write(page) != page.size())
            return false;
    }
    return FreePages(sFolder) == pages;
}

} // namespace

// A full disk, as users meet it, on a tmpfs of its own: either the value is
// stored with the rest of the file, or the file is byte for byte as it was,
// nothing is left beside it, and the report says the disk is full.
void TestSetting::fullDisk_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("bEarlier");
    for (const int pages : {0, 1, 2}) {
        for (const bool bEarlier : {false, true}) {
            QTest::addRow("%d pages free, %s", pages,
                          bEarlier ? "with an earlier file" : "without one")
                << pages << bEarlier;
        }
    }
}

void TestSetting::fullDisk()
{
    QFETCH(int, pages);
    QFETCH(bool, bEarlier);
    RUN_IN_PRIVATE_MOUNTS();
    TemporarySettingsStore store;
    const SmallTmpfs tmpfs(store.path(), false);
    if (!tmpfs.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + tmpfs.error()));
    const QString sFile = store.fileFor(App());
    const QString sFolder = QFileInfo(sFile).absolutePath();
    QVERIFY(QDir().mkpath(sFolder));
    // Two pages of other settings, which a lost write would take with it,
    // in the order QSettings writes them.
    QByteArray earlier("[Altro]\n");
    for (int i = 0; earlier.size() < 5000; ++i)
        earlier += QByteArray::number(1000 + i) + "=valore\n";
    if (bEarlier)
        QVERIFY(WriteFile(sFile, earlier));
    QVERIFY(FillUntil(store.path(), pages));
    CapturedReports reports;

    frmTip form;
    QVERIFY(form.Open());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(Control<QCheckBox>(form, "chkLoadTipsAtStartup"), Qt::LeftButton);

    const QStringList left
        = QDir(sFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QFile file(sFile);
    const bool bExists = file.open(QIODevice::ReadOnly);
    const QByteArray contents = file.readAll();
    if (reports.texts.isEmpty()) {
        QVERIFY2(bExists, "no report, and no file");
        QCOMPARE(contents, (bEarlier ? earlier + '\n' : QByteArray()) + StoredSetting("0"));
    } else {
        QCOMPARE(reports.texts,
                 QStringList{
                     FailedWriteReport(sFile, QStringLiteral("spazio esaurito sul dispositivo"))});
        QCOMPARE(bExists, bEarlier);
        QCOMPARE(contents, bEarlier ? earlier : QByteArray());
    }
    QCOMPARE(left, bExists ? QStringList{QFileInfo(sFile).fileName()} : QStringList());
    // Where the system has room for the new file beside the old one, it is
    // stored: a full disk is no excuse for a write that would fit.
    if (pages >= (bEarlier ? 2 : 1))
        QCOMPARE(reports.texts, QStringList());
}

// A read-only file system, where the settings folder exists but no file
// does: the report says read-only, not "permission denied".
void TestSetting::readOnlyFileSystem()
{
    RUN_IN_PRIVATE_MOUNTS();
    TemporarySettingsStore store;
    const QString sFolder = QFileInfo(store.fileFor(App())).absolutePath();
    QVERIFY(QDir().mkpath(sFolder));
    const SmallTmpfs tmpfs(sFolder, true);
    if (!tmpfs.mounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + tmpfs.error()));
    CapturedReports reports;

    QCOMPARE(RunAndClickTheBox(false), 1);
    QCOMPARE(reports.texts,
             QStringList{FailedWriteReport(store.fileFor(App()),
                                           QStringLiteral("file system in sola lettura"))});
}

// The value is read as QSettings reads it, from files as a user may leave
// them; and stored in each, it reads back so, as the only change of the
// file QSettings sees. Each file is given to QSettings fresh, from a folder
// of its own.
void TestSetting::readAsQSettingsReads_data()
{
    QTest::addColumn<QByteArray>("contents");
    const auto row
        = [](const char *name, const QByteArray &contents) { QTest::newRow(name) << contents; };
    row("no file", QByteArray());
    row("the value alone", StoredSetting("1"));
    row("another section before", "[Altro]\nchiave=valore\n");
    row("sections out of order, keys too", "[Zeta]\nb=2\na=1\n[Alpha]\nx=y\n");
    row("a section named twice", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n");
    row("the value's section named twice", StoredSetting("0") + "[b]\ny=2\n" + StoredSetting("1"));
    row("a section without its bracket", BrokenStoredSetting("1"));
    row("keys before any section, and [General]", "k=v\n[General]\nk2=v2\n");
    row("[%General]", "[%General]\nk=1\n");
    row("UTF-8 in a key and a section", "[caff\xc3\xa8]\ncaff\xc3\xa8=1\n");
    row("%U and %XX keys", "[S]\n%U00e8=1\n%e8=2\n");
    row("slashes in sections and keys", "[a/b]\nx=1\n[a]\nb\\x=2\n");
    row("the key written with blanks",
        "[" SUGGERIMENTO_SETTINGS_SECTION "]\n" SUGGERIMENTO_SETTINGS_KEY "=0\n");
    row("the section's name escaped", "[%4Fptions]\n" + StoredKey() + "=0\n");
    row("a list, quotes and a comment", "[S]\nk= \"a, b\" , c ;commento\n");
    row("the value quoted, a comment after it",
        "[" SUGGERIMENTO_SETTINGS_SECTION "]\n" + StoredKey() + " = \"1\" ; nota\n");
    row("an escaped quote", "[S]\nk=\"x\\\"y\"\n");
    row("typed values",
        "[S]\na=@ByteArray(\\0\\x1)\nb=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
        "c=@Rect(01 2 3 4)\nd=@@x\ne=@String(a\\0b)\nf=@Invalid()\n");
    row("the value typed", StoredSetting("@String(0)"));
    row("escapes and bytes that are not UTF-8",
        "[S]\na=a\\xc3\nb=\xc3\\x41\nc=\xff\xfe\nd=\\1234z\n");
    row("a tab, blanks, an empty quote", "[S]\na=tab\there\nb=  \nc=\"\"\nd = v\n");
    row("BOM and CR LF", "\xef\xbb\xbf[S]\r\nk=v\r\n");
    row("a line continued, a line without =", "[S]\nk=multi\\\nline\n noeq\nj=1\n");
    row("the value continued on the next line", StoredSetting("1\\") + "0\n");
    row("a value with a leading @", StoredSetting("@x"));
}

void TestSetting::readAsQSettingsReads()
{
    QFETCH(QByteArray, contents);
    const QString sKey = SettingAddress();
    const QTemporaryDir dir;
    const auto read = [&dir, &sKey](const QString &sName, const QByteArray &bytes) {
        const QString sFile = dir.filePath(sName);
        if (!bytes.isNull())
            WriteTestFile(sFile, bytes);
        return QSettings(sFile, QSettings::IniFormat).value(sKey);
    };
    QCOMPARE(platform::ReadIniValue(contents, sKey).value,
             read(QStringLiteral("impostazioni.conf"), contents));

    for (const QString &sValue : {QStringLiteral("0"), QStringLiteral("1")}) {
        const platform::IniWrite write = platform::WithIniValue(contents, sKey, sValue);
        QCOMPARE(write.sRefusal, QString());
        QCOMPARE(read(QStringLiteral("copia-") + sValue + QStringLiteral(".conf"), write.text),
                 QVariant(sValue));
        const platform::IniValue back = platform::ReadIniValue(write.text, sKey);
        QCOMPARE(back.value, QVariant(sValue));
        QVERIFY(back.bReadInFull);
    }
}
#endif

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
