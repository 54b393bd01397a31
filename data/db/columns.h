#pragma once
// The shape of what a select reads: its columns as the forms see them, and a row of values.
// Values travel as QVariant: an invalid or null QVariant is SQL NULL.

#include <QString>
#include <QVariant>

#include <vector>

namespace tal::db {

enum class ColumnType { Integer, BigInt, Double, Date, Time, Timestamp, Text, TextBlob, Blob, Boolean, Other };

struct Column {
    QString name; ///< alias, upper case as the server keeps it
    ColumnType type = ColumnType::Other;
    int length = 0; ///< characters for text columns, 0 otherwise
    bool nullable = true;
};

using Columns = std::vector<Column>;
using Row = QVariantList;

/// The longest text the program writes into a text blob (notes), in characters.
constexpr qsizetype kMaxTextBlobLength = 1024 * 1024;

} // namespace tal::db
