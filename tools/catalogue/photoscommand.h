#pragma once

#include <QStringList>

namespace tal::photos {

/// Whether `word` is the photos command.
bool isPhotosCommand(const QString &word);

/// talerium-catalogue photos CATALOGUE [PHOTO-STORE]: counts the items with photos and where their
/// photos are found from this computer (at their stored path, by name in the photo store, only in
/// the catalogue, nowhere). Reads the catalogue, changes nothing. `arguments` without the program's
/// name; gives the exit code (0 counted, 1 failed, 2 wrong use).
int runPhotosCommand(const QStringList &arguments);

} // namespace tal::photos
