#pragma once
// An item form's photos, on this computer and in the catalogue: a chosen picture is copied into the
// photo store and kept in the catalogue too, so that it travels with it; a stored path is looked
// for at its place, then by its name in the photo store, then in the catalogue (photolocator.h).

#include "data/photos/photolocator.h"

namespace tal {

class ItemPhotos {
public:
    /// `storeFolder`: this computer's photo store, as it is when the form is made.
    ItemPhotos(db::Connection &connection, const QString &storeFolder);

    /// Copies the chosen picture into the photo store as `fileName`; the copy's full path, to be
    /// stored in the item. Throws Warning, the old file untouched, when it cannot be copied.
    QString copyIn(const QString &chosen, const QString &fileName);
    /// Keeps the photo store's file `storeFile` in the catalogue: its display copy, once per distinct
    /// picture, and the link from its name. A file that is no picture unlinks its name. Called only
    /// while the item is being changed, so only a collector who may change the catalogue writes
    /// there (and makes the tables in an older catalogue). Throws DbError.
    void keepInCatalogue(const QString &storeFile);
    /// Where the photo of a stored path is. A catalogue that cannot be read now counts as holding
    /// nothing: the box stays empty, and the next action meets the failure itself.
    photos::PhotoLocator::Found find(const QString &storedPath);
    /// The file to hand to the desktop for a stored path: the one found, else the path unchanged.
    QString openable(const QString &storedPath);

private:
    photos::PhotoStore store_;
    photos::CataloguePhotos catalogue_;
    photos::PhotoLocator locator_;
};

} // namespace tal
