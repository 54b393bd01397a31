/*
 * Turns a statement's output metadata into a per-column plan, then reads fetched messages with it.
 * The constructor takes each column's type, subtype, character set, length, offsets and scale,
 * lets outputType choose a Reader and a ColumnType once, and keeps the Field beside a Column
 * shared through columns(). read() walks the fields in order, checks each null indicator and calls
 * the chosen reader at the value's offset; blob readers work through the attachment and
 * transaction given to that call.
 */
#include "data/db/outputlayout.h"
#include "data/db/fbhandles.h"
#include "data/db/messagetext.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace Firebird;

namespace tal::db {

namespace {

using fb::Ref;
using fb::Status;
using fb::util;

/// Turns the bytes of one non-null value into a QVariant; a blob is read through the attachment.
using Reader = QVariant (*)(const unsigned char *p, const OutputLayout::Field &f, IAttachment *att, ITransaction *tra);

} // namespace

/// One column of a result message: where its value lies, what the engine says of it, its reader.
struct OutputLayout::Field {
    // Copied from the metadata at preparation; offset and nullOffset index into each fetched
    // message buffer, and length is in bytes, not characters.
    unsigned type, subType, charset, length, offset, nullOffset;
    int scale;
    Reader read;
};

namespace {

template <typename T> T load(const unsigned char *p)
{
    return *reinterpret_cast<const T *>(p);
}

QVariant readChar(const unsigned char *p, const OutputLayout::Field &f, IAttachment *, ITransaction *)
{
    // A CHAR value always fills its declared byte length, so trailing spaces are cut before
    // decoding; a value of only spaces becomes an empty string.
    int len = int(f.length);
    while (len > 0 && p[len - 1] == ' ')
        --len; // CHAR columns come padded with spaces
    return MessageText::decode(reinterpret_cast<const char *>(p), len, f.charset);
}

QVariant readVarying(const unsigned char *p, const OutputLayout::Field &f, IAttachment *, ITransaction *)
{
    // A VARCHAR starts with a two-byte length, then that many bytes of text; only those are
    // decoded, not the whole declared length.
    return MessageText::decode(reinterpret_cast<const char *>(p + 2), load<unsigned short>(p), f.charset);
}

/// SMALLINT and INTEGER read as int, BIGINT as qint64.
template <typename Stored, typename Value>
QVariant readWhole(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    return QVariant(Value(load<Stored>(p)));
}

/// NUMERIC and DECIMAL: the stored integer divided by ten for each digit of the scale.
template <typename Stored>
QVariant readScaled(const unsigned char *p, const OutputLayout::Field &f, IAttachment *, ITransaction *)
{
    // Example: NUMERIC(9,2) holding 12345 has scale -2, so the loop divides twice and gives
    // 123.45; the result is always a double.
    double d = double(load<Stored>(p));
    for (int s = f.scale; s < 0; ++s)
        d /= 10;
    return d;
}

template <typename Stored>
QVariant readReal(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    return double(load<Stored>(p));
}

QVariant readDate(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    unsigned y, m, d;
    util()->decodeDate(load<ISC_DATE>(p), &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QVariant readTime(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    unsigned h, mi, s, frac;
    util()->decodeTime(load<ISC_TIME>(p), &h, &mi, &s, &frac);
    // The engine's fractions are ten-thousandths of a second; dividing by 10 gives milliseconds,
    // so 1234 becomes 123 ms and the last digit is dropped.
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

QVariant readTimestamp(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
    unsigned y, m, d, h, mi, s, frac;
    util()->decodeDate(ts->timestamp_date, &y, &m, &d);
    util()->decodeTime(ts->timestamp_time, &h, &mi, &s, &frac);
    return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(frac / 10)));
}

QByteArray readBlobBytes(const unsigned char *p, IAttachment *att, ITransaction *tra)
{
    Status st;
    Ref<IBlob> blob(att->openBlob(&st, tra, const_cast<ISC_QUAD *>(reinterpret_cast<const ISC_QUAD *>(p)), 0, nullptr));
    QByteArray bytes;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        // A segment longer than the chunk comes back over several calls, each part appended; only
        // the no-data result ends the loop, and an error throws through the status wrapper.
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (r == IStatus::RESULT_NO_DATA)
            break;
        bytes.append(chunk, int(got));
    }
    blob->close(&st);
    (void)blob.release(); // close() released it
    return bytes;
}

QVariant readTextBlob(const unsigned char *p, const OutputLayout::Field &f, IAttachment *att, ITransaction *tra)
{
    const QByteArray bytes = readBlobBytes(p, att, tra);
    return MessageText::decode(bytes.constData(), int(bytes.size()), f.charset);
}

QVariant readBinaryBlob(const unsigned char *p, const OutputLayout::Field &, IAttachment *att, ITransaction *tra)
{
    return readBlobBytes(p, att, tra);
}

QVariant readBoolean(const unsigned char *p, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    // Any nonzero byte reads as true.
    return bool(*p);
}

QVariant readNothing(const unsigned char *, const OutputLayout::Field &, IAttachment *, ITransaction *)
{
    // A type with no reader here still gives a null, so the row keeps one value per column.
    return QVariant();
}

/// What a result column of each SQL type is to the forms and how its values are read: decided
/// once per column when the statement is prepared, so that a row costs one call per value.
struct OutputType {
    ColumnType type;
    Reader read;
    int length = 0; ///< characters, for text
};

OutputType outputType(const OutputLayout::Field &f)
{
    // Scale 0 means a plain integer; any other scale marks a NUMERIC or DECIMAL, read as a double.
    const bool whole = f.scale == 0;
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // The length in characters is the byte length over the widest character: a UTF8 column of
        // 40 bytes gives 10.
        return {ColumnType::Text, f.type == SQL_TEXT ? readChar : readVarying,
                int(f.length) / MessageText::bytesPerCharacter(f.charset)};
    }
    case SQL_SHORT:
        return whole ? OutputType{ColumnType::Integer, readWhole<qint16, int>}
                     : OutputType{ColumnType::Double, readScaled<qint16>};
    case SQL_LONG:
        return whole ? OutputType{ColumnType::Integer, readWhole<qint32, int>}
                     : OutputType{ColumnType::Double, readScaled<qint32>};
    case SQL_INT64:
        return whole ? OutputType{ColumnType::BigInt, readWhole<qint64, qint64>}
                     : OutputType{ColumnType::Double, readScaled<qint64>};
    case SQL_FLOAT:
        return {ColumnType::Double, readReal<float>};
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return {ColumnType::Double, readReal<double>};
    case SQL_TYPE_DATE:
        return {ColumnType::Date, readDate};
    case SQL_TYPE_TIME:
        return {ColumnType::Time, readTime};
    case SQL_TIMESTAMP:
        return {ColumnType::Timestamp, readTimestamp};
    case SQL_BLOB:
        // Only the text subtype is decoded with the column's character set; every other subtype
        // comes back as raw bytes.
        return f.subType == isc_blob_text ? OutputType{ColumnType::TextBlob, readTextBlob}
                                          : OutputType{ColumnType::Blob, readBinaryBlob};
    case SQL_BOOLEAN:
        return {ColumnType::Boolean, readBoolean};
    default:
        return {ColumnType::Other, readNothing};
    }
}

} // namespace

