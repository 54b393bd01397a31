#include "data/db/fbclient.h"
#include "data/db/fbhandles.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>

using namespace Firebird;

namespace tal::db {

static_assert(kIscIoError == isc_io_error && kIscUniqueKeyViolation == isc_unique_key_violation &&
                  kIscNoDup == isc_no_dup && kIscCancelled == isc_cancelled,
              "engine codes as ibase.h names them");

namespace {

using fb::master;
using fb::Owned;
using fb::Ref;
using fb::Status;

IUtil *util()
{
    return master()->getUtilInterface();
}

DbError toDbError(IStatus *status)
{
    QList<int> codes;
    QList<int> numbers;
    int osError = 0;
    const ISC_STATUS *v = status->getErrors();
    for (const ISC_STATUS *p = v; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            codes.append(int(*p++));
            break;
        case isc_arg_unix:
        case isc_arg_win32:
            if (osError == 0)
                osError = int(*p);
            ++p;
            break;
        case isc_arg_number:
            numbers.append(int(*p++));
            break;
        case isc_arg_cstring:
            p += 2;
            break;
        default:
            ++p;
            break;
        }
    }
    char buffer[2048];
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, status);
    char state[6] = {};
    fb_sqlstate(state, v);
    // The client writes its lines with '\n' between them; keep the text exactly as it reports it.
    QString text = QString::fromLocal8Bit(buffer, int(std::strlen(buffer) < n ? std::strlen(buffer) : n));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    DbError error(codes.isEmpty() ? 0 : codes.first(), QString::fromLatin1(state), text, codes, osError);
    error.setNumbers(std::move(numbers));
    return error;
}

// Bytes 0x80-0x9F; the five that Windows-1252 leaves undefined keep their C1 control, as Windows
// itself converts them, so that they survive a round trip.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

/// The Windows-1252 byte of `u`, or -1 when it has none.
int cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == u)
            return 0x80 + k;
    return -1;
}

bool isUnicodeCharset(unsigned cs)
{
    cs &= 0xFF; // a collation may ride in the upper bits
    return cs == 3 /*UNICODE_FSS*/ || cs == 4 /*UTF8*/;
}

QString decodeText(const char *data, int size, unsigned charset)
{
    return isUnicodeCharset(charset) ? QString::fromUtf8(data, size) : decodeCp1252(data, size);
}

QByteArray encodeText(const QString &text, unsigned charset)
{
    return isUnicodeCharset(charset) ? text.toUtf8() : encodeCp1252(text);
}

struct OutputField;
/// Turns the bytes of one non-null value into a QVariant; a blob is read through the attachment.
using Reader = QVariant (*)(const unsigned char *p, const OutputField &f, IAttachment *att, ITransaction *tra);

/// One column of a result message: where its value lies, what the engine says of it, its reader.
struct OutputField {
    unsigned type, subType, charset, length, offset, nullOffset;
    int scale;
    Reader read;
};

template <typename T> T load(const unsigned char *p)
{
    return *reinterpret_cast<const T *>(p);
}

QVariant readChar(const unsigned char *p, const OutputField &f, IAttachment *, ITransaction *)
{
    int len = int(f.length);
    while (len > 0 && p[len - 1] == ' ')
        --len; // CHAR columns come padded with spaces
    return decodeText(reinterpret_cast<const char *>(p), len, f.charset);
}

QVariant readVarying(const unsigned char *p, const OutputField &f, IAttachment *, ITransaction *)
{
    return decodeText(reinterpret_cast<const char *>(p + 2), load<unsigned short>(p), f.charset);
}

