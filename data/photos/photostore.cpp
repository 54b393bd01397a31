#include "data/photos/photostore.h"

#include "data/db/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace tal::photos {

QString storedFileName(const QString &storedPath)
{
    const qsizetype cut = std::max(storedPath.lastIndexOf(QLatin1Char('\\')), storedPath.lastIndexOf(QLatin1Char('/')));
    const QString name = storedPath.mid(cut + 1);
    // A name from the catalogue becomes a file in the store: it must stay a plain name there.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString PhotoStore::find(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    const QString path = folder_ + QLatin1Char('/') + name;
    return QFileInfo(path).isFile() ? path : QString();
}

QString PhotoStore::copyIn(const QString &source, const QString &fileName) const
{
    const QString target = folder_ + QLatin1Char('/') + fileName;
    const auto refuse = [&](const QString &why) {
        throw Warning(QStringLiteral("Não foi possível copiar a imagem para a pasta das fotografias (%1): %2\n"
                                     "A fotografia anterior mantém-se.")
                          .arg(QDir::toNativeSeparators(folder_), why));
    };
    // Choosing the very file already in the store leaves it as it is.
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return target;
    if (!QDir().mkpath(folder_))
        refuse(QStringLiteral("a pasta não pode ser criada"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        refuse(in.errorString());
    // Written beside the old file under a temporary name and put in its place only when whole: a
    // copy that fails (a full disk, a folder that cannot be written) leaves the old photo intact.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        refuse(out.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            refuse(out.errorString());
    if (in.error() != QFileDevice::NoError)
        refuse(in.errorString());
    if (!out.commit())
        refuse(out.errorString());
    return target;
}

QString PhotoStore::write(const QString &name, const QByteArray &bytes) const
{
    if (name.isEmpty() || !QDir().mkpath(folder_))
        return QString();
    const QString target = folder_ + QLatin1Char('/') + name;
    // Under a name of its own until whole. Not forced to the disk: the catalogue keeps the picture,
    // and a copy lost in a crash is only read from it again.
    QTemporaryFile out(folder_ + QStringLiteral("/.XXXXXX.parcial"));
    if (!out.open() || out.write(bytes) != bytes.size() || !out.flush())
        return QString();
    out.setAutoRemove(false);
    if (!out.rename(target)) {
        out.remove();
        // Another program (another form) may have put it there meanwhile.
        return QFileInfo(target).isFile() ? target : QString();
    }
    return target;
}

} // namespace tal::photos
