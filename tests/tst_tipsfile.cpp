// SPDX-License-Identifier: MIT
// Start-up's reading of the tips file: what it finds at a path, and the
// same read ahead on a thread of its own while the window is built.

#include "buildfacts.h"
#include "platform/unhandlederror.h"
#include "tips/tipsfile.h"
#include "writefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>

namespace {

std::optional<QStringList> Lines(const std::optional<tips::TipsText> &text)
{
    if (!text)
        return std::nullopt;
    QStringList lines;
    for (qsizetype i = 0; i < text->count(); ++i)
        lines << text->line(i);
    return lines;
}

// Both ways of reading give the same outcome: the lines, nothing, or the
// same error.
enum class Way { Now, Ahead };

std::optional<tips::TipsText> Read(Way way, const QString &sPath)
{
    if (way == Way::Now)
        return tips::ReadTipsFile(sPath);
    tips::TipsFileAhead ahead(sPath);
    return ahead.take();
}

// A tip of a few megabytes, so that its decoding is shared out in pieces.
QString LongTip()
{
    QString tip;
    for (int i = 0; tip.size() < (3 << 20); ++i)
        tip += QStringLiteral("Il suggerimento n. %1 è già più lungo, perché sì. ").arg(i);
    return tip;
}

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestTipsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reads_data();
    void reads();
    void oneTipIsDecodedAhead_data();
    void oneTipIsDecodedAhead();
    void errorComesWhenTaken();
    void reportNamesTheLinksTarget_data();
    void reportNamesTheLinksTarget();

private:
    QTemporaryDir m_dir;
    QString write(const QString &sName, const QByteArray &bytes);
};

void TestTipsFile::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestTipsFile::write(const QString &sName, const QByteArray &bytes)
{
    return WriteTestFile(m_dir.filePath(sName), bytes);
}

void TestTipsFile::reads_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QStringList>>("expected");

    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella/" SUGGERIMENTO_TIPS_FILE)));
    const QString sTips = write(QStringLiteral("tre.clv"), "uno\r\ndue è\r\n  tre  \r\n");
    const QString sEmpty = write(QStringLiteral("vuoto.clv"), QByteArray());
#if defined(Q_OS_UNIX)
    const QString sLinked = m_dir.filePath(QStringLiteral("collegato.clv"));
    QVERIFY(QFile::link(sTips, sLinked));
#endif
    const QStringList three{QStringLiteral("uno"), QStringLiteral("due è"),
                            QStringLiteral("  tre  ")};

    for (const Way way : {Way::Now, Way::Ahead}) {
        const char *sWay = way == Way::Now ? "now" : "ahead";
        QTest::addRow("%s: a file of three tips", sWay) << way << sTips << std::optional(three);
#if defined(Q_OS_UNIX)
        // A POSIX link; on Windows QFile::link makes a shortcut.
        QTest::addRow("%s: through a link", sWay) << way << sLinked << std::optional(three);
#endif
        QTest::addRow("%s: an empty file", sWay) << way << sEmpty << std::optional(QStringList());
        QTest::addRow("%s: no such file", sWay)
            << way << m_dir.filePath(QStringLiteral("manca.clv")) << std::optional<QStringList>();
        QTest::addRow("%s: a folder named like the file", sWay)
            << way << m_dir.filePath(QStringLiteral("cartella/" SUGGERIMENTO_TIPS_FILE))
            << std::optional<QStringList>();
        QTest::addRow("%s: a device", sWay)
            << way << QStringLiteral("/dev/null") << std::optional<QStringList>();
    }
}

void TestTipsFile::reads()
{
    QFETCH(Way, way);
    QFETCH(QString, path);
    QFETCH(std::optional<QStringList>, expected);
    QCOMPARE(Lines(Read(way, path)), expected);
}

void TestTipsFile::oneTipIsDecodedAhead_data()
{
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<bool>("decodedAhead");

    const QString sLong = LongTip();
    QTest::newRow("one long tip") << QStringList{sLong} << true;
    QTest::newRow("one short tip") << QStringList{QStringLiteral("così")} << true;
    // Any of several may be drawn: none is decoded before the draw.
    QTest::newRow("a long tip and a short one")
        << QStringList{sLong, QStringLiteral("breve")} << false;
}