/// SMALLINT and INTEGER read as int, BIGINT as qint64.
template <typename Stored, typename Value>
QVariant readWhole(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
{
    return QVariant(Value(load<Stored>(p)));
}

/// NUMERIC and DECIMAL: the stored integer divided by ten for each digit of the scale.
template <typename Stored>
QVariant readScaled(const unsigned char *p, const OutputField &f, IAttachment *, ITransaction *)
{
    double d = double(load<Stored>(p));
    for (int s = f.scale; s < 0; ++s)
        d /= 10;
    return d;
}

template <typename Stored> QVariant readReal(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
{
    return double(load<Stored>(p));
}

QVariant readDate(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
{
    unsigned y, m, d;
    util()->decodeDate(load<ISC_DATE>(p), &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QVariant readTime(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
{
    unsigned h, mi, s, frac;
    util()->decodeTime(load<ISC_TIME>(p), &h, &mi, &s, &frac);
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

QVariant readTimestamp(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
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
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (r == IStatus::RESULT_NO_DATA)
            break;
        bytes.append(chunk, int(got));
    }
    blob->close(&st);
    (void)blob.release(); // close() released it
    return bytes;
}

QVariant readTextBlob(const unsigned char *p, const OutputField &f, IAttachment *att, ITransaction *tra)
{
    const QByteArray bytes = readBlobBytes(p, att, tra);
    return decodeText(bytes.constData(), int(bytes.size()), f.charset);
}

QVariant readBinaryBlob(const unsigned char *p, const OutputField &, IAttachment *att, ITransaction *tra)
{
    return readBlobBytes(p, att, tra);
}

QVariant readBoolean(const unsigned char *p, const OutputField &, IAttachment *, ITransaction *)
{
    return bool(*p);
}

QVariant readNothing(const unsigned char *, const OutputField &, IAttachment *, ITransaction *)
{
    return QVariant();
}

/// What a result column of each SQL type is to the forms and how its values are read: decided
/// once per column when the statement is prepared, so that a row costs one call per value.
struct OutputType {
    ColumnType type;
    Reader read;
    int length = 0; ///< characters, for text
};

OutputType outputType(const OutputField &f)
{
    const bool whole = f.scale == 0;
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        const int bytesPerCharacter = f.charset == 4 ? 4 : f.charset == 3 ? 3 : 1;
        return {ColumnType::Text, f.type == SQL_TEXT ? readChar : readVarying, int(f.length) / bytesPerCharacter};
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
        return f.subType == isc_blob_text ? OutputType{ColumnType::TextBlob, readTextBlob}
                                          : OutputType{ColumnType::Blob, readBinaryBlob};
    case SQL_BOOLEAN:
        return {ColumnType::Boolean, readBoolean};
    default:
        return {ColumnType::Other, readNothing};
    }
}

/// Reads one message buffer into QVariants, with the column layout computed once per statement.
struct OutputLayout {
    std::vector<OutputField> fields;
    std::shared_ptr<Columns> columns = std::make_shared<Columns>();
    unsigned messageLength = 0;

    explicit OutputLayout(IMessageMetadata *meta)
    {
        Status st;
        const unsigned n = meta->getCount(&st);
        messageLength = meta->getMessageLength(&st);
        for (unsigned i = 0; i < n; ++i) {
            OutputField f{meta->getType(&st, i),    unsigned(meta->getSubType(&st, i)),
                          meta->getCharSet(&st, i), meta->getLength(&st, i),
                          meta->getOffset(&st, i),  meta->getNullOffset(&st, i),
                          meta->getScale(&st, i),   nullptr};
            const OutputType t = outputType(f);
            f.read = t.read;
            fields.push_back(f);
            Column c;
            c.name = QString::fromUtf8(meta->getAlias(&st, i));
            c.nullable = meta->isNullable(&st, i);
            c.type = t.type;
            c.length = t.length;
            columns->push_back(c);
        }
    }

    Row read(const unsigned char *buf, IAttachment *att, ITransaction *tra) const
    {
        Row row;
        row.reserve(int(fields.size()));
        for (const OutputField &f : fields) {
            if (*reinterpret_cast<const short *>(buf + f.nullOffset))
                row.append(QVariant());
            else
                row.append(f.read(buf + f.offset, f, att, tra));
        }
        return row;
    }
};

/// The longest text a VARCHAR parameter can carry (the engine's own limit).
constexpr qsizetype kMaxVaryingBytes = 32765;

/// One parameter's value on its way into the message.
struct ParamValue {
    const QVariant &value;
    const QByteArray &text; ///< a VARCHAR's bytes, encoded before the message is laid out
    unsigned charset;       ///< the declared character set of a text or blob parameter
    IAttachment *att;       ///< where a blob is created
    ITransaction *tra;
};

/// Writes one non-null value into its place in the message.
using Writer = void (*)(unsigned char *p, const ParamValue &v);

/// Text and bytes in the declared character set.
QByteArray paramBytes(const QVariant &v, unsigned charset)
{
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : encodeText(v.toString(), charset);
}

void writeVarying(unsigned char *p, const ParamValue &v)
{
    *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(v.text.size());
    std::memcpy(p + 2, v.text.constData(), size_t(v.text.size()));
}

void writeDouble(unsigned char *p, const ParamValue &v)
{
    *reinterpret_cast<double *>(p) = v.value.toDouble();
}

void writeDate(unsigned char *p, const ParamValue &v)
{
    const QDate d = v.value.toDate();
    *reinterpret_cast<ISC_DATE *>(p) = util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

void writeTimestamp(unsigned char *p, const ParamValue &v)
{
    const QDateTime dt = v.value.toDateTime();
    auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(p);
    ts->timestamp_date =
        util()->encodeDate(unsigned(dt.date().year()), unsigned(dt.date().month()), unsigned(dt.date().day()));
    ts->timestamp_time = util()->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()),
                                            unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
}

void writeInt64(unsigned char *p, const ParamValue &v)
{
    *reinterpret_cast<qint64 *>(p) = v.value.toLongLong();
}

/// Creates the blob and puts its id in the message.
void writeBlob(unsigned char *p, const ParamValue &v)
{
    const QByteArray bytes = paramBytes(v.value, v.charset);
    Status st;
    Ref<IBlob> blob(v.att->createBlob(&st, v.tra, reinterpret_cast<ISC_QUAD *>(p), 0, nullptr));
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
        const auto len = std::min<qsizetype>(32768, bytes.size() - at);
        blob->putSegment(&st, unsigned(len), bytes.constData() + at);
    }
    blob->close(&st);
    (void)blob.release();
}

/// How a parameter is sent: the SQL type the message declares for it and how its value is written.
struct ParamType {
    unsigned sqlType = 0;
    unsigned length = 0;   ///< bytes in the message; a VARCHAR's are its text's
    bool unscaled = false; ///< a number, sent with scale 0 for the server to scale to the column
    Writer write = nullptr;
};

/// The type each kind of non-null value is sent as; a blob parameter stays the declared blob
/// whatever the value, which is written into it.
ParamType paramType(const QVariant &v, unsigned declaredType)
{
    if (declaredType == SQL_BLOB)
        return {SQL_BLOB, sizeof(ISC_QUAD), false, writeBlob};
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return {SQL_VARYING, 0, false, writeVarying};
    case QMetaType::Double:
    case QMetaType::Float:
        return {SQL_DOUBLE, sizeof(double), true, writeDouble};
    case QMetaType::QDate:
        return {SQL_TYPE_DATE, sizeof(ISC_DATE), false, writeDate};
    case QMetaType::QDateTime:
        return {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), false, writeTimestamp};
    default: // integers and booleans
        return {SQL_INT64, sizeof(qint64), true, writeInt64};
    }
}

/// The input message for one execution: metadata shaped by the values, and its buffer.
struct InputMessage {
    Ref<IMessageMetadata> meta;
    std::vector<unsigned char> buffer;

    InputMessage(IMessageMetadata *declared, const QVariantList &params, IAttachment *att, ITransaction *tra)
    {
        Status st;
        const unsigned n = declared ? declared->getCount(&st) : 0;
        if (unsigned(params.size()) != n)
            throw DbError(0, QString(),
                          QStringLiteral("Statement expects %1 parameters, got %2").arg(n).arg(params.size()));
        if (n == 0)
            return;
        Ref<IMetadataBuilder> builder(declared->getBuilder(&st));
        struct Param {
            ParamType type;
            QByteArray text;
            unsigned charset = 0;
        };
        std::vector<Param> sent(n);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            if (v.isNull())
                continue; // keeps the declared type
            const unsigned declaredType = declared->getType(&st, i);
            Param &s = sent[i];
            s.type = paramType(v, declaredType);
            if (declaredType == SQL_TEXT || declaredType == SQL_VARYING || declaredType == SQL_BLOB)
                s.charset = declared->getCharSet(&st, i);
            if (s.type.sqlType == SQL_BLOB)
                continue; // written below
            builder->setType(&st, i, s.type.sqlType);
            if (s.type.sqlType == SQL_VARYING) {
                s.text = paramBytes(v, s.charset);
                // A VARCHAR message carries its length in 16 bits: never let a longer text wrap round.
                if (s.text.size() > kMaxVaryingBytes)
                    throw DbError(
                        0, QString(),
                        QStringLiteral("Texto demasiado longo (%1 bytes) para o catálogo").arg(s.text.size()));
                builder->setCharSet(&st, i, s.charset);
                // Declared no shorter than the value, so the server itself reports a value too long.
                builder->setLength(&st, i, unsigned(std::max<qsizetype>(s.text.size(), 1)));
            } else {
                if (s.type.unscaled)
                    builder->setScale(&st, i, 0);
                builder->setLength(&st, i, s.type.length);
            }
        }
        meta.reset(builder->getMetadata(&st));
        buffer.assign(meta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            unsigned char *p = buffer.data() + meta->getOffset(&st, i);
            *reinterpret_cast<short *>(buffer.data() + meta->getNullOffset(&st, i)) = v.isNull() ? -1 : 0;
            if (!v.isNull())
                sent[i].type.write(p, {v, sent[i].text, sent[i].charset, att, tra});
        }
    }

    IMessageMetadata *metadata() const { return meta.get(); }
    void *data() { return buffer.empty() ? nullptr : buffer.data(); }
};

struct PreparedStatement {
    Ref<IStatement> statement;
    Ref<IMessageMetadata> input;
    Ref<IMessageMetadata> output;
    std::shared_ptr<OutputLayout> layout; // null for statements without output
};

constexpr int kLockWaitSeconds = 3;
constexpr int kConnectTimeoutSeconds = 15;

QByteArray tpb(bool readOnly, const QStringList &reserving = {})
{
    Status st;
    Owned<IXpbBuilder> b(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    for (const QString &table : reserving) {
        b->insertString(&st, isc_tpb_lock_write, table.toUtf8().constData());
        b->insertTag(&st, isc_tpb_protected);
    }
    b->insertTag(&st, isc_tpb_read_committed);
    b->insertTag(&st, isc_tpb_rec_version);
    if (readOnly) {
        b->insertTag(&st, isc_tpb_nowait);
    } else {
        // A row another user holds is waited for briefly, then the save is refused with a message
        // and the row stays in edit: the window never hangs on someone else's open edit.
        b->insertTag(&st, isc_tpb_wait);
        b->insertInt(&st, isc_tpb_lock_timeout, kLockWaitSeconds);
    }
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

QByteArray dpb(const Credentials &c, bool create)
{
    Status st;
    Owned<IXpbBuilder> b(util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    b->insertString(&st, isc_dpb_user_name, c.user.toUtf8().constData());
    b->insertString(&st, isc_dpb_password, c.password.toUtf8().constData());
    b->insertInt(&st, isc_dpb_sql_dialect, 3);
    b->insertInt(&st, isc_dpb_force_write, 1);
    b->insertInt(&st, isc_dpb_no_reserve, 0);
    // A server that does not answer an attach is given up on after a while instead of the
    // client's three minutes.
    b->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    if (create)
        b->insertInt(&st, isc_dpb_page_size, 8192);
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

} // namespace

DbError::DbError(int code, QString sqlState, QString text, QList<int> codes, int osError)
    : std::runtime_error(text.toStdString()), codes_(codes.isEmpty() ? QList<int>{code} : std::move(codes)),
      osError_(osError), code_(code), sqlState_(std::move(sqlState)), text_(std::move(text))
{
}

bool DbError::isNotFound() const
{
    // The engine says "No such file or directory" (ENOENT) on Unix, ERROR_FILE_NOT_FOUND or
    // ERROR_PATH_NOT_FOUND on Windows: both 2 or 3.
    return code_ == isc_io_error && (osError_ == 2 || osError_ == 3);
}

bool DbError::isLostConnection() const
{
    if (duringAttach_)
        return false;
    for (const int code :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost, isc_shutdown,
          isc_att_shutdown, isc_shutinprog, isc_net_server_shutdown, isc_bad_db_handle})
        if (hasCode(code))
            return true;
    return false;
}

bool DbError::isUnreachable() const
{
    if (!duringAttach_)
        return false;
    for (const int code :
         {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err, isc_net_read_err,
          isc_net_write_err, isc_net_init_error, isc_connect_reject, isc_unavailable})
        if (hasCode(code))
            return true;
    return false;
}

bool DbError::isLoginRefused() const
{
    return hasCode(isc_login);
}

bool DbError::isCancelled() const
{
    return hasCode(isc_cancelled);
}

int ResultSet::indexOf(const QString &name) const
{
    for (size_t i = 0; i < columns->size(); ++i)
        if ((*columns)[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString decodeCp1252(const char *data, int size)
{
    QString out(size, Qt::Uninitialized);
    QChar *o = out.data();
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        o[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray encodeCp1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = cp1252Byte(text[i].unicode());
        if (b < 0)
            throw DbError(0, QString(),
                          QStringLiteral("O texto tem caracteres que o catálogo não consegue guardar: %1")
                              .arg(unrepresentableCp1252(text)));
        out[i] = char(b);
    }
    return out;
}

QString unrepresentableCp1252(const QString &text)
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (cp1252Byte(text[i].unicode()) >= 0)
            continue;
        // A character beyond the first plane comes as a surrogate pair: keep the two together.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (!found.contains(one))
            found += (found.isEmpty() ? QString() : QStringLiteral(" ")) + one;
        i += n - 1;
    }
    return found;
}

Credentials Credentials::fromEnvironment()
{
    const QString user = qEnvironmentVariable("ISC_USER");
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    return {user.isEmpty() ? QStringLiteral("SYSDBA") : user,
            password.isEmpty() ? QStringLiteral("masterkey") : password};
}

struct Connection::Impl {
    Ref<IAttachment> attachment;
    Ref<ITransaction> reader; // long-lived, read-only, read committed
    QHash<QString, std::shared_ptr<PreparedStatement>> statements;
    bool *progress = nullptr; // set once a call has done something that may not be repeated

    ITransaction *readTransaction()
    {
        if (!reader) {
            Status st;
            const QByteArray t = tpb(true);
            reader.reset(attachment->startTransaction(&st, unsigned(t.size()),
                                                      reinterpret_cast<const unsigned char *>(t.constData())));
        }
        return reader.get();
    }

    Ref<ITransaction> writeTransaction(const QStringList &reserving = {})
    {
        Status st;
        const QByteArray t = tpb(false, reserving);
        return Ref<ITransaction>(attachment->startTransaction(&st, unsigned(t.size()),
                                                              reinterpret_cast<const unsigned char *>(t.constData())));
    }

    std::shared_ptr<PreparedStatement> prepare(const QString &sql)
    {
        if (auto it = statements.constFind(sql); it != statements.constEnd())
            return *it;
        Status st;
        auto p = std::make_shared<PreparedStatement>();
        // Statement text is ours and pure ASCII; values never enter it.
        const QByteArray text = sql.toUtf8();
        p->statement.reset(attachment->prepare(&st, readTransaction(), unsigned(text.size()), text.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA));
        p->input.reset(p->statement->getInputMetadata(&st));
        p->output.reset(p->statement->getOutputMetadata(&st));
        if (p->output && p->output->getCount(&st) > 0)
            p->layout = std::make_shared<OutputLayout>(p->output.get());
        if (statements.size() > 200)
            statements.clear();
        statements.insert(sql, p);
        return p;
    }

    void select(ITransaction *tra, const QString &sql, const QVariantList &params,
                const std::function<bool(const Columns &, Row &&)> &onRow)
    {
        Status st;
        auto prepared = prepare(sql);
        InputMessage in(prepared->input.get(), params, attachment.get(), tra);
        if (!prepared->layout)
            throw DbError(0, QString(), QStringLiteral("Statement returns no rows"));
        const OutputLayout &layout = *prepared->layout;
        Ref<IResultSet> cursor(
            prepared->statement->openCursor(&st, tra, in.metadata(), in.data(), prepared->output.get(), 0));
        std::vector<unsigned char> buffer(layout.messageLength);
        bool more = true;
        while (more && cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            *progress = true;
            more = onRow(*layout.columns, layout.read(buffer.data(), attachment.get(), tra));
        }
        cursor->close(&st);
        (void)cursor.release();
    }

    ExecResult run(ITransaction *tra, const QString &sql, const QVariantList &params)
    {
        Status st;
        auto prepared = prepare(sql);
        ExecResult result;
        InputMessage in(prepared->input.get(), params, attachment.get(), tra);
        std::vector<unsigned char> out(prepared->layout ? prepared->layout->messageLength : 0);
        prepared->statement->execute(&st, tra, in.metadata(), in.data(), prepared->output.get(),
                                     out.empty() ? nullptr : out.data());
        result.affected = qint64(prepared->statement->getAffectedRecords(&st));
        if (prepared->layout)
            result.returning = prepared->layout->read(out.data(), attachment.get(), tra);
        return result;
    }

    void release()
    {
        statements.clear();
        Status st;
        if (reader) {
            try {
                reader->commit(&st);
                (void)reader.release();
            } catch (const FbException &) {
                reader.reset();
            }
        }
        if (attachment) {
            try {
                attachment->detach(&st);
                (void)attachment.release();
            } catch (const FbException &) {
                attachment.reset();
            }
        }
    }
};

Connection::Connection() : d(std::make_unique<Impl>()), credentials_(Credentials::fromEnvironment())
{
    d->progress = &progress_;
}

Connection::~Connection()
{
    d->release();
}

bool Connection::isConnected() const
{
    return bool(d->attachment);
}

void Connection::fail(DbError error, bool duringAttach)
{
    error.setOrigin(database_, duringAttach);
    if (error.isLostConnection()) {
        // Dropped now when no outer call still holds a transaction of this attachment, else as
        // soon as the outermost one returns.
        if (depth_ <= 1)
            d->release();
        else
            lost_ = true;
    }
    if (onError)
        onError(error);
    throw error;
}

void Connection::runWork(const std::function<void()> &work)
{
    if (!runner || depth_ > 1) {
        work();
        return;
    }
    running_ = true;
    caller_ = std::this_thread::get_id();
    busy_ = d->attachment.get();
    struct Done {
        Connection &c;
        ~Done()
        {
            c.busy_ = nullptr;
            c.running_ = false;
        }
    } done{*this};
    runner(work);
    if (cancelled_ && busy_.load()) {
        // "Cancelar" came as the call was ending: clear a cancel still pending on the attachment,
        // which would otherwise stop the next call.
        try {
            Status st;
            busy_.load()->cancelOperation(&st, fb_cancel_disable);
            busy_.load()->cancelOperation(&st, fb_cancel_enable);
        } catch (const FbException &) {
        }
    }
}

void Connection::cancelOperation(bool force)
{
    cancelled_ = true;
    IAttachment *attachment = busy_.load();
    if (!attachment)
        return;
    try {
        Status st;
        attachment->cancelOperation(&st, force ? fb_cancel_abort : fb_cancel_raise);
    } catch (const FbException &) {
        // nothing in progress any more, or a server too old to cancel: the call ends by itself
    }
}

void Connection::refuseReentry() const
{
    // The window's thread waits (with the wait box) for a call of its own: something it runs
    // meanwhile may not use the connection beside the worker.
    if (running_ && std::this_thread::get_id() == caller_)
        throw DbError(0, QString(),
                      QStringLiteral("O servidor ainda não respondeu ao pedido anterior: tente de novo dentro de "
                                     "momentos!!"));
}

template <typename F> auto Connection::guarded(F &&body) -> decltype(body())
{
    refuseReentry();
    if (depth_ == 0)
        cancelled_ = false;
    for (int attempt = 0;; ++attempt) {
        connect();
        struct Depth {
            Connection &c;
            explicit Depth(Connection &c) : c(c)
            {
                if (c.depth_++ == 0)
                    c.progress_ = false;
            }
            ~Depth()
            {
                if (--c.depth_ == 0 && c.lost_) {
                    c.lost_ = false;
                    c.d->release();
                }
            }
        } depth(*this);
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                runWork([&] { body(); });
                return;
            } else {
                std::optional<decltype(body())> value;
                runWork([&] { value.emplace(body()); });
                return std::move(*value);
            }
        } catch (const FbException &e) {
            if (depth_ > 1)
                throw; // the outermost call (a whole write transaction) decides
            DbError error = toDbError(e.getStatus());
            error.setOrigin(database_, false);
            if (cancelled_)
                error.markCancelled();
            // An attachment found dead before anything of this call could have taken effect (no
            // row handed on, no commit sent: whatever it wrote died with its transaction) is
            // dropped and the call made once more on a new one: the server may be back already.
            if (attempt == 0 && !cancelled_ && !progress_ && error.isLostConnection()) {
                d->release();
                continue;
            }
            fail(std::move(error));
        }
    }
}

void Connection::connect()
{
    refuseReentry();
    if (d->attachment)
        return;
    if (depth_ == 0)
        cancelled_ = false; // a cancel belongs to the call it was asked for
    if (beforeConnect)
        beforeConnect(*this);
    try {
        Status st;
        const QByteArray params = dpb(credentials_, false);
        // In the system's own encoding, which the client converts as the locale says.
        const QByteArray path = database_.toLocal8Bit();
        IAttachment *attached = nullptr;
        ++depth_;
        struct Undo {
            int &depth;
            ~Undo() { --depth; }
        } undo{depth_};
        runWork([&] {
            attached =
                master()->getDispatcher()->attachDatabase(&st, path.constData(), unsigned(params.size()),
                                                          reinterpret_cast<const unsigned char *>(params.constData()));
        });
        d->attachment.reset(attached);
    } catch (const FbException &e) {
        DbError error = toDbError(e.getStatus());
        if (cancelled_)
            error.markCancelled();
        fail(std::move(error), true);
    }
}

void Connection::disconnect()
{
    d->release();
}

void Connection::forEach(const QString &sql, const QVariantList &params,
                         const std::function<bool(const Columns &, Row &&)> &onRow)
{
    guarded([&] { d->select(d->readTransaction(), sql, params, onRow); });
}

struct Cursor::Impl {
    Connection *connection = nullptr;
    Ref<IStatement> statement; // prepared for this cursor alone: one statement, one open cursor
    Ref<IMessageMetadata> output;
    std::shared_ptr<OutputLayout> layout;
    Ref<IResultSet> cursor;
    ITransaction *transaction = nullptr;
    std::vector<unsigned char> buffer;
    bool atEnd = false;

    void close()
    {
        if (!cursor)
            return;
        Status st;
        try {
            cursor->close(&st);
            (void)cursor.release();
        } catch (const FbException &) {
            cursor.reset();
        }
    }
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Cursor::~Cursor()
{
    d->close();
}

const Columns &Cursor::columns() const
{
    return *d->layout->columns;
}

std::shared_ptr<const Columns> Cursor::sharedColumns() const
{
    return d->layout->columns;
}

bool Cursor::atEnd() const
{
    return d->atEnd;
}

std::vector<Row> Cursor::fetch(int n)
{
    std::vector<Row> rows;
    if (d->atEnd)
        return rows;
    d->connection->guarded([&] {
        Status st;
        IAttachment *att = d->connection->d->attachment.get();
        while (int(rows.size()) < n) {
            if (d->cursor->fetchNext(&st, d->buffer.data()) != IStatus::RESULT_OK) {
                d->atEnd = true;
                d->close();
                break;
            }
            rows.push_back(d->layout->read(d->buffer.data(), att, d->transaction));
        }
    });
    return rows;
}

std::unique_ptr<Cursor> Connection::openCursor(const QString &sql, const QVariantList &params)
{
    return guarded([&] {
        Status st;
        auto impl = std::make_unique<Cursor::Impl>();
        impl->connection = this;
        impl->transaction = d->readTransaction();
        const QByteArray text = sql.toUtf8();
        impl->statement.reset(d->attachment->prepare(&st, impl->transaction, unsigned(text.size()), text.constData(), 3,
                                                     IStatement::PREPARE_PREFETCH_METADATA));
        Ref<IMessageMetadata> input(impl->statement->getInputMetadata(&st));
        impl->output.reset(impl->statement->getOutputMetadata(&st));
        if (!impl->output || impl->output->getCount(&st) == 0)
            throw DbError(0, QString(), QStringLiteral("Statement returns no rows"));
        impl->layout = std::make_shared<OutputLayout>(impl->output.get());
        impl->buffer.assign(impl->layout->messageLength, 0);
        InputMessage in(input.get(), params, d->attachment.get(), impl->transaction);
        impl->cursor.reset(
            impl->statement->openCursor(&st, impl->transaction, in.metadata(), in.data(), impl->output.get(), 0));
        return std::unique_ptr<Cursor>(new Cursor(std::move(impl)));
    });
}

ResultSet Connection::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    forEach(sql, params, [&](const Columns &columns, Row &&row) {
        if (result.rows.empty())
            result.columns = std::make_shared<const Columns>(columns);
        result.rows.push_back(std::move(row));
        return maxRows < 0 || int(result.rows.size()) < maxRows;
    });
    if (result.rows.empty()) // the columns of an empty result still matter to forms
        guarded([&] {
            auto prepared = d->prepare(sql);
            if (prepared->layout)
                result.columns = prepared->layout->columns;
        });
    return result;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const ResultSet r = query(sql, params, 1);
    return r.rows.empty() || r.rows.front().isEmpty() ? QVariant() : r.rows.front().front();
}

ExecResult Connection::execute(const QString &sql, const QVariantList &params)
{
    ExecResult result;
    inTransaction({}, [&](Transaction &t) { result = t.execute(sql, params); });
    return result;
}

void Connection::inTransaction(const QStringList &reserving, const std::function<void(Transaction &)> &work)
{
    guarded([&] {
        Status st;
        Ref<ITransaction> tra = d->writeTransaction(reserving);
        try {
            Transaction t(*this, tra.get());
            work(t);
            progress_ = true; // a commit whose answer is lost may have been made
            tra->commit(&st);
            (void)tra.release();
        } catch (...) {
            Status rb;
            try {
                tra->rollback(&rb);
                (void)tra.release();
            } catch (const FbException &) {
            }
            throw;
        }
    });
}

ResultSet Transaction::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    connection_.guarded([&] {
        connection_.d->select(transaction_, sql, params, [&](const Columns &columns, Row &&row) {
            if (result.rows.empty())
                result.columns = std::make_shared<const Columns>(columns);
            result.rows.push_back(std::move(row));
            return maxRows < 0 || int(result.rows.size()) < maxRows;
        });
    });
    return result;
}

ExecResult Transaction::execute(const QString &sql, const QVariantList &params)
{
    return connection_.guarded([&] { return connection_.d->run(transaction_, sql, params); });
}

void Connection::executeImmediate(const QString &sql)
{
    guarded([&] {
        Status st;
        Ref<ITransaction> tra = d->writeTransaction();
        const QByteArray text = sql.toUtf8();
        d->attachment->execute(&st, tra.get(), unsigned(text.size()), text.constData(), 3, nullptr, nullptr, nullptr,
                               nullptr);
        progress_ = true;
        tra->commit(&st);
        (void)tra.release();
        d->statements.clear(); // the schema may have changed under prepared statements
    });
}

void Connection::createDatabase(const QString &path, const Credentials &credentials)
{
    try {
        Status st;
        const QByteArray params = dpb(credentials, true);
        const QByteArray file = path.toLocal8Bit();
        // Owned like every other handle: released even when the detach throws.
        Ref<IAttachment> att(
            master()->getDispatcher()->createDatabase(&st, file.constData(), unsigned(params.size()),
                                                      reinterpret_cast<const unsigned char *>(params.constData())));
        att->detach(&st);
        (void)att.release(); // detach() released it
    } catch (const FbException &e) {
        throw toDbError(e.getStatus());
    }
}

void Connection::dropDatabase()
{
    guarded([&] {
        progress_ = true;
        d->statements.clear();
        Status st;
        if (d->reader) {
            d->reader->commit(&st);
            (void)d->reader.release();
        }
        d->attachment->dropDatabase(&st);
        (void)d->attachment.release();
    });
}

} // namespace tal::db
