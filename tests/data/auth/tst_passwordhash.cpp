// Stored passwords: salted PBKDF2 hashes that fit the 50-character column, and the plain text of
// older catalogues.
#include "data/auth/passwordhash.h"

#include <QTest>

using namespace tal;

class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void defaultHashIsSaltedAndFits();
    void knownAnswer();
    void verify_data();
    void verify();
    void recognisesOnlyWellFormedHashes_data();
    void recognisesOnlyWellFormedHashes();
};

void TestPasswordHash::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("plain") << QStringLiteral("segredo") << QStringLiteral("Segredo");
    // Even an empty password is hashed; a single blank must not open it.
    QTest::newRow("empty") << QString() << QStringLiteral(" ");
    QTest::newRow("accents and euro") << QStringLiteral("Colecção€") << QStringLiteral("Coleccao€");
    QTest::newRow("blanks count") << QStringLiteral(" a b ") << QStringLiteral("a b");
    // Fifty characters of input still give a stored value of at most 50 characters, the column's
    // size.
    QTest::newRow("fifty characters") << QString(50, QLatin1Char('z')) << QString(49, QLatin1Char('z'));
    // Input shaped like the hash prefix is hashed like any other password.
    QTest::newRow("looks like a hash prefix") << QStringLiteral("$p5$18$") << QStringLiteral("$p5$18");
}

void TestPasswordHash::roundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, wrong);
    const QString stored = hashPassword(password, 10);
    QVERIFY2(isPasswordHash(stored), qPrintable(stored));
    QVERIFY(stored.size() <= 50);
    QVERIFY(verifyPassword(password, stored));
    QVERIFY(!verifyPassword(wrong, stored));
}

void TestPasswordHash::defaultHashIsSaltedAndFits()
{
    // With no cost given, the prefix shows cost 18.
    const QString a = hashPassword(QStringLiteral("segredo"));
    const QString b = hashPassword(QStringLiteral("segredo"));
    QVERIFY(a.startsWith(QLatin1String("$p5$18$")));
    // 48 = 7 for the prefix, 16 for the salt, 1 for the "$" separator and 24 for the key.
    QCOMPARE(a.size(), 48);
    QVERIFY(a != b);
    // Characters 7 to 22 are the salt, so the two hashes differ in their salts and not only in
    // their keys.
    QVERIFY(a.mid(7, 16) != b.mid(7, 16)); // each its own salt
    QVERIFY(verifyPassword(QStringLiteral("segredo"), a));
    QVERIFY(verifyPassword(QStringLiteral("segredo"), b));
    QVERIFY(!verifyPassword(QStringLiteral("segredo!"), b));
}

void TestPasswordHash::knownAnswer()
{
    // Made with Python's hashlib.pbkdf2_hmac("sha256", password, bytes 1..12, 2^cost, 18).
    QVERIFY(
        verifyPassword(QStringLiteral("segredo"), QStringLiteral("$p5$10$AQIDBAUGBwgJCgsM$1hNcYgztF6RyS1BaVJyD5tGX")));
    // Cost 11 and non-ASCII characters, checked against the same reference function.
    QVERIFY(verifyPassword(QStringLiteral("Colecção€"),
                           QStringLiteral("$p5$11$AQIDBAUGBwgJCgsM$YOxkB/bYHClAiWHKLzIQdf7X")));
    // The same key under another cost is another password.
    QVERIFY(
        !verifyPassword(QStringLiteral("segredo"), QStringLiteral("$p5$11$AQIDBAUGBwgJCgsM$1hNcYgztF6RyS1BaVJyD5tGX")));
}

