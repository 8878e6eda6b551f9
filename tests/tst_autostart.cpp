// SPDX-License-Identifier: MIT
// The launcher's choice at login: the value the window stored, read back
// from the same store, decides; and the launcher never writes there.
#include "autostart/launch.h"
#include "autostart/showtips.h"
#include "platform/settings.h"
#include "platform/settingsstore.h"
#include "storefixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(QSettings::Status)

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

bool WriteFile(const QString &sPath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(sPath).absolutePath());
    QFile file(sPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
};

void TestAutostart::valueDecides_data()
{
    QTest::addColumn<QSettings::Status>("status");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("bShow");

    const QString s0 = QStringLiteral("0");
    QTest::newRow("nothing stored") << QSettings::NoError << QVariant() << true;
    QTest::newRow("unticked") << QSettings::NoError << QVariant(s0) << false;
    QTest::newRow("ticked") << QSettings::NoError << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("grayed") << QSettings::NoError << QVariant(QStringLiteral("2")) << true;
    QTest::newRow("empty") << QSettings::NoError << QVariant(QString()) << true;
    QTest::newRow("blank before 0") << QSettings::NoError << QVariant(QStringLiteral(" 0")) << true;
    QTest::newRow("00") << QSettings::NoError << QVariant(QStringLiteral("00")) << true;
    QTest::newRow("false") << QSettings::NoError << QVariant(QStringLiteral("false")) << true;
    QTest::newRow("number 0") << QSettings::NoError << QVariant(0) << true;
    QTest::newRow("list of 0") << QSettings::NoError << QVariant(QStringList{s0}) << true;
    QTest::newRow("0 in a malformed store") << QSettings::FormatError << QVariant(s0) << true;
    QTest::newRow("0 in an unreadable store") << QSettings::AccessError << QVariant(s0) << true;
    QTest::newRow("nothing in an unreadable store") << QSettings::AccessError << QVariant() << true;
}

void TestAutostart::valueDecides()
{
    QFETCH(QSettings::Status, status);
    QFETCH(QVariant, value);
    QFETCH(bool, bShow);
    QCOMPARE(autostart::ShowTipsAtLogin(status, value), bShow);
}

// Stores as a user or the window may leave them. Each row has a store
// folder of its own, so that no file is one that QSettings has seen before
// in this process.
void TestAutostart::storeIsReadNotWritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("bFolder");
    QTest::addColumn<bool>("bShow");

    QTest::newRow("no store") << QByteArray() << false << true;
    QTest::newRow("unticked") << QByteArray("[Options]\nShow%20Tips%20at%20Startup=0\n") << false
                              << false;
    QTest::newRow("ticked") << QByteArray("[Options]\nShow%20Tips%20at%20Startup=1\n") << false
                            << true;
    QTest::newRow("unticked, CR LF, other values")
        << QByteArray("[Altro]\r\nchiave=valore\r\n[Options]\r\nShow%20Tips%20at%20Startup=0\r\n")
        << false << false;
    QTest::newRow("0 in another section")
        << QByteArray("[General]\nShow%20Tips%20at%20Startup=0\n") << false << true;
    QTest::newRow("0 under another key")
        << QByteArray("[Options]\nShow%20Tips=0\n") << false << true;
    QTest::newRow("empty file") << QByteArray("") << false << true;
    QTest::newRow("unticked, then a broken section")
        << QByteArray("[Options]\nShow%20Tips%20at%20Startup=0\n[Altro\nchiave=valore\n") << false
        << true;
    QTest::newRow("binary garbage")
        << QByteArray("\x00\xff\xfe[Options\x00=0", 14) << false << true;
    QTest::newRow("a folder where the file goes") << QByteArray() << true << true;
}

void TestAutostart::storeIsReadNotWritten()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, bFolder);
    QFETCH(bool, bShow);
    const TemporarySettingsStore store;
    const QString sApp = QStringLiteral("suggerimento");
    const QString sFile = store.fileFor(sApp);
    if (bFolder)
        QVERIFY(QDir().mkpath(sFile));
    else if (!contents.isNull())
        QVERIFY(WriteFile(sFile, contents));
    const QStringList before = Listing(store.path());

    QCOMPARE(autostart::ReadShowTipsAtLogin(sApp), bShow);
    QCOMPARE(Listing(store.path()), before);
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
    const QString sApp = QStringLiteral("suggerimento");
    QVERIFY(WriteFile(store.fileFor(sApp), "[Options]\nShow%20Tips%20at%20Startup=0\n"));
    QVERIFY(QFile::setPermissions(store.fileFor(sApp), QFileDevice::WriteOwner));
    const QStringList before = Listing(store.path());

    QVERIFY(autostart::ReadShowTipsAtLogin(sApp));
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
    const QString sProgram = QStringLiteral("/usr/lib/suggerimento/suggerimento");
    platform::WriteSetting(platform::ProgramName(sProgram), platform::ShowTipsSection(),
                           platform::ShowTipsKey(), value);
    QVERIFY(QFile::exists(store.fileFor(QStringLiteral("suggerimento"))));

    QCOMPARE(autostart::ReadShowTipsAtLogin(platform::ProgramName(sProgram)), bShow);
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
    const QString sProgram = dir.filePath(QStringLiteral("suggerimento"));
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

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
