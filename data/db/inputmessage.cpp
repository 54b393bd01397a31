#include "data/db/inputmessage.h"
#include "data/db/dberror.h"
#include "data/db/messagetext.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>

#include <cstring>

using namespace Firebird;

namespace tal::db {

namespace {

using fb::Ref;
using fb::Status;
using fb::util;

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
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : MessageText::encode(v.toString(), charset);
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

} // namespace

InputMessage::InputMessage(IMessageMetadata *declared, const QVariantList &params, IAttachment *att, ITransaction *tra)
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
                throw DbError(0, QString(),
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
    meta_.reset(builder->getMetadata(&st));
    buffer_.assign(meta_->getMessageLength(&st), 0);
    for (unsigned i = 0; i < n; ++i) {
        const QVariant &v = params[int(i)];
        unsigned char *p = buffer_.data() + meta_->getOffset(&st, i);
        *reinterpret_cast<short *>(buffer_.data() + meta_->getNullOffset(&st, i)) = v.isNull() ? -1 : 0;
        if (!v.isNull())
            sent[i].type.write(p, {v, sent[i].text, sent[i].charset, att, tra});
    }
}

} // namespace tal::db
