#pragma once
// The pictures a catalogue keeps, so that photos travel with it to every computer that opens it.
// FOTOGRAFIA holds each distinct picture once, as a display copy of bounded size, under the SHA-256
// of the file the collector chose; FOTOGRAFIA_NOME links the name a photo has in the photo stores
// ("12MF.JPG", the end of FOTO_FRENTE or FOTO_VERSO) to its picture. A catalogue made before these
// tables gets them with the first picture kept in it; until then nothing is found in it.

#include "data/db/fbclient.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace tal::photos {

/// The SHA-256 of a file's content in lower-case hex, the key of its picture; empty when the file
/// cannot be read.
QString contentHash(const QString &file);

class CataloguePhotos {
public:
    explicit CataloguePhotos(db::Connection &connection) : connection_(connection) {}

    /// Whether the catalogue has the two tables. Asked again until they are there, so that a table
    /// another computer has just made is seen.
    bool present();
    /// Whether a picture is kept under `hash`.
    bool holds(const QString &hash);
    /// Links `name` to the picture of `hash`, keeping `displayCopy` as that picture unless it is
    /// empty (the picture is kept already), in one transaction. Creates the tables in an older
    /// catalogue first: only an action that changes the catalogue calls this.
    void keep(const QString &name, const QString &hash, const QByteArray &displayCopy);
    /// Forgets which picture `name` is (the file of that name is no picture any more).
    void forget(const QString &name);
    /// The picture linked to `name`, read whole; empty when there is none.
    QByteArray picture(const QString &name);
    /// Every name linked to a picture (the pictures themselves are not read).
    QSet<QString> names();

private:
    /// Makes the tables as the schema script makes them in a new catalogue.
    void create();

    db::Connection &connection_;
    bool present_ = false;
};

} // namespace tal::photos
