/*
 * Formats and reads money, whole numbers and dates in a locale. Amounts accept either '.' or ','
 * as the decimal separator and reject text that reads two ways. Dates use the locale's short order
 * with the year forced to four digits, and parseDate reads the same order back.
 */
#include "data/db/valuetext.h"

#include <QRegularExpression>

#include <cmath>

namespace tal {

namespace {

bool isSpaceLike(QChar c)
{
    // No-break, narrow no-break and thin spaces count as blanks, alongside the plain space.
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return false;
    return true;
}

/// The whole part of an amount: plain digits, or groups of three after the first (1 to 3 digits)
/// split by one kind of separator. Gives the digits, or nothing.
std::optional<QString> wholeDigits(const QString &part)
{
    if (allDigits(part))
        return part;
    QChar separator;
    for (QChar c : part)
        if (!c.isDigit()) {
            if (!separator.isNull() && c != separator)
                return std::nullopt;
            separator = c;
        }
    const QStringList groups = part.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype n = groups[i].size();
        // Example: "1.234.567" splits into 1, 234 and 567 and gives "1234567". "1234.567" fails
        // because its first group has four digits.
        if (!allDigits(groups[i]) || (i == 0 ? (n < 1 || n > 3) : n != 3))
            return std::nullopt;
    }
    return groups.join(QString());
}

/// The typed amount without its sign and surrounding blanks, every kind of blank made a space.
QString withoutSign(const QString &typed, bool &negative)
{
    QString s = typed.trimmed();
    negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QChar(0x2212))) {
        negative = true;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1Char('+'))) {
        s.remove(0, 1);
    }
    for (QChar &c : s)
        if (isSpaceLike(c))
            c = QLatin1Char(' ');
    // Trimming again lets "- 12" read as minus twelve.
    return s.trimmed();
}

} // namespace

QString formatMoney(double value, const QLocale &locale)
{
    // Example: -0.004 rounds to -0.0, which is not below zero, so it shows as 0.00 without a sign.
    const double rounded = std::round(value * 100) / 100;
    const QString plain = QString::number(std::abs(rounded), 'f', 2);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = plain.left(point);
    // Separators go in from the right: "1234567" becomes "1234,567", then "1,234,567".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, locale.groupSeparator());
    const QString sign = rounded < 0 ? locale.negativeSign() : QString();
    return sign + whole + locale.decimalPoint() + plain.mid(point + 1);
}

QString moneyEditText(double value, const QLocale &locale)
{
    QString plain = QString::number(value, 'f', 2);
    plain.replace(QLatin1Char('.'), locale.decimalPoint());
    if (plain.startsWith(QLatin1Char('-')))
        plain.replace(0, 1, locale.negativeSign());
    return plain;
}

std::pair<QString, QString> ambiguousAmountReadings(const QString &typed, const QLocale &locale)
{
    bool negative = false;
    const QString s = withoutSign(typed, negative);
    // Only 5 to 7 characters fit the pattern of 1 to 3 digits, a separator and 3 digits.
    if (s.size() < 5 || s.size() > 7)
        return {};
    const QChar separator = s[s.size() - 4];
    if (separator != QLatin1Char('.') && separator != QLatin1Char(','))
        return {};
    // A separator that is the locale's decimal one is read as decimal, so under pt_PT "1,234" is
    // 1.234 and not ambiguous.
    if (QString(separator) == locale.decimalPoint())
        return {};
    const QString whole = s.left(s.size() - 4);
    const QString fraction = s.right(3);
    // A leading zero, as in "0.123", can only be a fraction.
    if (!allDigits(whole) || !allDigits(fraction) || whole.startsWith(QLatin1Char('0')))
        return {};
    const QString sign = negative ? locale.negativeSign() : QString();
    return {sign + whole + fraction, sign + whole + locale.decimalPoint() + fraction};
}

bool isAmbiguousAmount(const QString &typed, const QLocale &locale)
{
    return !ambiguousAmountReadings(typed, locale).first.isEmpty();
}

