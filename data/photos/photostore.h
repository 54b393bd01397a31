#pragma once
// The photo store of this computer: the folder `imagens` into which the program copies the pictures
// the collector chooses, and where it puts the pictures it brings from the catalogue.

#include <QByteArray>
#include <QString>

namespace tal::photos {

/// The name of the file a stored photo path leads to: the part after its last '\' or '/', so that a
/// path written on Windows ("C:\Programas\Talerium\imagens\1MF.JPG") gives "1MF.JPG" here too.
/// Empty when the path names no file ("", a folder ending in a separator, "." or "..").
QString storedFileName(const QString &storedPath);

class PhotoStore {
public:
    explicit PhotoStore(QString folder) : folder_(std::move(folder)) {}
    const QString &folder() const { return folder_; }

    /// The file called `name` in the store, or empty when there is none.
    QString find(const QString &name) const;
    /// Copies `source` into the store as `fileName`, replacing a file of that name only once the
    /// copy is whole; gives the copy's full path. Throws Warning, the old file untouched, on failure.
    QString copyIn(const QString &source, const QString &fileName) const;
    /// Writes `bytes` into the store as `name`, whole or not at all; the file's path, or empty when
    /// the store cannot be written.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QString folder_;
};

} // namespace tal::photos