OutputLayout::OutputLayout(IMessageMetadata *meta) : columns_(std::make_shared<Columns>())
{
    Status st;
    const unsigned n = meta->getCount(&st);
    messageLength_ = meta->getMessageLength(&st);
    for (unsigned i = 0; i < n; ++i) {
        Field f{meta->getType(&st, i),    unsigned(meta->getSubType(&st, i)),
                meta->getCharSet(&st, i), meta->getLength(&st, i),
                meta->getOffset(&st, i),  meta->getNullOffset(&st, i),
                meta->getScale(&st, i),   nullptr};
        const OutputType t = outputType(f);
        f.read = t.read;
        fields_.push_back(f);
        Column c;
        // The column's alias is taken as UTF-8, whatever the column's own character set.
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.nullable = meta->isNullable(&st, i);
        c.type = t.type;
        c.length = t.length;
        columns_->push_back(c);
    }
}

OutputLayout::~OutputLayout() = default;

Row OutputLayout::read(const unsigned char *message, IAttachment *att, ITransaction *tra) const
{
    Row row;
    // fields_ and columns_ are filled together in the constructor, so the row's values line up
    // with columns() by index.
    row.reserve(int(fields_.size()));
    for (const Field &f : fields_) {
        // A nonzero null indicator means NULL, and the value's bytes are then not read at all.
        if (*reinterpret_cast<const short *>(message + f.nullOffset))
            row.append(QVariant());
        else
            row.append(f.read(message + f.offset, f, att, tra));
    }
    return row;
}

} // namespace tal::db