std::optional<double> parseAmount(const QString &typed, const QLocale &locale)
{
    // Under the C locale "1,234" is refused here, while under pt_PT "1.234" is refused.
    if (isAmbiguousAmount(typed, locale))
        return std::nullopt;
    bool negative = false;
    const QString s = withoutSign(typed, negative);
    if (s.isEmpty())
        return std::nullopt;

    const qsizetype dots = s.count(QLatin1Char('.'));
    const qsizetype commas = s.count(QLatin1Char(','));
    qsizetype decimal = -1;
    if (dots > 0 && commas > 0)
        decimal = std::max(s.lastIndexOf(QLatin1Char('.')), s.lastIndexOf(QLatin1Char(',')));
    else if (dots == 1)
        decimal = s.indexOf(QLatin1Char('.'));
    else if (commas == 1)
        decimal = s.indexOf(QLatin1Char(','));
    // With both kinds, the decimal one comes once and last.
    if (decimal >= 0 && s.count(s[decimal]) > 1)
        return std::nullopt;

    const QString wholePart = decimal < 0 ? s : s.left(decimal);
    const QString fraction = decimal < 0 ? QString() : s.mid(decimal + 1);
    if (!allDigits(fraction) || (wholePart.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    const std::optional<QString> digits =
        wholePart.isEmpty() ? std::optional<QString>(QStringLiteral("0")) : wholeDigits(wholePart);
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const QString plain = *digits + QLatin1Char('.') + (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<qint64> parseWholeNumber(const QString &typed)
{
    bool ok = false;
    // toLongLong reads base 10 and fails on overflow or on any other character.
    const qint64 n = typed.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString dateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    // "dd/MM/yy" becomes "dd/MM/yyyy".
    format.replace(years, QStringLiteral("yyyy"));
    // A month written as a name (the C locale's "d MMM yyyy") cannot be typed in digits: the same
    // order with numbers instead.
    static const QRegularExpression monthName(QStringLiteral("M{3,}"));
    if (format.contains(monthName)) {
        static const QRegularExpression separators(QStringLiteral("[^dMy]+"));
        format.replace(monthName, QStringLiteral("MM"));
        // Reducing "dd" to "d" before doubling every 'd' keeps an existing "dd" from turning into
        // "dddd". Example: "d MMM yyyy" ends as "dd/MM/yyyy" after the separators are replaced.
        format.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QLatin1Char('d'), QStringLiteral("dd"));
        format.replace(separators, QStringLiteral("/"));
    }
    return format;
}

QString formatDate(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, dateFormat(locale)) : QString();
}

std::optional<QDate> parseDate(const QString &typed, const QLocale &locale)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The order of day, month and year as the locale writes them.
    const QString format = dateFormat(locale);
    QList<QChar> order;
    for (QChar c : format)
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    // A format without all three of day, month and year cannot be read back.
    if (order.size() != 3)
        return std::nullopt;

    QStringList parts;
    if (allDigits(text)) {
        if (text.size() != 8)
            return std::nullopt;
        qsizetype at = 0;
        for (QChar c : order) {
            const qsizetype n = c == QLatin1Char('y') ? 4 : 2;
            // Example: "07031985" under dd/MM/yyyy splits into "07", "03" and "1985".
            parts.append(text.mid(at, n));
            at += n;
        }
    } else {
        static const QRegularExpression separators(QStringLiteral("[/.\\-\\s]+"));
        parts = text.split(separators);
    }
    if (parts.size() != 3)
        return std::nullopt;
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts[i];
        // The emptiness test catches a separator at the start or end, which split turns into an
        // empty part.
        if (!allDigits(p) || p.isEmpty())
            return std::nullopt;
        if (order[i] == QLatin1Char('y')) {
            if (p.size() != 4)
                return std::nullopt; // a two-digit year is not guessed
            year = p.toInt();
        } else if (p.size() > 2) {
            return std::nullopt;
        } else if (order[i] == QLatin1Char('d')) {
            day = p.toInt();
        } else {
            month = p.toInt();
        }
    }
    const QDate date(year, month, day);
    // QDate rejects impossible days such as 31/02, so those give nothing.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace tal
