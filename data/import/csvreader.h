#pragma once
// Reads a CSV file one record at a time, as spreadsheets write it: fields in double quotes may
// hold the separator, line breaks and doubled quotes; lines end in CR LF, LF or CR. Only the
// record being read is held, so a file of any size takes the same memory.

#include "data/import/csvformat.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

namespace tal::import {

struct CsvRecord {
    QStringList fields;
    /// Its row in a spreadsheet: the header is 1, and a blank line counts as a row.
    qint64 row = 0;
};

class CsvReader {
public:
    /// The longest record taken, in characters: longer means a quote left open or no CSV at all.
    static constexpr qsizetype kMaxRecordLength = 4 * 1024 * 1024;

    /// Reads `device` (open, at its start) as `format` says.
    CsvReader(QIODevice &device, const CsvFormat &format);

    /// The next record that is not a blank line; false at the end. Throws Warning for a quote left
    /// open, a record beyond kMaxRecordLength or a NUL character (no text file).
    bool next(CsvRecord &record);
    /// How many bytes of the file have been read.
    qint64 bytesRead() const { return bytesRead_; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCr };
    bool fill();
    /// Counts `by` more characters into the record; throws beyond kMaxRecordLength.
    void grow(qsizetype by);
    void take(qsizetype from, qsizetype to);
    void endField(CsvRecord &record);
    /// Ends the field with the characters from `from` to `to` of the block.
    void endField(CsvRecord &record, qsizetype from, qsizetype to);
    [[noreturn]] void binary() const;

    QIODevice &device_;
    CsvFormat format_;
    QStringDecoder decoder_;
    QString buffer_;
    qsizetype at_ = 0;
    qint64 bytesRead_ = 0;
    State state_ = State::FieldStart;
    QString field_;
    qsizetype recordLength_ = 0;
    qint64 row_ = 0;
};

} // namespace tal::import
