// talerium-catalogue [--empty] PATH: creates a new catalogue with the schema and, unless --empty, the
// starting lists and a first user. PATH is a file path (embedded engine) or host:/path on a server,
// reached with ISC_USER / ISC_PASSWORD.
// talerium-catalogue backup | restore | check ...: backups, in command.h.
// talerium-catalogue photos CATALOGUE [PHOTO-STORE]: where the photos are, in photoscommand.h.
// talerium-catalogue import ...: a spreadsheet's rows, in importcommand.h.

#include "tools/catalogue/command.h"
#include "tools/catalogue/importcommand.h"
#include "tools/catalogue/photoscommand.h"
#include "data/catalogue/catalogue.h"
#include "data/catalogue/seed.h"
#include "data/db/cataloguelocation.h"
#include "data/db/lockfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    tal::db::chooseLockFolder(); // before the engine's first use, the same folder as the program
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talerium-catalogue"));
    if (argc > 1 && tal::backup::isCommand(QString::fromLocal8Bit(argv[1])))
        return tal::backup::runCommand(QCoreApplication::arguments().mid(1));
    if (argc > 1 && tal::photos::isPhotosCommand(QString::fromLocal8Bit(argv[1])))
        return tal::photos::runPhotosCommand(QCoreApplication::arguments().mid(1));
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("import"))
        return tal::import::runImportCommand(QCoreApplication::arguments().mid(2));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cria um catálogo Talerium novo: o esquema e, salvo --empty, as listas iniciais "
                       "(países, moedas, estados de conservação...) e um primeiro utilizador."));
    parser.addHelpOption();
    const QCommandLineOption empty(QStringLiteral("empty"), QStringLiteral("Cria só o esquema, sem listas."));
    parser.addOption(empty);
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Ficheiro do catálogo, ou servidor:/caminho/ficheiro.fdb."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        say(stderr, QStringLiteral("Uso: talerium-catalogue [--empty] PATH"));
        return 2;
    }
    QString path = args.first();
    const bool local = !tal::db::CatalogueLocation(path).isRemote();
    if (local) {
        const QFileInfo info(path);
        path = info.absoluteFilePath();
        if (info.exists()) {
            say(stderr, QStringLiteral("O ficheiro já existe, não foi alterado: ") + path);
            return 1;
        }
    }

    bool created = false;
    QString failure;
    try {
        QElapsedTimer timer;
        timer.start();
        tal::catalogue::createWithSchema(path);
        created = true;
        say(stdout, QStringLiteral("Catálogo criado em %1 s: ").arg(seconds(timer.restart())) + path);
        if (!parser.isSet(empty)) {
            tal::db::Connection connection;
            connection.setDatabase(path);
            const tal::catalogue::SeedReport report = tal::catalogue::seed(connection);
            for (const auto &[table, rows] : report)
                say(stdout, QStringLiteral("  %1: %2").arg(table).arg(rows));
            say(stdout, QStringLiteral("Listas iniciais gravadas em %1 s.").arg(seconds(timer.elapsed())));
        }
    } catch (const tal::db::DbError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (failure.isEmpty())
        return 0;
    say(stderr, failure);
    // A half-made catalogue is of no use: take it away so that the command can simply be run again.
    if (created && local && QFile::remove(path))
        say(stderr, QStringLiteral("O ficheiro incompleto foi apagado: ") + path);
    return 1;
}
