// Windows-1252 text as the catalogue stores it, byte by byte, without a server.
#include "data/db/cp1252.h"
#include "data/db/dberror.h"

#include <QTest>

using namespace tal;

class TestCp1252 : public QObject {
    Q_OBJECT

private slots:
    void textAndBytes_data();
    void textAndBytes();
    void textWithoutBytesIsRefused_data();
    void textWithoutBytesIsRefused();
    void everyByteReadsBackUnchanged();
};

// Each row must encode to its bytes and decode back to its text, so the mapping is checked in both
// directions.
void TestCp1252::textAndBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("Dracma 1923 (ABC-z)") << QByteArray("Dracma 1923 (ABC-z)");
    // Tab and DEL pass through as the same single byte.
    QTest::newRow("control and delete") << QStringLiteral("a\tb\x7f") << QByteArray("a\tb\x7f");
    QTest::newRow("small accents") << QStringLiteral("á é ç ã õ") << QByteArray("\xe1 \xe9 \xe7 \xe3 \xf5");
    QTest::newRow("capital accents") << QStringLiteral("ÁÉÇÃÕ") << QByteArray("\xc1\xc9\xc7\xc3\xd5");
    QTest::newRow("word") << QStringLiteral("Colecção") << QByteArray("Colec\xe7\xe3o");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("euro amount") << QStringLiteral("12,50 €") << QByteArray("12,50 \x80");
    // 0x80-0x9F are not Latin-1 here: typographic marks and a few letters.
    QTest::newRow("0x80-0x9F marks") << QStringLiteral("‚ƒ„…†‡ˆ‰‹‘’“”•–—˜™›")
                                     << QByteArray("\x82\x83\x84\x85\x86\x87\x88\x89\x8b\x91\x92\x93\x94\x95\x96\x97"
                                                   "\x98\x99\x9b");
    QTest::newRow("0x80-0x9F letters") << QStringLiteral("ŠŒŽšœžŸ") << QByteArray("\x8a\x8c\x8e\x9a\x9c\x9e\x9f");
    // The five bytes Windows-1252 leaves undefined stand for their C1 controls, as Windows reads them.
    QTest::newRow("0x80-0x9F undefined") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d")
                                         << QByteArray("\x81\x8d\x8f\x90\x9d");
    QTest::newRow("top of the range") << QStringLiteral("\u00a0°ºªÿ") << QByteArray("\xa0\xb0\xba\xaa\xff");
}

void TestCp1252::textAndBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(db::Cp1252::encode(text), bytes);
    QCOMPARE(db::Cp1252::decode(bytes), text);
    // Text that encodes has nothing unrepresentable, so the result is an empty string.
    QCOMPARE(db::Cp1252::unrepresentable(text), QString());
}

void TestCp1252::textWithoutBytesIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refused"); // each character once, in order, space-separated
    QTest::newRow("greek") << QStringLiteral("Dracma Ελλάδα") << QStringLiteral("Ε λ ά δ α");
    // A character beyond the first plane counts as one character, and a repeated one is named only
    // once.
    QTest::newRow("beyond the first plane") << QStringLiteral("moeda 🙂 🙂") << QStringLiteral("🙂");
    QTest::newRow("latin beyond Windows-1252") << QStringLiteral("Złoty Łódź") << QStringLiteral("ł Ł ź");
    // The C1 controls whose bytes Windows-1252 gives to other characters.
    QTest::newRow("C1 under the euro") << QStringLiteral("a\u0080") << QStringLiteral("\u0080");
    // Ÿ itself has a byte; the C1 control that would share that byte has none.
    QTest::newRow("C1 under Ÿ") << QStringLiteral("\u009fŸ") << QStringLiteral("\u009f");
    // Characters that fit are not named, and the refused one appears once although it occurs
    // twice.
    QTest::newRow("mixed with holdable") << QStringLiteral("ç € ∑ ç ∑") << QStringLiteral("∑");
}

void TestCp1252::textWithoutBytesIsRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, refused);
    QCOMPARE(db::Cp1252::unrepresentable(text), refused);
    // Nothing is ever stored as '?': the whole text is refused, naming what it cannot hold.
    try {
        // encode must throw here; reaching QFAIL shows in hex the bytes it produced instead.
        const QByteArray bytes = db::Cp1252::encode(text);
        QFAIL(qPrintable(QStringLiteral("encoded as %1").arg(QString::fromLatin1(bytes.toHex()))));
    } catch (const db::DbError &e) {
        // The error text ends with ": " and the same list that unrepresentable returns.
        QVERIFY2(e.text().endsWith(QStringLiteral(": ") + refused), qPrintable(e.text()));
    }
}

void TestCp1252::everyByteReadsBackUnchanged()
{
    // Every byte value from 0 to 255, once each.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = db::Cp1252::decode(all);
    // Decoding gives exactly one character per byte, the undefined bytes included.
    QCOMPARE(text.size(), 256);
    // Encoding that text again gives back every byte unchanged.
    QCOMPARE(db::Cp1252::encode(text), all);
}

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
