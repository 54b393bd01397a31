/*
 * Keeps photographs in the catalogue by content. One table holds each image once under its
 * SHA-256, and another maps each photo name to a hash, so names with the same content share one
 * image. The tables are looked up lazily and made on the first keep when absent; reads on a
 * catalogue without them give empty results.
 */
#include "data/photos/cataloguephotos.h"

#include "data/catalogue/catalogue.h"

#include <QCryptographicHash>
#include <QFile>

namespace tal::photos {

QString contentHash(const QString &file)
{
    QFile in(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result means the file could not be opened or read; otherwise the result is 64
    // lowercase hex digits.
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool CataloguePhotos::present()
{
    // Only a true answer is remembered, so a catalogue without the tables is asked again on each
    // call and notices tables made meanwhile.
    if (!present_)
        present_ = connection_
                       .scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in (?, ?)"),
                               {QStringLiteral("FOTOGRAFIA"), QStringLiteral("FOTOGRAFIA_NOME")})
                       .toInt() == 2;
    return present_;
}

void CataloguePhotos::create()
{
    // The statements of the schema script that make these tables, so that both ways agree.
    std::optional<db::DbError> failure;
    const QStringList statements = catalogue::splitScript(catalogue::schemaScript());
    // The prefix matches both FOTOGRAFIA and FOTOGRAFIA_NOME.
    for (const QString &statement : statements) {
        if (!statement.startsWith(QLatin1String("CREATE TABLE FOTOGRAFIA")))
            continue;
        try {
            connection_.executeImmediate(statement);
        } catch (const db::DbError &e) {
            // Another computer may have made the table a moment ago; that is checked below.
            if (!failure)
                failure = e;
        }
    }
    // The first error is rethrown only when the tables are still missing afterwards.
    if (!present() && failure)
        throw *failure;
}

bool CataloguePhotos::holds(const QString &hash)
{
    return present() &&
           !connection_.scalar(QStringLiteral("select 1 from fotografia where sha256 = ?"), {hash}).isNull();
}

void CataloguePhotos::keep(const QString &name, const QString &hash, const QByteArray &displayCopy)
{
    if (!present())
        create();
    connection_.inTransaction({}, [&](db::Transaction &t) {
        // With an empty display copy, only the name is pointed at the hash, which needs an image
        // row of its own for picture and names to find it.
        if (!displayCopy.isEmpty())
            t.execute(
                QStringLiteral("update or insert into fotografia (sha256, imagem) values (?, ?) matching (sha256)"),
                {hash, displayCopy});
        t.execute(QStringLiteral("update or insert into fotografia_nome (nome, sha256) values (?, ?) matching (nome)"),
                  {name, hash});
    });
}

void CataloguePhotos::forget(const QString &name)
{
    // Only the name goes; its image stays, since other names may share it.
    if (present())
        connection_.execute(QStringLiteral("delete from fotografia_nome where nome = ?"), {name});
}

QByteArray CataloguePhotos::picture(const QString &name)
{
    if (!present())
        return QByteArray();
    return connection_
        .scalar(QStringLiteral("select f.imagem from fotografia_nome n join fotografia f on f.sha256 = n.sha256 "
                               "where n.nome = ?"),
                {name})
        .toByteArray();
}

QSet<QString> CataloguePhotos::names()
{
    QSet<QString> names;
    if (!present())
        return names;
    const db::ResultSet rows = connection_.query(
        QStringLiteral("select n.nome from fotografia_nome n where exists (select 1 from fotografia f where f.sha256 = "
                       "n.sha256)"));
    for (const db::Row &row : rows.rows)
        names.insert(row.value(0).toString());
    return names;
}

} // namespace tal::photos
