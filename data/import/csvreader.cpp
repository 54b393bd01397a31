#include "data/import/csvreader.h"

#include "data/db/cp1252.h"
#include "data/db/errors.h"
#include "data/db/fbclient.h"

#include <QIODevice>

namespace tal::import {

namespace {

constexpr qint64 kChunk = 256 * 1024;

QStringConverter::Encoding converterOf(CsvFormat::Encoding encoding)
{
    switch (encoding) {
    case CsvFormat::Encoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case CsvFormat::Encoding::Utf16BE:
        return QStringConverter::Utf16BE;
    default:
        return QStringConverter::Utf8;
    }
}

} // namespace

CsvReader::CsvReader(QIODevice &device, const CsvFormat &format)
    : device_(device), format_(format), decoder_(converterOf(format.encoding))
{
    if (format.byteOrderMark) { // the mark is no part of the first heading
        const qint64 mark = format.encoding == CsvFormat::Encoding::Utf8 ? 3 : 2;
        bytesRead_ = device_.skip(mark);
    }
}

bool CsvReader::fill()
{
    // A block may end inside a character: the decoder keeps its first bytes and gives nothing yet.
    do {
        const QByteArray bytes = device_.read(kChunk);
        if (bytes.isEmpty())
            return false;
        bytesRead_ += bytes.size();
        buffer_ = format_.encoding == CsvFormat::Encoding::Windows1252
                      ? db::Cp1252::decode(bytes.constData(), int(bytes.size()))
                      : decoder_(bytes);
    } while (buffer_.isEmpty());
    at_ = 0;
    return true;
}

void CsvReader::binary() const
{
    throw Warning(
        QStringLiteral("A linha %1 do ficheiro tem caracteres binários: não é um ficheiro de texto (CSV)!!").arg(row_));
}

void CsvReader::grow(qsizetype by)
{
    recordLength_ += by;
    if (recordLength_ > kMaxRecordLength)
        throw Warning(QStringLiteral("A linha %1 do ficheiro passa de %2 caracteres: o ficheiro não parece um CSV "
                                     "(ficaram umas aspas por fechar?)!!")
                          .arg(row_)
                          .arg(kMaxRecordLength));
}

void CsvReader::take(qsizetype from, qsizetype to)
{
    grow(to - from);
    field_.append(QStringView(buffer_).mid(from, to - from));
}

void CsvReader::endField(CsvRecord &record)
{
    record.fields.append(field_);
    field_.clear();
}

void CsvReader::endField(CsvRecord &record, qsizetype from, qsizetype to)
{
    if (!field_.isEmpty()) {
        take(from, to);
        endField(record);
        return;
    }
    // The whole field lies in this block (the common case): made at once, never grown.
    grow(to - from);
    record.fields.append(QString(buffer_.constData() + from, to - from));
}

bool CsvReader::next(CsvRecord &record)
{
    record.fields.clear();
    field_.clear();
    recordLength_ = 0;
    const QChar separator = format_.separator;
    bool started = false; // a separator or a quote has been seen: the line is not blank
    ++row_;
    record.row = row_;
    for (;;) {
        if (at_ >= buffer_.size() && !fill())
            break;
        const QChar *data = buffer_.constData();
        const qsizetype size = buffer_.size();
        switch (state_) {
        case State::AfterCr:
            state_ = State::FieldStart;
            if (data[at_] == QLatin1Char('\n'))
                ++at_;
            break;
        case State::FieldStart:
            if (data[at_] == QLatin1Char('"')) {
                state_ = State::Quoted;
                started = true;
                ++at_;
                break;
            }
            state_ = State::Unquoted;
            [[fallthrough]];
        case State::Unquoted: {
            // A quote inside an unquoted field is taken as it stands (5" stays 5").
            qsizetype end = at_;
            while (end < size && data[end] != separator && data[end] != QLatin1Char('\n') &&
                   data[end] != QLatin1Char('\r') && data[end] != QChar(0))
                ++end;
            if (end == size) { // the field goes on in the next block
                take(at_, end);
                at_ = end;
                break;
            }
            const qsizetype from = at_;
            const QChar c = data[end];
            at_ = end + 1;
            if (c == QChar(0))
                binary();
            if (c == separator) {
                endField(record, from, end);
                started = true;
                state_ = State::FieldStart;
                break;
            }
            state_ = c == QLatin1Char('\r') ? State::AfterCr : State::FieldStart;
            if (!started && field_.isEmpty() && end == from) { // a blank line: a row of its own, with nothing
                ++row_;
                record.row = row_;
                recordLength_ = 0;
                break;
            }
            endField(record, from, end);
            return true;
        }
        case State::Quoted: {
            qsizetype end = at_;
            while (end < size && data[end] != QLatin1Char('"') && data[end] != QChar(0))
                ++end;
            take(at_, end);
            at_ = end;
            if (end == size)
                break;
            if (data[at_] == QChar(0))
                binary();
            ++at_;
            state_ = State::QuoteInQuoted;
            break;
        }
        case State::QuoteInQuoted:
            if (data[at_] == QLatin1Char('"')) { // a doubled quote is one quote
                take(at_, at_ + 1);
                ++at_;
                state_ = State::Quoted;
            } else { // the quotes are closed; what may follow up to the separator is kept as it is
                state_ = State::Unquoted;
            }
            break;
        }
    }
    // The end of the file.
    if (state_ == State::Quoted)
        throw Warning(QStringLiteral("A linha %1 do ficheiro abre aspas que nunca fecham: o ficheiro está incompleto "
                                     "ou não é um CSV!!")
                          .arg(record.row));
    state_ = State::FieldStart;
    if (!started && field_.isEmpty())
        return false;
    endField(record);
    return true;
}

} // namespace tal::import
