#include "inifile.h"

#include "data/db/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tal::ini {

namespace {

/// Splits at CR LF, a lone CR or a lone LF; a break at the very end adds no line.
QList<QByteArray> lines(const QByteArray &content)
{
    QList<QByteArray> result;
    const qsizetype end = content.size();
    qsizetype i = 0;
    while (i < end) {
        const qsizetype start = i;
        while (i < end && content[i] != '\r' && content[i] != '\n')
            ++i;
        result.append(content.mid(start, i - start));
        if (i < end && content[i] == '\r')
            ++i;
        if (i < end && content[i] == '\n')
            ++i;
    }
    return result;
}

/// Text that is valid UTF-8 is read as such (a file written on Linux); anything else as
/// Windows-1252 (a file written on Windows). Plain ASCII reads the same either way.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return db::Cp1252::decode(bytes);
}

} // namespace

QList<QByteArray> pieces(const QByteArray &line)
{
    QList<QByteArray> result;
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype tab = line.indexOf('\t', from);
        if (tab < 0) {
            result.append(line.mid(from));
            break;
        }
        result.append(line.mid(from, tab - from));
        from = tab + 1;
    }
    return result;
}

bool parseInto(const QByteArray &content, QStringList &rows)
{
    const qsizetype nul = content.indexOf('\0');
    const QList<QByteArray> all = lines(nul < 0 ? content : content.left(nul));
    if (all.isEmpty())
        return false;

    // Which header columns feed CAMINHO_BD; names are compared without regard to case, untrimmed.
    QList<bool> isCaminho;
    for (const QByteArray &name : pieces(all.front()))
        isCaminho.append(decode(name).compare(kCaminhoBd, Qt::CaseInsensitive) == 0);

    rows.clear();
    for (qsizetype n = 1; n < all.size(); ++n) {
        QString value;
        const QList<QByteArray> values = pieces(all[n]);
        for (qsizetype col = 0; col < values.size(); ++col) {
            if (col >= isCaminho.size())
                throw IniError(
                    QStringLiteral("ini.ini, linha %1: há mais valores do que colunas no cabeçalho").arg(n + 1));
            if (isCaminho[col] && !values[col].isEmpty())
                value = decode(values[col].left(kCaminhoBdSize));
        }
        rows.append(value);
    }
    return true;
}

std::optional<QStringList> parse(const QByteArray &content)
{
    QStringList rows;
    if (!parseInto(content, rows))
        return std::nullopt;
    return rows;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    return file.readAll();
}

void MemTable::load(const QString &path)
{
    parseInto(readFile(path), rows_);
}

QString MemTable::firstCaminhoBd() const
{
    return rows_.isEmpty() ? QString() : rows_.front();
}

} // namespace tal::ini
