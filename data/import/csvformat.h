#pragma once
// What a spreadsheet's CSV file is written in: its character encoding and its field separator,
// told from the file itself. Spreadsheets write UTF-8 (with or without a byte-order mark),
// Windows-1252 (Excel's "CSV" on a Portuguese Windows) or, as "Unicode text", UTF-16 with a mark;
// they separate fields with commas, semicolons (where the decimal separator is a comma) or tabs.

#include <QChar>
#include <QString>

class QIODevice;

namespace tal::import {

struct CsvFormat {
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    QChar separator = QLatin1Char(',');

    /// "UTF-8, campos separados por ponto e vírgula", as the import dialog shows it.
    QString description() const;
};

/// Reads `device` (open, at its start) to tell its format, and leaves it at its start again.
/// Throws Warning, naming `fileName`, when it is empty or not text at all.
CsvFormat sniffCsv(QIODevice &device, const QString &fileName);

} // namespace tal::import
