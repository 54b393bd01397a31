#pragma once
// How amounts and dates read on screen and how the collector types them, in the system's locale.
// One place for cells, footers, editors and listings, so that a value never changes on its way
// through an editor.

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>
#include <utility>

namespace tal {

/// Money as ",0.00;-,0.00": thousands always grouped, two decimals, the locale's separators
/// ("1 234 567,89" under pt_PT, "1,234,567.89" in C).
QString formatMoney(double value, const QLocale &locale = QLocale());

/// An amount as an editor shows it for typing: in full, two decimals, no grouping ("12345,67").
QString moneyEditText(double value, const QLocale &locale = QLocale());

/// A typed amount: "12,50", "12.50", "1 234,50", "1.234,50" and "1,234.50" all read; a single
/// separator is the decimal one. Nothing when the text is not a number (or is empty), or when it
/// reads two ways (isAmbiguousAmount).
std::optional<double> parseAmount(const QString &text, const QLocale &locale = QLocale());

/// Whether a typed amount reads two ways: a single separator that is not the locale's decimal one,
/// with one to three digits before it and exactly three after ("1.234" under pt_PT may be a
/// thousand and more, or one and a bit).
bool isAmbiguousAmount(const QString &text, const QLocale &locale = QLocale());
/// The two readings of an ambiguous amount, in the locale's writing: the whole number ("1234")
/// and the fraction ("1,234"); empty texts when the amount is not ambiguous.
std::pair<QString, QString> ambiguousAmountReadings(const QString &text, const QLocale &locale = QLocale());

/// A typed whole number (spaces around it allowed); nothing when it is not one.
std::optional<qint64> parseWholeNumber(const QString &text);

/// The locale's short date order with a four-digit year ("dd/MM/yyyy" under pt_PT).
QString dateFormat(const QLocale &locale = QLocale());
QString formatDate(const QDate &date, const QLocale &locale = QLocale());
/// A typed date in the locale's order with a four-digit year; '/', '-', '.' or no separator
/// ("07031985") between its parts. Nothing when it is not a real date.
std::optional<QDate> parseDate(const QString &text, const QLocale &locale = QLocale());

} // namespace tal
