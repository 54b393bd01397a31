/*
 * Counts, for the coin and banknote tables, the items with at least one photo and where each
 * stored photo is found, changing nothing. runPhotosCommand opens the catalogue, takes the names
 * the catalogue keeps from CataloguePhotos, and builds a PhotoLocator over the chosen photo store.
 * countTable sorts every non-blank foto_frente and foto_verso value into a PhotoLocator::Place.
 * The printed figures add the two tables' Counts place by place. The photo store is the folder
 * given, or defaultPhotoStore's choice when none is given.
 */
#include "tools/catalogue/photoscommand.h"

#include "data/photos/photolocator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <map>

namespace tal::photos {

namespace {

void say(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

/// The photo store the program uses on this computer: `imagens` beside it when it runs from a
/// folder it may write (a build folder, where this command sits beside it), else in the collector's
/// data folder, as an installed program keeps it.
QString defaultPhotoStore()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QFileInfo info(folder);
    // The program's own folder is used only if it is a writable directory outside /usr/. Otherwise
    // the store is under the generic data location.
    if (info.isDir() && info.isWritable() && !info.absoluteFilePath().startsWith(QLatin1String("/usr/")))
        return folder + QStringLiteral("/imagens");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Talerium/imagens");
}

struct Counts {
    int items = 0; ///< items with at least one photo
    // Photos per place. The map's operator[] starts a new place at 0, so the first increment gives
    // 1.
    std::map<PhotoLocator::Place, int> photos;
};

void countTable(db::Connection &connection, const QString &table, const PhotoLocator &locator,
                const QSet<QString> &names, Counts &counts)
{
    // The table's name is one of the program's own, never typed.
    connection.forEach(QStringLiteral("select foto_frente, foto_verso from ") + table, {},
                       [&](const db::Columns &, db::Row &&row) {
                           // An item counts once, even when both its front and back photos are
                           // set.
                           bool any = false;
                           for (const QVariant &value : row) {
                               const QString stored = value.toString();
                               // Null values read as empty text, so they are skipped along with
                               // blank and whitespace-only paths.
                               if (stored.trimmed().isEmpty())
                                   continue;
                               any = true;
                               ++counts.photos[locator.place(stored, names)];
                           }
                           counts.items += any ? 1 : 0;
                           return true;
                       });
}

} // namespace

bool isPhotosCommand(const QString &word)
{
    return word == QLatin1String("photos");
}

int runPhotosCommand(const QStringList &arguments)
{
    // The arguments include the word "photos" itself, so the valid sizes are 2 or 3.
    if (!isPhotosCommand(arguments.value(0)) || arguments.size() < 2 || arguments.size() > 3) {
        say(stderr, QStringLiteral("Uso: talerium-catalogue photos CATÁLOGO [PASTA-DAS-FOTOGRAFIAS]\n"
                                   "Conta as fichas com fotografias e onde estas se encontram a partir deste "
                                   "computador. Sem pasta, a do programa neste computador."));
        return 2;
    }
    const QString catalogue = arguments.at(1);
    // A folder that is given is made absolute against the current directory.
    const QString folder = arguments.size() == 3 ? QFileInfo(arguments.at(2)).absoluteFilePath() : defaultPhotoStore();
    try {
        db::Connection connection;
        connection.setDatabase(catalogue);
        CataloguePhotos kept(connection);
        const QSet<QString> names = kept.names();
        const PhotoStore store(folder);
        const PhotoLocator locator(store, nullptr);
        Counts coins, banknotes;
        countTable(connection, QStringLiteral("moeda"), locator, names, coins);
        countTable(connection, QStringLiteral("nota"), locator, names, banknotes);
        // operator[] adds a zero entry for a place not yet seen. This lambda runs only after total
        // is summed, so those entries do not change the total.
        const auto photos = [&](PhotoLocator::Place place) { return coins.photos[place] + banknotes.photos[place]; };
        int total = 0;
        // Sums both tables over every place that occurred.
        for (const auto *counts : {&coins, &banknotes})
            for (const auto &[place, n] : counts->photos)
                total += n;
        say(stdout, QStringLiteral("Pasta das fotografias: ") + folder);
        say(stdout, QStringLiteral("Fichas com fotografias: %1 (moedas %2, notas %3)")
                        .arg(coins.items + banknotes.items)
                        .arg(coins.items)
                        .arg(banknotes.items));
        say(stdout, QStringLiteral("Fotografias: %1").arg(total));
        say(stdout, QStringLiteral("  no caminho guardado: %1").arg(photos(PhotoLocator::Place::AtPath)));
        say(stdout,
            QStringLiteral("  pelo nome na pasta das fotografias: %1").arg(photos(PhotoLocator::Place::InStore)));
        say(stdout, QStringLiteral("  só no catálogo: %1").arg(photos(PhotoLocator::Place::InCatalogue)));
        say(stdout, QStringLiteral("  em lado nenhum: %1").arg(photos(PhotoLocator::Place::Nowhere)));
        // The closing note is printed only when the catalogue holds no photos of its own yet.
        if (!kept.present())
            say(stdout, QStringLiteral("O catálogo ainda não guarda fotografias: guarda a primeira que for "
                                       "escolhida numa ficha."));
        return 0;
    } catch (const db::DbError &e) {
        say(stderr, e.text());
    } catch (const std::exception &e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

} // namespace tal::photos
