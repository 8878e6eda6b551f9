// SPDX-License-Identifier: MIT
// Every start seeds the random generator from the clock, so that starts do
// not all open on the same tip. Each start must be a process of its own, as
// a user's starts are: the test runs its own executable again as the
// program, once per start, and each of those prints the position of the tip
// that its window opened with.

#include "fixtures.h"
#include "window/frmtip.h"
#include "window/startup.h"

#include <QApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char kFirstTipOption[] = "--print-first-tip";

// The program's start, in this process: prints the shown tip's position
// as soon as the window serves events, then closes it.
int PrintFirstTip(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTimer::singleShot(0, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<frmTip *>(widget);
            if (form && form->isVisible()) {
                std::printf("%d\n", form->TipIndex());
                std::fflush(stdout);
                form->close();
            }
        }
    });
    return RunTipWindow();
}

} // namespace

class TestSeeding : public QObject
{
    Q_OBJECT

private slots:
    void startsOpenOnDifferentTips();
};

void TestSeeding::startsOpenOnDifferentTips()
{
    constexpr int kTips = 4096;
    constexpr int kStarts = 4;
    QByteArray bytes;
    for (int i = 1; i <= kTips; ++i)
        bytes += "Suggerimento numero " + QByteArray::number(i) + "\r\n";
    TipsFileBesideExecutable tips(bytes);

    QList<int> firstTips;
    for (int start = 0; start < kStarts; ++start) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kFirstTipOption)});
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        bool bNumber = false;
        const int position = program.readAllStandardOutput().trimmed().toInt(&bNumber);
        QVERIFY(bNumber);
        QVERIFY(position >= 1 && position <= kTips);
        firstTips << position;
    }
    // With every start's first tip uniform over 4096 and independent of the
    // others, all four starts open on the same tip with odds of
    // 4096^-3 < 1.5e-11: a false failure once in some 68 billion runs.
    const QSet<int> distinct(firstTips.begin(), firstTips.end());
    QVERIFY2(distinct.size() > 1,
             qPrintable(QStringLiteral("every start opened on tip %1").arg(firstTips.first())));
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kFirstTipOption) == 0)
        return PrintFirstTip(argc, argv);
    QApplication app(argc, argv);
    TestSeeding test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seeding.moc"
