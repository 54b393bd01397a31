/*
 * Resolves a stored photo path in a fixed order. The local helper tries the path itself, then the
 * store file of the same name. find then falls back to the catalogue's picture and writes it into
 * the store. place answers the same question from catalogue names alone.
 */
#include "data/photos/photolocator.h"

#include <QFileInfo>

namespace tal::photos {

PhotoLocator::Found PhotoLocator::local(const QString &storedPath) const
{
    if (storedPath.isEmpty())
        return {};
    if (QFileInfo(storedPath).isFile())
        return {Place::AtPath, storedPath, {}};
    const QString inStore = store_.find(storedFileName(storedPath));
    if (!inStore.isEmpty())
        return {Place::InStore, inStore, {}};
    return {};
}

PhotoLocator::Found PhotoLocator::find(const QString &storedPath)
{
    Found found = local(storedPath);
    const QString name = storedFileName(storedPath);
    // An empty name never reaches the catalogue; a path ending in a separator, "." or ".." gives
    // one.
    if (found.place != Place::Nowhere || !catalogue_ || name.isEmpty())
        return found;
    const QByteArray picture = catalogue_->picture(name);
    if (picture.isEmpty())
        return found;
    found.place = Place::InCatalogue;
    found.file = store_.write(name, picture);
    if (found.file.isEmpty())
        found.picture = picture; // shown all the same, read again next time
    return found;
}

PhotoLocator::Place PhotoLocator::place(const QString &storedPath, const QSet<QString> &catalogueNames) const
{
    const Place here = local(storedPath).place;
    if (here != Place::Nowhere)
        return here;
    const QString name = storedFileName(storedPath);
    // Only names are compared here, so no picture is read.
    return !name.isEmpty() && catalogueNames.contains(name) ? Place::InCatalogue : Place::Nowhere;
}

} // namespace tal::photos
