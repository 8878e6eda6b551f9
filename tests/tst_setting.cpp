// SPDX-License-Identifier: MIT
// The show-at-startup setting: what each click stores, where, and when it
// cannot be stored.

#include "fixtures.h"
#include "window/frmtip.h"
#include "window/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

class TestSetting : public QObject
{
    Q_OBJECT

private slots:
    void clicksStoreTheValue_data();
    void clicksStoreTheValue();
    void storedZeroChangesNothingAtStart();
    void startWritesNothing();
    void malformedFilesDoNotFailTheWrite_data();
    void malformedFilesDoNotFailTheWrite();
    void failedWriteIsReported_data();
    void failedWriteIsReported();

private:
    static QString StoredValue(const QString &sApp)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp);
        return settings.value(QStringLiteral("Options/Show Tips at Startup")).toString();
    }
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

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