void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    const QString hash = QStringLiteral("$p5$10$AQIDBAUGBwgJCgsM$1hNcYgztF6RyS1BaVJyD5tGX"); // "segredo"
    QTest::newRow("legacy plain text") << QStringLiteral("segredo") << QStringLiteral("segredo") << true;
    QTest::newRow("legacy, other case") << QStringLiteral("segredo") << QStringLiteral("SEGREDO") << false;
    QTest::newRow("legacy, extra blank") << QStringLiteral("segredo") << QStringLiteral("segredo ") << false;
    QTest::newRow("legacy, shorter") << QStringLiteral("segredo") << QStringLiteral("segred") << false;
    // A null and an empty stored value both mean no password, and both are opened only by an empty
    // typed value.
    QTest::newRow("no password (null), nothing typed") << QString() << QString() << true;
    QTest::newRow("no password (empty), nothing typed") << QStringLiteral("") << QStringLiteral("") << true;
    QTest::newRow("no password, something typed") << QString() << QStringLiteral("x") << false;
    // "$p5$" is not a well-formed hash, so it is compared as plain text.
    QTest::newRow("plain value shaped like the prefix") << QStringLiteral("$p5$") << QStringLiteral("$p5$") << true;
    // At 47 characters the value fails the hash shape, so it is compared as plain text and equals
    // what was typed.
    QTest::newRow("plain value one character short of a hash") << hash.left(47) << hash.left(47) << true;
    // A well-formed hash is never compared as plain text, so typing it back does not open it.
    QTest::newRow("the hash typed as the password") << hash << hash << false;
    QTest::newRow("hash, right password") << hash << QStringLiteral("segredo") << true;
    QTest::newRow("hash, empty typed") << hash << QString() << false;
    QString tampered = hash;
    // Index 40 lies in the key, which starts at 24. Swapping between A and B always changes the
    // character.
    tampered[40] = tampered[40] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("tampered hash") << tampered << QStringLiteral("segredo") << false;
    // A hash dearer than the program writes is not checked (half a minute at cost 24), nor taken as
    // a plain-text password.
    const QString dear = QStringLiteral("$p5$24$") + hash.mid(7);
    QTest::newRow("hash above the program's cost") << dear << QStringLiteral("segredo") << false;
    // The cost-24 string is not a hash the program accepts, yet it is not compared as plain text
    // either, so even typing it verbatim fails.
    QTest::newRow("hash above the program's cost, typed as it is") << dear << dear << false;
}

void TestPasswordHash::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    QCOMPARE(verifyPassword(typed, stored), opens);
}

void TestPasswordHash::recognisesOnlyWellFormedHashes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("isHash");
    const QString salt = QStringLiteral("AQIDBAUGBwgJCgsM");
    const QString key = QStringLiteral("1hNcYgztF6RyS1BaVJyD5tGX");
    QTest::newRow("well formed") << QStringLiteral("$p5$10$") + salt + QLatin1Char('$') + key << true;
    QTest::newRow("prefix only") << QStringLiteral("$p5$") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plain word") << QStringLiteral("masterkey") << false;
    QTest::newRow("other prefix") << QStringLiteral("$p6$10$") + salt + QLatin1Char('$') + key << false;
    QTest::newRow("cost not a number") << QStringLiteral("$p5$1a$") + salt + QLatin1Char('$') + key << false;
    // Costs 10 to 18 are accepted: 09 is below the range, 19 is above the program's own cost, and
    // 25 is refused too.
    QTest::newRow("cost too low") << QStringLiteral("$p5$09$") + salt + QLatin1Char('$') + key << false;
    QTest::newRow("cost too high") << QStringLiteral("$p5$25$") + salt + QLatin1Char('$') + key << false;
    QTest::newRow("cost above what the program writes")
        << QStringLiteral("$p5$19$") + salt + QLatin1Char('$') + key << false;
    QTest::newRow("the program's own cost") << QStringLiteral("$p5$18$") + salt + QLatin1Char('$') + key << true;
    // The salt and the key must be split by "$".
    QTest::newRow("separator missing") << QStringLiteral("$p5$10$") + salt + QLatin1Char('x') + key << false;
    // Same length of 24 as a good key, with one character outside base64.
    QTest::newRow("not base64") << QStringLiteral("$p5$10$") + salt + QLatin1Char('$') + key.left(23) + QLatin1Char('*')
                                << false;
    // A 25-character key is refused, so the key must be exactly 24 characters.
    QTest::newRow("too long") << QStringLiteral("$p5$10$") + salt + QLatin1Char('$') + key + QLatin1Char('A') << false;
    // Padding is refused even at the right length of 24.
    QTest::newRow("padding") << QStringLiteral("$p5$10$") + salt + QLatin1Char('$') + key.left(23) + QLatin1Char('=')
                             << false;
}

void TestPasswordHash::recognisesOnlyWellFormedHashes()
{
    QFETCH(QString, stored);
    QFETCH(bool, isHash);
    QCOMPARE(isPasswordHash(stored), isHash);
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
