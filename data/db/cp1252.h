#pragma once
// Windows-1252 <-> Unicode for text the server stores without a character set.

#include <QByteArray>
#include <QString>

namespace tal::db {

/// Every byte has a character (the five that Windows-1252 leaves undefined map to the C1
/// controls), so text read is written back unchanged; a character without a byte is refused,
/// never stored as '?'.
class Cp1252 {
public:
    static QString decode(const char *data, int size);
    static QString decode(const QByteArray &bytes) { return decode(bytes.constData(), int(bytes.size())); }
    /// Throws DbError for a character Windows-1252 cannot hold.
    static QByteArray encode(const QString &text);
    /// The distinct characters of `text` that Windows-1252 cannot hold, space-separated (empty
    /// when all can).
    static QString unrepresentable(const QString &text);

private:
    /// The Windows-1252 byte of `u`, or -1 when it has none.
    static int byteOf(char16_t u);
};

} // namespace tal::db
