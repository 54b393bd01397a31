// Amounts and dates as the collector reads and types them, in Portuguese and in the C locale.
#include "data/db/valuetext.h"

#include <QTest>

using namespace tal;

namespace {
// Every amount test runs under these two locales: Portuguese as used in Portugal, whose decimal
// mark is a comma, and the C locale, whose decimal mark is a point.
const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
const QLocale c = QLocale::c();
} // namespace

// Each `_data` slot builds named rows that QtTest feeds one at a time to the slot of the same name
// without the suffix, which reads them back with QFETCH by column name.
class TestValueText : public QObject {
    Q_OBJECT

private slots:
    void moneyAlwaysGroupsThousands_data();
    void moneyAlwaysGroupsThousands();
    void typedAmounts_data();
    void typedAmounts();
    void amountsThatReadTwoWaysAreRefused_data();
    void amountsThatReadTwoWaysAreRefused();
    void datesHaveFourDigitYears();
    void typedDates_data();
    void typedDates();
};

// The Portuguese group separator is taken from the locale rather than typed, so the expected text
// uses whatever character the locale data groups with. The C locale groups with a comma and marks
// decimals with a point. The last row shows that -0.001 shows as zero with two decimals and no
// minus sign.
void TestValueText::moneyAlwaysGroupsThousands_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("portuguese");
    QTest::addColumn<QString>("plain");
    const QString g = pt.groupSeparator();
    QTest::newRow("small") << 12.5 << QStringLiteral("12,50") << QStringLiteral("12.50");
    QTest::newRow("four digits") << 1500.0 << QStringLiteral("1") + g + QStringLiteral("500,00")
                                 << QStringLiteral("1,500.00");
    QTest::newRow("millions") << 1234567.89
                              << QStringLiteral("1") + g + QStringLiteral("234") + g + QStringLiteral("567,89")
                              << QStringLiteral("1,234,567.89");
    QTest::newRow("negative") << -1234.5 << QStringLiteral("-1") + g + QStringLiteral("234,50")
                              << QStringLiteral("-1,234.50");
    QTest::newRow("rounds to zero") << -0.001 << QStringLiteral("0,00") << QStringLiteral("0.00");
}

// Formats each amount both ways. It then checks that the text an editor opens with (moneyEditText)
// parses back to the value rounded to cents. For 1234567.89 that is round(123456789.0)/100 =
// 1234567.89, and for -0.001 it is round(-0.1)/100, a zero.
void TestValueText::moneyAlwaysGroupsThousands()
{
    QFETCH(double, value);
    QFETCH(QString, portuguese);
    QFETCH(QString, plain);
    QCOMPARE(formatMoney(value, pt), portuguese);
    QCOMPARE(formatMoney(value, c), plain);
    // What an editor opens with reads back as the same amount.
    QCOMPARE(*parseAmount(moneyEditText(value, pt)), std::round(value * 100) / 100);
    // parseAmount gets no locale here, so the edit text of both locales has to read back through
    // the same parse.
    QCOMPARE(*parseAmount(moneyEditText(value, c)), std::round(value * 100) / 100);
}

// Rows of text as a collector might type it, whether it reads, and the value it reads as. A lone
// comma or point is a decimal mark. Spaces, no-break spaces and a second kind of separator group
// thousands, and groups need three digits: "1.234.567" reads as 1234567 while "12.34.5" is
// refused. Refused rows carry 0.0, which is never compared.
void TestValueText::typedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << QStringLiteral("12,50") << true << 12.5;
    QTest::newRow("point") << QStringLiteral("12.50") << true << 12.5;
    QTest::newRow("spaced thousands") << QStringLiteral("1 234,50") << true << 1234.5;
    QTest::newRow("no-break space") << QStringLiteral("1\u00A0234,50") << true << 1234.5;
    QTest::newRow("pointed thousands") << QStringLiteral("1.234,50") << true << 1234.5;
    QTest::newRow("english thousands") << QStringLiteral("1,234.50") << true << 1234.5;
    QTest::newRow("many groups") << QStringLiteral("1.234.567") << true << 1234567.0;
    QTest::newRow("negative") << QStringLiteral("-7,25") << true << -7.25;
    QTest::newRow("leading separator") << QStringLiteral(",5") << true << 0.5;
    QTest::newRow("whole") << QStringLiteral(" 42 ") << true << 42.0;
    QTest::newRow("word") << QStringLiteral("doze") << false << 0.0;
    QTest::newRow("bad groups") << QStringLiteral("12.34.5") << false << 0.0;
    QTest::newRow("two decimal marks") << QStringLiteral("1,2,3.4,5") << false << 0.0;
    QTest::newRow("letters after") << QStringLiteral("12,50 EUR") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