void TestTipsFile::oneTipIsDecodedAhead()
{
    QFETCH(QStringList, tips);
    QFETCH(bool, decodedAhead);
    const QString sPath = write(QStringLiteral("suggerimenti.clv"),
                                tips.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    const std::optional<tips::TipsText> now = tips::ReadTipsFile(sPath);
    tips::TipsFileAhead ahead(sPath);
    const std::optional<tips::TipsText> text = ahead.take();
    QVERIFY(now && text);
    QCOMPARE(Lines(text), std::optional(tips));
    QCOMPARE(Lines(now), std::optional(tips));
    // A line kept decoded is given out as the same string every time;
    // one decoded when asked for is a new string each time.
    QCOMPARE(text->line(0).constData() == text->line(0).constData(), decodedAhead);
    QVERIFY(now->line(0).constData() != now->line(0).constData());
}

void TestTipsFile::errorComesWhenTaken()
{
#if !defined(Q_OS_UNIX)
    QSKIP("/proc/self/mem and POSIX links are Unix's");
#endif
    // A file that the system lists as a regular file but refuses to read.
    const QString sPath = m_dir.filePath(QStringLiteral("memoria.clv"));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), sPath));
    QVERIFY_THROWS_EXCEPTION(platform::UnhandledError, tips::ReadTipsFile(sPath));

    tips::TipsFileAhead ahead(sPath);
    QCOMPARE(ahead.path(), sPath);
    try {
        ahead.take();
        QFAIL("the reading's error was not passed on");
    } catch (const platform::UnhandledError &error) {
        const QString sText = error.message();
        QVERIFY2(sText.startsWith(QStringLiteral("Impossibile leggere il file \"%1\"").arg(sPath)),
                 qPrintable(sText));
    }
}

// A file reached through a link is named with the file the link leads to,
// which is the one to mend. /proc/self/mem is listed as a regular file, and
// its first bytes cannot be read, even by root.
void TestTipsFile::reportNamesTheLinksTarget_data()
{
    QTest::addColumn<QString>("sPath");
    QTest::addColumn<bool>("bThroughLink");

    QTest::newRow("a link") << QStringLiteral("collegamento.clv") << true;
    QTest::newRow("a relative link to a link") << QStringLiteral("altra.clv") << true;
    QTest::newRow("a file in a linked folder")
        << QStringLiteral("collegata/collegamento.clv") << true;
    QTest::newRow("no link on the way") << QString() << false;
}

void TestTipsFile::reportNamesTheLinksTarget()
{
#if !defined(Q_OS_UNIX)
    QSKIP("/proc and POSIX links are Unix's: on Windows QFile::link makes a shortcut");
#endif
    QFETCH(QString, sPath);
    QFETCH(bool, bThroughLink);
    const QString sMemory = QStringLiteral("/proc/%1/mem").arg(QCoreApplication::applicationPid());
    const QDir dir(m_dir.path());
    const std::pair<const char *, const char *> links[] = {
        {"collegamento.clv", "/proc/self/mem"},
        {"altra.clv", "collegamento.clv"},
        {"collegata", "."},
    };
    for (const auto &[name, target] : links) {
        const QString sLink = dir.filePath(QString::fromUtf8(name));
        QVERIFY(QFileInfo(sLink).isSymLink() || QFile::link(QString::fromUtf8(target), sLink));
    }
    const QString sRead = sPath.isEmpty() ? sMemory : dir.filePath(sPath);
    QString sExpected = QStringLiteral("Impossibile leggere il file \"%1\"").arg(sRead);
    if (bThroughLink)
        sExpected += QStringLiteral(", collegamento simbolico a \"%1\"").arg(sMemory);
    try {
        tips::ReadTipsFile(sRead);
        QFAIL("the file was read");
    } catch (const platform::UnhandledError &error) {
        const QString sText = error.message();
        QVERIFY2(sText.startsWith(sExpected + QStringLiteral(": ")), qPrintable(sText));
    }
}

QTEST_GUILESS_MAIN(TestTipsFile)
#include "tst_tipsfile.moc"
