// SPDX-License-Identifier: MIT
// The launcher's choice at login: the value the window stored, read back
// from the same store, decides; and the launcher never writes there.
#include "autostart/launch.h"
#include "autostart/showtips.h"
#include "pipewatchdog.h"
#include "platform/settings.h"
#include "scopedvariable.h"
#include "storefixture.h"
#include "window/showtipssetting.h"
#include "writefile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every entry under sFolder with its kind, size, time and bytes.
QStringList Listing(const QString &sFolder)
{
    QStringList entries;
    QDirIterator it(sFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString sEntry = info.filePath() + QLatin1Char(' ')
            + QString::number(info.lastModified().toMSecsSinceEpoch());
        QFile file(info.filePath());
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            sEntry += QLatin1Char(' ') + QString::fromLatin1(file.readAll().toHex());
        entries << sEntry;
    }
    entries.sort();
    return entries;
}

// The launcher's program: a file of the installed name, which need not
// exist, since only its name counts.
const QString kProgram = QStringLiteral("/usr/lib/" SUGGERIMENTO_PROGRAM "/" SUGGERIMENTO_PROGRAM);
const QByteArray kUnticked = StoredSetting("0");

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void valueDecides_data();
    void valueDecides();
    void storeIsReadNotWritten_data();
    void storeIsReadNotWritten();
    void unreadableStoreShowsTips();
    void readsWhatTheWindowWrites_data();
    void readsWhatTheWindowWrites();
    void programThatCannotStart_data();
    void programThatCannotStart();
#ifdef Q_OS_UNIX
    void pipesAreNeverOpened_data();
    void pipesAreNeverOpened();
    void othersLinksAreNotFollowed();
    void windowAndLauncherAgree_data();
    void windowAndLauncherAgree();
    void homeFromTheUserDatabase_data();
    void homeFromTheUserDatabase();
    void programReachedThroughALink();
#endif
};

void TestAutostart::valueDecides_data()
{
    QTest::addColumn<bool>("bReadInFull");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("bShow");

    const QString s0 = QStringLiteral("0");
    QTest::newRow("nothing stored") << true << QVariant() << true;
    QTest::newRow("unticked") << true << QVariant(s0) << false;
    QTest::newRow("ticked") << true << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("grayed") << true << QVariant(QStringLiteral("2")) << true;
    QTest::newRow("empty") << true << QVariant(QString()) << true;
    QTest::newRow("blank before 0") << true << QVariant(QStringLiteral(" 0")) << true;
    QTest::newRow("00") << true << QVariant(QStringLiteral("00")) << true;
    QTest::newRow("false") << true << QVariant(QStringLiteral("false")) << true;
    QTest::newRow("number 0") << true << QVariant(0) << true;
    QTest::newRow("list of 0") << true << QVariant(QStringList{s0}) << true;
    QTest::newRow("0 in a store not read in full") << false << QVariant(s0) << true;
    QTest::newRow("nothing in a store not read in full") << false << QVariant() << true;
}

void TestAutostart::valueDecides()
{
    QFETCH(bool, bReadInFull);
    QFETCH(QVariant, value);
    QFETCH(bool, bShow);
    QCOMPARE(autostart::ShowTipsAtLogin(bReadInFull, value), bShow);
}

// Stores as a user or the window may leave them, each in a folder of its
// own.
void TestAutostart::storeIsReadNotWritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("bFolder");
    QTest::addColumn<bool>("bShow");

    QTest::newRow("no store") << QByteArray() << false << true;
    QTest::newRow("unticked") << StoredSetting("0") << false << false;
    QTest::newRow("ticked") << StoredSetting("1") << false << true;
    QTest::newRow("unticked, CR LF, other values") << QByteArray("[Altro]\r\nchiave=valore\r\n")
            + StoredSetting("0", "\r\n") << false << false;
    QTest::newRow("0 in another section") << "[General]\n" + StoredKey() + "=0\n" << false << true;
    QTest::newRow("0 under another key")
        << QByteArray("[" SUGGERIMENTO_SETTINGS_SECTION "]\nShow%20Tips=0\n") << false << true;
    QTest::newRow("empty file") << QByteArray("") << false << true;
    QTest::newRow("unticked, then a broken section") << StoredSetting("0")
            + "[Altro\nchiave=valore\n" << false << true;
    // A line that cannot be read may hide a later line of the key; one
    // before the key's line cannot have.
    QTest::newRow("unticked, then a line neither key nor comment") << StoredSetting("0")
            + "# nota\n" << false << true;
    QTest::newRow("a line neither key nor comment, then unticked")
        << "[" SUGGERIMENTO_SETTINGS_SECTION "]\n# nota\n" + StoredKey() + "=0\n"
        << false << false;
    QTest::newRow("binary garbage")
        << QByteArray("\x00\xff\xfe[Options\x00=0", 14) << false << true;
    QTest::newRow("a folder where the file goes") << QByteArray() << true << true;
}

