// SPDX-License-Identifier: MIT
// The facts fixed at build time are the ones that stored settings, users'
// tips files and installed systems rely on, and the tests' environment,
// which the test scripts take them from, holds the same.

#include "buildfacts.h"

#include <QTest>

class TestBuildFacts : public QObject
{
    Q_OBJECT

private slots:
    void facts_data();
    void facts();
};

void TestBuildFacts::facts_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("shipped");

    // The one place that holds the build to them: a deliberate change of a
    // fact changes its row here too.
    const auto row = [](const char *name, const char *built, const char *shipped) {
        QTest::newRow(name) << QString::fromUtf8(built) << QString::fromUtf8(shipped);
    };
    row("SUGGERIMENTO_TIPS_FILE", SUGGERIMENTO_TIPS_FILE, "verza.clv");
    row("SUGGERIMENTO_SETTINGS_SECTION", SUGGERIMENTO_SETTINGS_SECTION, "Options");
    row("SUGGERIMENTO_SETTINGS_KEY", SUGGERIMENTO_SETTINGS_KEY, "Show Tips at Startup");
    row("SUGGERIMENTO_PROGRAM", SUGGERIMENTO_PROGRAM, "suggerimento");
    row("SUGGERIMENTO_LAUNCHER", SUGGERIMENTO_LAUNCHER, "suggerimento-avvio");
}

void TestBuildFacts::facts()
{
    QFETCH(QString, built);
    QFETCH(QString, shipped);
    QCOMPARE(built, shipped);
    const char *const name = QTest::currentDataTag();
    QVERIFY2(qEnvironmentVariableIsSet(name), name);
    QCOMPARE(qEnvironmentVariable(name), built);
}

QTEST_APPLESS_MAIN(TestBuildFacts)
#include "tst_buildfacts.moc"
