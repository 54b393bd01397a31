#include "records/itemphotos.h"

#include "records/displaycopy.h"

namespace tal {

ItemPhotos::ItemPhotos(db::Connection &connection, const QString &storeFolder)
    : store_(storeFolder), catalogue_(connection), locator_(store_, &catalogue_)
{
}

QString ItemPhotos::copyIn(const QString &chosen, const QString &fileName)
{
    return store_.copyIn(chosen, fileName);
}

void ItemPhotos::keepInCatalogue(const QString &storeFile)
{
    const QString name = photos::storedFileName(storeFile);
    const QString hash = photos::contentHash(storeFile);
    if (name.isEmpty() || hash.isEmpty())
        return;
    // The display copy is made only for a picture the catalogue does not hold yet.
    QByteArray copy;
    if (!catalogue_.holds(hash)) {
        copy = DisplayCopy::of(storeFile).bytes;
        if (copy.isEmpty()) {
            catalogue_.forget(name); // other computers show what this one shows: nothing
            return;
        }
    }
    catalogue_.keep(name, hash, copy);
}

photos::PhotoLocator::Found ItemPhotos::find(const QString &storedPath)
{
    try {
        return locator_.find(storedPath);
    } catch (const db::DbError &) {
        return {};
    }
}

QString ItemPhotos::openable(const QString &storedPath)
{
    const QString file = find(storedPath).file;
    return file.isEmpty() ? storedPath : file;
}

} // namespace tal
