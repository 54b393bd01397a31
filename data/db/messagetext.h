#pragma once

#include <QByteArray>
#include <QString>

namespace tal::db {

/// Text in a message as its column or parameter declares it: UTF-8 for the Unicode character sets,
/// Windows-1252 for none (the catalogue's own columns).
class MessageText {
public:
    static QString decode(const char *data, int size, unsigned charset);
    /// Throws DbError for a character a Windows-1252 column cannot hold.
    static QByteArray encode(const QString &text, unsigned charset);
    /// The most bytes one character takes in the character set (for a column's length in characters).
    static int bytesPerCharacter(unsigned charset);

private:
    static bool isUnicode(unsigned charset);
};

} // namespace tal::db
