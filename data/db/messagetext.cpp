/*
 * Converts message text between QString and bytes: the Unicode character sets go as UTF-8, every
 * other set through Windows-1252.
 */
#include "data/db/messagetext.h"
#include "data/db/cp1252.h"

namespace tal::db {

bool MessageText::isUnicode(unsigned cs)
{
    cs &= 0xFF; // a collation may ride in the upper bits
    return cs == 3 /*UNICODE_FSS*/ || cs == 4 /*UTF8*/;
}

QString MessageText::decode(const char *data, int size, unsigned charset)
{
    return isUnicode(charset) ? QString::fromUtf8(data, size) : Cp1252::decode(data, size);
}

QByteArray MessageText::encode(const QString &text, unsigned charset)
{
    return isUnicode(charset) ? text.toUtf8() : Cp1252::encode(text);
}

int MessageText::bytesPerCharacter(unsigned charset)
{
    // A UTF8 column of 40 bytes thus holds 10 characters.
    return charset == 4 ? 4 : charset == 3 ? 3 : 1;
}

} // namespace tal::db
