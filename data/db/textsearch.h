#pragma once
// Text tests that read a column without character set as the collector reads it.

#include <QString>

namespace tal::db {

/// "`column` containing ?" that ignores letter case and accents ("conceicao" finds "CONCEIÇÃO"),
/// for a text column of at most `length` characters stored without a character set (read as
/// Windows-1252). Takes one bound parameter, the text looked for.
inline QString containingAnyCase(const QString &column, int length)
{
    // Windows-1252's Brazilian Portuguese collation ignores case and accents, at a fraction of the
    // cost of converting every row to UTF-8 for unicode_ci_ai.
    const QString n = QString::number(length);
    return QStringLiteral("cast(") + column + QStringLiteral(" as varchar(") + n +
           QStringLiteral(") character set win1252) collate win_ptbr containing ?");
}

} // namespace tal::db