void TestAutostart::storeIsReadNotWritten()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, bFolder);
    QFETCH(bool, bShow);
#if defined(Q_OS_WIN)
    // The registry holds no INI file: only the store's absence is the same.
    if (bFolder || !contents.isNull())
        QSKIP("the INI file's contents: on Windows the store is the registry");
    const TemporarySettingsStore store;
    QCOMPARE(autostart::ReadShowTipsAtLogin(kProgram), bShow);
    QVERIFY(store.registry().isEmpty());
#else
    const TemporarySettingsStore store;
    const QString sFile = store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM));
    if (bFolder)
        QVERIFY(QDir().mkpath(sFile));
    else if (!contents.isNull())
        QVERIFY(WriteFile(sFile, contents));
    const QStringList before = Listing(store.path());

    QCOMPARE(autostart::ReadShowTipsAtLogin(kProgram), bShow);
    QCOMPARE(Listing(store.path()), before);
#endif
}

void TestAutostart::unreadableStoreShowsTips()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("root reads any file: run as another user to see an unreadable store");
#else
    QSKIP("permissions as Unix has them");
#endif
    const TemporarySettingsStore store;
    const QString sFile = store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM));
    QVERIFY(WriteFile(sFile, kUnticked));
    QVERIFY(QFile::setPermissions(sFile, QFileDevice::WriteOwner));
    const QStringList before = Listing(store.path());

    QVERIFY(autostart::ReadShowTipsAtLogin(kProgram));
    QCOMPARE(Listing(store.path()), before);
}

// The window's own writer, with the name it gives itself from its file,
// and the launcher's reader, with the name of the file it starts.
void TestAutostart::readsWhatTheWindowWrites_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("bShow");

    QTest::newRow("unticked") << QStringLiteral("0") << false;
    QTest::newRow("ticked") << QStringLiteral("1") << true;
}

void TestAutostart::readsWhatTheWindowWrites()
{
    QFETCH(QString, value);
    QFETCH(bool, bShow);
    const TemporarySettingsStore store;
    platform::WriteSetting(showtips::StoreOf(kProgram), showtips::Section(), showtips::Key(),
                           value);
#if defined(Q_OS_WIN)
    QCOMPARE(store.registry().value(QStringLiteral(SUGGERIMENTO_PROGRAM)), value);
#else
    QVERIFY(QFile::exists(store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM))));
#endif

    QCOMPARE(autostart::ReadShowTipsAtLogin(kProgram), bShow);
}

#ifdef Q_OS_UNIX
// What is written on stderr, fd 2 itself, while it lives.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        m_saved = dup(2);
        if (m_file.open())
            dup2(m_file.handle(), 2);
    }
    ~CapturedStderr() { restore(); }
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;

    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
#endif

// A program that starts replaces the test, so only the failures are seen
// here, each with the status a shell gives and its real reason, in
// Italian; the end-to-end test starts the window itself.
void TestAutostart::programThatCannotStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const int readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const int executable = readable | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("missing") << QByteArray() << 0 << 127 << s("file o directory non esistente");
    QTest::newRow("not executable")
        << QByteArray("#!/bin/sh\nexit 0\n") << readable << 126 << s("permesso negato");
    QTest::newRow("a script without its #! line")
        << QByteArray("echo Suggerimento\n") << executable << 126
        << s("non è un programma, e come script non ha la riga \"#!\" che ne indica l'interprete");
    QTest::newRow("its interpreter missing")
        << QByteArray("#! /nonesuch/interprete -x\nexit 0\n") << executable << 126
        << s("manca il suo interprete \"/nonesuch/interprete\", indicato nella prima riga");
    QTest::newRow("its interpreter not executable")
        << QByteArray("#!@DIR@/testo\n") << executable << 126
        << s("il suo interprete \"@DIR@/testo\", indicato nella prima riga, non si può eseguire: "
             "permesso negato");
    QTest::newRow("its interpreter not a program")
        << QByteArray("#!@DIR@/comandi\n") << executable << 126
        << s("il suo interprete \"@DIR@/comandi\", indicato nella prima riga, non è un programma");
    QTest::newRow("a program of another format")
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                      16)
        << executable << 126 << s("formato eseguibile non valido");
    // This test's own executable, naming a dynamic loader that is not there,
    // where its loader is the usual Linux one.
    QFile self(QCoreApplication::applicationFilePath());
    QByteArray loaderless = self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
    const qsizetype loader = loaderless.indexOf(QByteArrayLiteral("/ld-linux"));
    const qsizetype start = loader < 0 ? -1 : loaderless.lastIndexOf('\0', loader) + 1;
    if (start > 0 && loaderless.at(start) == '/') {
        loaderless[start + 1] = 'X';
        QTest::newRow("its dynamic loader missing")
            << loaderless << executable << 126
            << s("manca il caricatore dinamico che il programma richiede");
    }
}

