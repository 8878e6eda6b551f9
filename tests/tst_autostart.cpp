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
#include <QTest>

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

// A program that starts replaces the test, so only the failures are seen
// here; the end-to-end test starts the window itself.
void TestAutostart::programThatCannotStart_data()
{
    QTest::addColumn<bool>("bFileExists");
    QTest::addColumn<int>("status");

    QTest::newRow("missing") << false << 127;
    QTest::newRow("not executable") << true << 126;
}

void TestAutostart::programThatCannotStart()
{
#ifndef Q_OS_UNIX
    QSKIP("a file without execute permission is a Unix case");
#endif
    QFETCH(bool, bFileExists);
    QFETCH(int, status);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sProgram = dir.filePath(QStringLiteral("suggerimento"));
    if (bFileExists) {
        QVERIFY(WriteFile(sProgram, "#!/bin/sh\nexit 0\n"));
        QVERIFY(QFile::setPermissions(sProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QCOMPARE(autostart::StartProgram(sProgram), status);
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
