#pragma once
// What a results grid lists: a select without ordering, so that the grid may order it by any of
// its columns and read any of its rows again by key.

#include <QHash>
#include <QString>
#include <QVariantList>

namespace tal {

/// A text column without character set ordered as the collector reads it: letter case and
/// accents aside ("conceição" beside "Conceicao"), as the quick search compares it.
inline QString textSortKey(const QString &column, int length)
{
    return QStringLiteral("cast(%1 as varchar(%2) character set win1252) collate win_ptbr").arg(column).arg(length);
}

struct ResultsQuery {
    /// "select … from … where …", without ordering: lines beginning with "and" may follow it.
    QString sql;
    QVariantList params;
    /// The rows' key in `sql` ("a.id"), and its name among the results ("ID").
    QString key = QStringLiteral("a.id");
    QString keyField = QStringLiteral("ID");
    /// The ordering when the collector has chosen none ("order by id"); empty: the database's order.
    QString order;
    /// How each sortable result (by its name) is ordered: an expression of the program's own, never
    /// text from outside. Results without one are not sortable.
    QHash<QString, QString> sortKeys;
    /// "select key, value …" over the same rows as `sql`, with the same parameters: the key pass
    /// that lists every key in order and sums the value (empty when the grid has no such pass).
    QString keysSql;

    /// The ordering line for the result `field` (empty field: the ordering chosen by nobody), the
    /// key breaking ties; empty for the database's order.
    QString orderLine(const QString &field = {}, bool descending = false) const
    {
        const QString by = sortKeys.value(field.toUpper());
        if (by.isEmpty())
            return order;
        const QString direction = descending ? QStringLiteral(" desc") : QString();
        // By the key alone the server walks the key's index: the first rows come at once.
        if (by == key)
            return QStringLiteral("order by ") + key + direction;
        return QStringLiteral("order by ") + by + direction + QStringLiteral(", ") + key + direction;
    }
    /// `select` (`sql` or `keysSql`) with that ordering.
    QString ordered(const QString &select, const QString &field = {}, bool descending = false) const
    {
        const QString line = orderLine(field, descending);
        return line.isEmpty() ? select : select + QLatin1Char('\n') + line;
    }
};

} // namespace tal