void TestAutostart::programThatCannotStart()
{
#ifndef Q_OS_UNIX
    QSKIP("execv and file permissions as Unix has them");
#else
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);
    QFETCH(int, status);
    QFETCH(QString, reason);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sProgram = dir.filePath(QStringLiteral(SUGGERIMENTO_PROGRAM));
    // Interpreters that cannot serve: a text file, and one marked
    // executable that is not a program either.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("testo")), "Suggerimento\n"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("comandi")), "echo Suggerimento\n"));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("comandi")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    content.replace("@DIR@", QFile::encodeName(dir.path()));
    reason.replace(QStringLiteral("@DIR@"), dir.path());
    if (permissions) {
        QVERIFY(WriteFile(sProgram, content));
        QVERIFY(QFile::setPermissions(sProgram, QFileDevice::Permissions(permissions)));
    }
    CapturedStderr captured;
    QCOMPARE(autostart::StartProgram(sProgram), status);
    QCOMPARE(captured.text(),
             QStringLiteral("Impossibile avviare \"%1\": %2.\n").arg(sProgram, reason));
#endif
}

#ifdef Q_OS_UNIX
// A named pipe wherever the launcher might look: at the store, where it
// would wait for a writer for ever, and where QSettings would read the
// organization's settings. The store alone decides, and no pipe is opened.
void TestAutostart::pipesAreNeverOpened_data()
{
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<bool>("bUnticked");
    QTest::addColumn<bool>("bShow");

    QTest::newRow("the store") << QStringLiteral(SUGGERIMENTO_PROGRAM "/" SUGGERIMENTO_PROGRAM
                                                                      ".conf")
                               << false << true;
    QTest::newRow("the organization's file, beside an unticked store")
        << QStringLiteral(SUGGERIMENTO_PROGRAM ".conf") << true << false;
    QTest::newRow("the lock file QSettings would take, beside an unticked store")
        << QStringLiteral(SUGGERIMENTO_PROGRAM "/" SUGGERIMENTO_PROGRAM ".conf.lock") << true
        << false;
}

void TestAutostart::pipesAreNeverOpened()
{
    QFETCH(QString, pipe);
    QFETCH(bool, bUnticked);
    QFETCH(bool, bShow);
    const TemporarySettingsStore store;
    const QString sPipe = QDir(store.path()).filePath(pipe);
    QVERIFY(QDir().mkpath(QFileInfo(sPipe).absolutePath()));
    QVERIFY(::mkfifo(QFile::encodeName(sPipe).constData(), 0644) == 0);
    if (bUnticked)
        QVERIFY(WriteFile(store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM)), kUnticked));
    const PipeWatchdog watchdog(sPipe, PipeWatchdog::Waiter::Reader);

    QCOMPARE(autostart::ReadShowTipsAtLogin(kProgram), bShow);
    QVERIFY2(!watchdog.fired(), "the launcher waited on the pipe");
}

// As root, with a HOME that another user controls (sudo keeps it): that
// user's link at the store, to a file that says "0", is not followed, so the
// tips are shown as for a store that cannot be read.
void TestAutostart::othersLinksAreNotFollowed()
{
    if (::geteuid() != 0)
        QSKIP("making a link of another user's needs root; the suite runs as root in CI");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("no user nobody here");
    const TemporarySettingsStore store;
    const QString sTarget = QDir(store.path()).filePath(QStringLiteral("altrove.conf"));
    QVERIFY(WriteFile(sTarget, kUnticked));
    const QString sFile = store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM));
    QVERIFY(QDir().mkpath(QFileInfo(sFile).absolutePath()));
    QVERIFY(QFile::link(sTarget, sFile));
    QVERIFY(!autostart::ReadShowTipsAtLogin(kProgram)); // the running user's own link is followed
    QVERIFY(::lchown(QFile::encodeName(sFile).constData(), nobody->pw_uid, nobody->pw_gid) == 0);

    QVERIFY(autostart::ReadShowTipsAtLogin(kProgram));
}

// The environment as sessions leave it. The window stores where the
// launcher reads, whatever the folder either starts in, and neither needs
// TMPDIR. A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
void TestAutostart::windowAndLauncherAgree_data()
{
    QTest::addColumn<QByteArray>("config"); // "ABS" for a folder of the test's own
    QTest::addColumn<bool>("bHome");
    QTest::addColumn<QString>("store"); // under the temporary folder

    QTest::newRow("XDG_CONFIG_HOME absolute")
        << QByteArray("ABS") << true << QStringLiteral("xdg/suggerimento/suggerimento.conf");
    QTest::newRow("XDG_CONFIG_HOME relative")
        << QByteArray("rel") << true
        << QStringLiteral("home/.config/suggerimento/suggerimento.conf");
    QTest::newRow("XDG_CONFIG_HOME empty")
        << QByteArray("") << true << QStringLiteral("home/.config/suggerimento/suggerimento.conf");
    QTest::newRow("XDG_CONFIG_HOME unset")
        << QByteArray() << true << QStringLiteral("home/.config/suggerimento/suggerimento.conf");
    QTest::newRow("HOME unset, XDG_CONFIG_HOME absolute")
        << QByteArray("ABS") << false << QStringLiteral("xdg/suggerimento/suggerimento.conf");
}

