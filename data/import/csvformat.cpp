/*
 * Tells a CSV file's encoding and field separator from the file itself. A byte-order mark settles
 * UTF-8 or UTF-16 at once. Without one, the first 64 KiB are screened for binary content and then
 * the whole file is read: it is UTF-8 if every sequence is valid, Windows-1252 otherwise. The
 * separator is counted in the first record of the decoded sample, and the device ends at the
 * position it started from.
 */
#include "data/import/csvformat.h"

#include "data/db/errors.h"

#include <QIODevice>
#include <QStringDecoder>

#include <array>

namespace tal::import {

namespace {

constexpr qint64 kSample = 64 * 1024;
constexpr qint64 kBlock = 1024 * 1024;

/// How far the bytes from `at` are a valid start of UTF-8: the length of the character there, 0
/// when it is not one, -1 when the bytes end in the middle of one.
int utf8Length(const unsigned char *p, qsizetype at, qsizetype size)
{
    const unsigned char b = p[at];
    int n = 0;
    // The ranges narrowed below for lead bytes E0, ED, F0 and F4 follow the standard UTF-8 rules
    // against overlong forms, surrogates and code points above U+10FFFF; lead bytes C0, C1 and F5
    // to FF reach the final branch and are never valid.
    unsigned char min = 0x80, max = 0xBF; // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            min = 0xA0;
        else if (b == 0xED)
            max = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            min = 0x90;
        else if (b == 0xF4)
            max = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // Returning -1 rather than 0 lets the caller carry an incomplete character into the next
        // block instead of rejecting it.
        if (at + i >= size)
            return -1;
        const unsigned char c = p[at + i];
        if (i == 1 ? (c < min || c > max) : (c < 0x80 || c > 0xBF))
            return 0;
    }
    return n;
}

/// Whether the whole of `device` is valid UTF-8, read a block at a time.
bool wholeFileIsUtf8(QIODevice &device)
{
    QByteArray carry;
    for (;;) {
        QByteArray block = device.read(kBlock);
        // An empty read marks the end; any bytes carried from the last block are checked once
        // more, and an incomplete character among them now fails.
        const bool atEnd = block.isEmpty();
        block.prepend(carry);
        carry.clear();
        const auto *p = reinterpret_cast<const unsigned char *>(block.constData());
        const qsizetype size = block.size();
        qsizetype at = 0;
        while (at < size) {
            if (p[at] < 0x80) {
                ++at;
                continue;
            }
            const int n = utf8Length(p, at, size);
            if (n == 0 || (n < 0 && atEnd))
                return false;
            if (n < 0) { // the character goes on in the next block
                carry = block.mid(at);
                break;
            }
            at += n;
        }
        if (atEnd)
            return true;
    }
}

/// Text has no NUL bytes and few control characters; a picture, a document or an archive has
/// many.
bool looksBinary(const QByteArray &sample)
{
    qsizetype controls = 0;
    for (const char ch : sample) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0)
            return true;
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
            ++controls;
    }
    // The sample counts as binary when control bytes exceed one percent of it: in a full
    // 65536-byte sample, 656 make it binary and 655 do not.
    return controls * 100 > sample.size();
}

/// The separator the first record uses most, outside quotes; without any, a tab (a single
/// column, whose values may well hold commas).
QChar separatorOf(const QString &text)
{
    const std::array<QChar, 3> candidates = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')};
    std::array<int, 3> counts{};
    // Quotes toggle this flag, so separators inside a quoted heading are not counted; the first
    // line break outside quotes ends the record.
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted)
            for (size_t i = 0; i < candidates.size(); ++i)
                if (c == candidates[i])
                    ++counts[i];
    }
    // Only a strictly higher count replaces the best, so ties go to the earlier candidate (tab,
    // then semicolon, then comma). For a first line a;b,c;d the counts are 0, 2 and 1, giving a
    // semicolon; with no separator at all the result stays tab.
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

Warning notText(const QString &fileName)
{
    return Warning(QStringLiteral("O ficheiro \"%1\" não é um ficheiro de texto (CSV): parece ser um ficheiro binário. "
                                  "Guarde a folha de cálculo como CSV e importe esse ficheiro!!")
                       .arg(fileName));
}

} // namespace

QString CsvFormat::description() const
{
    QString text;
    switch (encoding) {
    case Encoding::Utf8:
        text = byteOrderMark ? QStringLiteral("UTF-8 com BOM") : QStringLiteral("UTF-8");
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        text = QStringLiteral("UTF-16");
        break;
    case Encoding::Windows1252:
        text = QStringLiteral("Windows-1252");
        break;
    }
    if (separator == QLatin1Char(';'))
        return text + QStringLiteral(", campos separados por ponto e vírgula");
    if (separator == QLatin1Char(','))
        return text + QStringLiteral(", campos separados por vírgula");
    return text + QStringLiteral(", campos separados por tabulação");
}

CsvFormat sniffCsv(QIODevice &device, const QString &fileName)
{
    const QByteArray sample = device.peek(kSample);
    if (sample.isEmpty())
        throw Warning(QStringLiteral("O ficheiro \"%1\" está vazio: não há nada para importar!!").arg(fileName));
    CsvFormat format;
    QString text;
    if (sample.startsWith("\xEF\xBB\xBF")) {
        format.byteOrderMark = true;
        text = QString::fromUtf8(sample.mid(3));
    } else if (sample.startsWith("\xFF\xFE") || sample.startsWith("\xFE\xFF")) {
        format.byteOrderMark = true;
        const bool little = sample.startsWith("\xFF\xFE");
        format.encoding = little ? CsvFormat::Encoding::Utf16LE : CsvFormat::Encoding::Utf16BE;
        QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(sample.mid(2));
        // A NUL character in the decoded UTF-16 text means the file is not text.
        if (text.contains(QChar(0)))
            throw notText(fileName);
    } else {
        if (looksBinary(sample))
            throw notText(fileName);
        // The full scan moves the device, so its position is saved and restored for the reader
        // that follows.
        const qint64 start = device.pos();
        format.encoding = wholeFileIsUtf8(device) ? CsvFormat::Encoding::Utf8 : CsvFormat::Encoding::Windows1252;
        device.seek(start);
        // Windows-1252 text is decoded as Latin-1 here. It is only used to count ASCII separators,
        // which read the same either way.
        text = format.encoding == CsvFormat::Encoding::Utf8 ? QString::fromUtf8(sample)
                                                            : QString::fromLatin1(sample); // separators are ASCII
    }
    format.separator = separatorOf(text);
    return format;
}

} // namespace tal::import
