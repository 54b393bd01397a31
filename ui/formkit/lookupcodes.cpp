/*
 * Converts between what code columns store and lookup IDs. lookupCodeOf parses a stored value to
 * an int, which lookupText matches against a lookup dataset's ID column and lookupRow against a
 * combo box's item data; lookupCode goes the other way, for writing.
 */
#include "ui/formkit/lookupcodes.h"

#include <QComboBox>

namespace tal {

std::optional<int> lookupCodeOf(const QVariant &stored)
{
    if (stored.isNull())
        return std::nullopt;
    bool ok = false;
    // A stored " 12 " trims to 12; "12a" or an empty string fails toInt and gives nothing.
    const int code = stored.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

QVariant lookupCode(const QVariant &id, const db::Column *column)
{
    const int code = id.toInt();
    return column && column->type == db::ColumnType::Text ? QVariant(QString::number(code)) : QVariant(code);
}

QString lookupText(const Dataset &lookup, const QVariant &stored)
{
    const auto code = lookupCodeOf(stored);
    const int id = lookup.fieldIndex(QStringLiteral("ID"));
    const int text = lookup.fieldIndex(QStringLiteral("DESCRICAO"));
    // The loop does not run when the code is missing or either column is absent, so the result is
    // then empty.
    for (int r = 0; code && id >= 0 && text >= 0 && r < lookup.rowCount(); ++r)
        if (lookup.rowAt(r).value(id).toInt() == *code)
            return lookup.rowAt(r).value(text).toString();
    return {};
}

int lookupRow(const QComboBox &box, const QVariant &stored)
{
    const auto code = lookupCodeOf(stored);
    return code ? box.findData(*code) : -1;
}

} // namespace tal