void TestAutostart::windowAndLauncherAgree()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, bHome);
    QFETCH(QString, store);
    const QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("home")) && root.mkpath(QStringLiteral("window/rel"))
            && root.mkpath(QStringLiteral("launcher/rel")));
    const ScopedVariable xdg(
        "XDG_CONFIG_HOME",
        config == "ABS" ? QFile::encodeName(root.filePath(QStringLiteral("xdg"))) : config);
    const ScopedVariable home(
        "HOME", bHome ? QFile::encodeName(root.filePath(QStringLiteral("home"))) : QByteArray());
    // Neither a folder nor writable: a write through it would fail.
    const QString sNoTemp = root.filePath(QStringLiteral("not-a-folder"));
    WriteTestFile(sNoTemp, "");
    const ScopedVariable temp("TMPDIR", QFile::encodeName(sNoTemp));
    const QString sStarted = QDir::currentPath();

    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("window"))));
    platform::WriteSetting(showtips::StoreOf(kProgram), showtips::Section(), showtips::Key(),
                           QStringLiteral("0"));
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("launcher"))));
    const bool bShow = autostart::ReadShowTipsAtLogin(kProgram);
    QVERIFY(QDir::setCurrent(sStarted));

    QCOMPARE(showtips::StoreOf(kProgram).sFile, root.filePath(store));
    QFile file(root.filePath(store));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QCOMPARE(file.readAll(), kUnticked);
    QVERIFY(!bShow);
    // Nothing anywhere else: no folder named "rel", nothing in the folders
    // the two ran in.
    QVERIFY(QDir(root.filePath(QStringLiteral("window/rel"))).isEmpty());
    QVERIFY(QDir(root.filePath(QStringLiteral("launcher/rel"))).isEmpty());
}

// Without a HOME that is an absolute path, the home folder is the one the
// user database gives; only the path is compared, so that the user's own
// store is never touched.
void TestAutostart::homeFromTheUserDatabase_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("HOME unset") << QByteArray();
    QTest::newRow("HOME empty") << QByteArray("");
    QTest::newRow("HOME relative") << QByteArray("rel");
}

void TestAutostart::homeFromTheUserDatabase()
{
    QFETCH(QByteArray, home);
    const struct passwd *user = ::getpwuid(::geteuid());
    if (!user || !user->pw_dir || user->pw_dir[0] != '/')
        QSKIP("the running user has no home folder in the user database");
    const ScopedVariable xdg("XDG_CONFIG_HOME", QByteArray());
    const ScopedVariable variable("HOME", home);
    const QString sHome = QFile::decodeName(user->pw_dir);
    QCOMPARE(showtips::StoreOf(kProgram).sFile,
             QDir(sHome).filePath(QStringLiteral(".config/suggerimento/suggerimento.conf")));
}

// A versioned install: "suggerimento" beside the launcher is a link to
// "suggerimento-1.0". The window knows itself by the file the system runs,
// so the launcher, asking for the link it starts, must be sent to the same
// store.
void TestAutostart::programReachedThroughALink()
{
    const TemporarySettingsStore store;
    const QTemporaryDir dir;
    const QString sFile
        = WriteTestFile(dir.filePath(QStringLiteral(SUGGERIMENTO_PROGRAM "-1.0")), "");
    const QString sLink = dir.filePath(QStringLiteral(SUGGERIMENTO_PROGRAM));
    QVERIFY(QFile::link(QStringLiteral(SUGGERIMENTO_PROGRAM "-1.0"), sLink));

    QCOMPARE(showtips::StoreOf(sLink).sApp, QStringLiteral(SUGGERIMENTO_PROGRAM "-1.0"));
    QCOMPARE(showtips::StoreOf(sLink).sFile, showtips::StoreOf(sFile).sFile);
    QVERIFY(autostart::ReadShowTipsAtLogin(sLink));
    platform::WriteSetting(showtips::StoreOf(sFile), showtips::Section(), showtips::Key(),
                           QStringLiteral("0"));
    QVERIFY(!autostart::ReadShowTipsAtLogin(sLink));
    QVERIFY(QFile::exists(store.fileFor(QStringLiteral(SUGGERIMENTO_PROGRAM "-1.0"))));
}
#endif

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
