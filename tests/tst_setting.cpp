// The show-at-startup setting: what each click stores, where, and when it
// cannot be stored.

#include "fixtures.h"
#include "window/frmtip.h"
#include "window/startup.h"

#include <QApplication>
#include <QCheckBox>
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
    void failedWriteIsReported();

private:
    static QString StoredValue(const QString &sApp)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp);
        return settings.value(QStringLiteral("Options/Show Tips at Startup")).toString();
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

void TestSetting::failedWriteIsReported()
{
    // A regular file where the store's folder should be: no user, root
    // included, can create the folder, so the write fails everywhere.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
    CapturedReports reports;

    QTimer::singleShot(0, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("frmTip") && widget->isVisible())
                QTest::mouseClick(Control<QCheckBox>(*widget, "chkLoadTipsAtStartup"),
                                  Qt::LeftButton);
    });
    QCOMPARE(RunTipWindow(), 1);
    QCOMPARE(reports.texts.size(), 1);
    const QString sText = reports.texts.first();
    QVERIFY2(sText.contains(
                 QStringLiteral("Impossibile salvare l'impostazione \"Show Tips at Startup\"")),
             qPrintable(sText));
    QVERIFY2(sText.contains(QDir::toNativeSeparators(blocker.fileName())), qPrintable(sText));
    QVERIFY(!QFileInfo(blocker.fileName()).isDir());
}

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
