#pragma once
// Where the file of a stored photo path is on this computer. The program looks in this order: the
// file at the stored path; the file of the same name in this computer's photo store (a folder moved,
// a catalogue written on Windows, another computer's path); the catalogue's copy, which is written
// into the photo store once read, so that the next look is local. The stored path itself is never
// changed by looking.

#include "data/photos/cataloguephotos.h"
#include "data/photos/photostore.h"

namespace tal::photos {

class PhotoLocator {
public:
    enum class Place { Nowhere, AtPath, InStore, InCatalogue };
    struct Found {
        Place place = Place::Nowhere;
        QString file;       ///< the file to show or open; empty when nowhere or not written
        QByteArray picture; ///< the catalogue's copy, when the photo store could not take it
    };

    /// `catalogue` may be null: then only this computer's files are looked at.
    PhotoLocator(const PhotoStore &store, CataloguePhotos *catalogue) : store_(store), catalogue_(catalogue) {}

    /// The photo's file, bringing the catalogue's copy into the photo store when that is where it is.
    /// Throws DbError when the catalogue cannot be read.
    Found find(const QString &storedPath);
    /// Where the photo is, reading nothing but file names: `catalogueNames` are the names the
    /// catalogue keeps pictures for (CataloguePhotos::names()).
    Place place(const QString &storedPath, const QSet<QString> &catalogueNames) const;

private:
    /// The file on this computer: at the stored path, else of that name in the store.
    Found local(const QString &storedPath) const;

    const PhotoStore &store_;
    CataloguePhotos *catalogue_;
};

} // namespace tal::photos
