// SPDX-License-Identifier: MIT
// Qt's Italian catalogue as the program compiles it in: without the source
// texts it need not hold, and translating every message as the catalogue
// Qt ships does.
#include "resources/qmstrip/qmstrip.h"

#include <QFile>
#include <QTest>
#include <QTranslator>

class TestQmStrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translatesEveryMessageAsBefore();
    void keepsEveryMessageButItsSourceText();
    void refusesWhatIsNotACatalogue_data();
    void refusesWhatIsNotACatalogue();

private:
    QByteArray m_original;
    QByteArray m_stripped;
};

void TestQmStrip::initTestCase()
{
    QFile file(QStringLiteral(SUGGERIMENTO_QT_TRANSLATIONS "/qtbase_it.qm"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    m_original = file.readAll();
    const auto stripped = StripSourceTexts(m_original);
    QVERIFY(stripped);
    m_stripped = *stripped;
}

void TestQmStrip::translatesEveryMessageAsBefore()
{
    QTranslator original;
    QTranslator stripped;
    QVERIFY(original.load(reinterpret_cast<const uchar *>(m_original.constData()),
                          int(m_original.size())));
    QVERIFY(stripped.load(reinterpret_cast<const uchar *>(m_stripped.constData()),
                          int(m_stripped.size())));
    const auto messages = CatalogueMessages(m_original);
    QVERIFY(messages);
    int translated = 0;
    for (const CatalogueMessage &message : *messages) {
        if (message.sourceText.isEmpty())
            continue;
        // Plural forms are chosen by the count.
        for (const int n : {-1, 0, 1, 2, 5}) {
            const QString sBefore
                = original.translate(message.context.constData(), message.sourceText.constData(),
                                     message.comment.constData(), n);
            const QString sAfter
                = stripped.translate(message.context.constData(), message.sourceText.constData(),
                                     message.comment.constData(), n);
            QVERIFY2(sAfter == sBefore,
                     qPrintable(QStringLiteral("%1 / %2: \"%3\" became \"%4\"")
                                    .arg(QString::fromUtf8(message.context),
                                         QString::fromUtf8(message.sourceText), sBefore, sAfter)));
            translated += sBefore.isEmpty() ? 0 : 1;
        }
    }
    // The catalogue does translate: a file of empty translations would pass
    // the comparison too.
    QVERIFY(translated > 1000);
    QCOMPARE(stripped.translate("QScrollBar", "Scroll here"), QStringLiteral("Scorri qui"));
}

void TestQmStrip::keepsEveryMessageButItsSourceText()
{
    const auto before = CatalogueMessages(m_original);
    const auto after = CatalogueMessages(m_stripped);
    QVERIFY(before && after);
    QCOMPARE(after->size(), before->size());
    size_t left = 0;
    for (size_t i = 0; i < before->size(); ++i) {
        QCOMPARE((*after)[i].context, (*before)[i].context);
        QCOMPARE((*after)[i].comment, (*before)[i].comment);
        QCOMPARE((*after)[i].translations, (*before)[i].translations);
        if (!(*after)[i].sourceText.isEmpty()) {
            QCOMPARE((*after)[i].sourceText, (*before)[i].sourceText);
            ++left;
        }
    }
    // No two messages of Qt's catalogue share their hash, context and
    // comment, so no source text is left; with it the English texts of the
    // libraries that Qt translates (here, a regular expression library's).
    QVERIFY2(left == 0, qPrintable(QString::number(left)));
    QVERIFY(m_original.contains("this version of PCRE is not compiled with PCRE_UTF8 support"));
    QVERIFY(!m_stripped.contains("this version of PCRE is not compiled with PCRE_UTF8 support"));
    QVERIFY(m_stripped.size() < m_original.size());
}

void TestQmStrip::refusesWhatIsNotACatalogue_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray magic = m_original.left(16);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another file's start") << QByteArray("\x89PNG\r\n\x1a\n0123456789abcdef");
    QTest::newRow("the magic alone") << magic;
    QTest::newRow("a section longer than the file") << m_original.left(m_original.size() - 1);
    QTest::newRow("a section's length cut") << magic + QByteArray("\x42\x00\x00", 3);
    // A messages' section whose one message has an unknown tag, and one
    // whose message does not end.
    QTest::newRow("an unknown tag") << magic + QByteArray("\x42\0\0\0\0\x69\0\0\0\x02\x7f\x01", 12);
    QTest::newRow("a message without its end")
        << magic + QByteArray("\x42\0\0\0\0\x69\0\0\0\x05\x05\0\0\0\0", 15);
    QTest::newRow("no hashes") << magic + QByteArray("\x69\0\0\0\x01\x01", 6);
}

void TestQmStrip::refusesWhatIsNotACatalogue()
{
    QFETCH(QByteArray, data);
    QVERIFY(!StripSourceTexts(data));
    QVERIFY(!CatalogueMessages(data));
}

QTEST_GUILESS_MAIN(TestQmStrip)
#include "tst_qmstrip.moc"
