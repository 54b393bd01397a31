#include "data/db/cp1252.h"
#include "data/db/dberror.h"

namespace tal::db {

namespace {

// Bytes 0x80-0x9F; the five that Windows-1252 leaves undefined keep their C1 control, as Windows
// itself converts them, so that they survive a round trip.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

int Cp1252::byteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == u)
            return 0x80 + k;
    return -1;
}

QString Cp1252::decode(const char *data, int size)
{
    QString out(size, Qt::Uninitialized);
    QChar *o = out.data();
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        o[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray Cp1252::encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf(text[i].unicode());
        if (b < 0)
            throw DbError(0, QString(),
                          QStringLiteral("O texto tem caracteres que o catálogo não consegue guardar: %1")
                              .arg(unrepresentable(text)));
        out[i] = char(b);
    }
    return out;
}

QString Cp1252::unrepresentable(const QString &text)
{
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (byteOf(text[i].unicode()) >= 0)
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

} // namespace tal::db