// Per locale, the two readings of an ambiguous amount are written as "whole|fraction", or left
// empty when only one reading exists. A single separator that is not the locale's decimal mark,
// followed by exactly three digits, is ambiguous: "1.234" under pt and "1,234" under C. A leading
// zero, two or four digits around it, both separators or two groups leave one reading.
void TestValueText::amountsThatReadTwoWaysAreRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("portuguese"); // the two readings under pt_PT, "|" between; empty: one reading
    QTest::addColumn<QString>("plain");      // the same in the C locale
    QTest::newRow("point and three digits") << QStringLiteral("1.234") << QStringLiteral("1234|1,234") << QString();
    QTest::newRow("comma and three digits") << QStringLiteral("1,234") << QString() << QStringLiteral("1234|1.234");
    QTest::newRow("negative") << QStringLiteral("-12.500") << QStringLiteral("-12500|-12,500") << QString();
    QTest::newRow("three digits before") << QStringLiteral("100.000") << QStringLiteral("100000|100,000") << QString();
    QTest::newRow("two decimals") << QStringLiteral("1.23") << QString() << QString();
    QTest::newRow("a leading zero is no group") << QStringLiteral("0.234") << QString() << QString();
    QTest::newRow("four digits before") << QStringLiteral("1000.234") << QString() << QString();
    QTest::newRow("both separators") << QStringLiteral("1.234,5") << QString() << QString();
    QTest::newRow("two groups") << QStringLiteral("1.234.567") << QString() << QString();
}

// Runs every row under both locales. isAmbiguousAmount must agree with whether readings are
// expected, and a locale-aware parseAmount must give no value exactly when they are. Example:
// "1.234" under pt gives whole "1234" and fraction "1,234", joined as "1234|1,234".
void TestValueText::amountsThatReadTwoWaysAreRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, portuguese);
    QFETCH(QString, plain);
    for (const auto &[locale, readings] : {std::pair{pt, portuguese}, std::pair{c, plain}}) {
        // The pair is computed for every row but compared only when an ambiguity is expected, so
        // its contents for unambiguous text are left unchecked.
        const auto [whole, fraction] = ambiguousAmountReadings(typed, locale);
        QCOMPARE(isAmbiguousAmount(typed, locale), !readings.isEmpty());
        QCOMPARE(readings.isEmpty() ? QString() : whole + QLatin1Char('|') + fraction, readings);
        // An amount that reads two ways is not read at all.
        QCOMPARE(parseAmount(typed, locale).has_value(), readings.isEmpty());
    }
}

// parseAmount is called without a locale, so "1.234,50" and "1,234.50" must both give 1234.5.
void TestValueText::typedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, reads);
    QFETCH(double, value);
    const auto read = parseAmount(typed);
    QCOMPARE(read.has_value(), reads);
    if (reads)
        QCOMPARE(*read, value);
}

// Portuguese dates use the fixed pattern dd/MM/yyyy, so 7 March 1985 shows as 07/03/1985. For the
// C and US English locales only a four-digit year and the round trip are checked, on 31 December
// 1899 and the leap day 29 February 2024.
void TestValueText::datesHaveFourDigitYears()
{
    QCOMPARE(dateFormat(pt), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(formatDate(QDate(1985, 3, 7), pt), QStringLiteral("07/03/1985"));
    QVERIFY(dateFormat(c).contains(QStringLiteral("yyyy")));
    QCOMPARE(*parseDate(formatDate(QDate(1899, 12, 31), c), c), QDate(1899, 12, 31));
    QCOMPARE(*parseDate(formatDate(QDate(2024, 2, 29), QLocale(QLocale::English, QLocale::UnitedStates)),
                        QLocale(QLocale::English, QLocale::UnitedStates)),
             QDate(2024, 2, 29));
}

// Dates typed under the Portuguese locale, day first. Slashes or dashes both work, as do one-digit
// days and months. Eight bare digits read as ddMMyyyy, but six digits, a two-digit year, 31
// February and month 13 are refused. An invalid QDate marks a refusal.
void TestValueText::typedDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("slashes") << QStringLiteral("07/03/1985") << QDate(1985, 3, 7);
    QTest::newRow("one digit") << QStringLiteral("7/3/1985") << QDate(1985, 3, 7);
    QTest::newRow("dashes") << QStringLiteral("07-03-1985") << QDate(1985, 3, 7);
    QTest::newRow("digits only") << QStringLiteral("07031985") << QDate(1985, 3, 7);
    QTest::newRow("two-digit year") << QStringLiteral("07/03/85") << QDate();
    QTest::newRow("six digits") << QStringLiteral("070385") << QDate();
    QTest::newRow("no such day") << QStringLiteral("31/02/2020") << QDate();
    QTest::newRow("no such month") << QStringLiteral("01/13/2020") << QDate();
    QTest::newRow("words") << QStringLiteral("ontem") << QDate();
}

// A valid expected date means parseDate must give exactly that date; an invalid one means it must
// give no value at all.
void TestValueText::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    const auto read = parseDate(typed, pt);
    QCOMPARE(read.has_value(), date.isValid());
    if (read)
        QCOMPARE(*read, date);
}

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_valuetext.moc"
