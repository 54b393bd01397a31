// talerium-catalogue photos: the items with photos, and where their photos are found from this
// computer, counted on a real catalogue by the real command.
#include "data/photos/cataloguephotos.h"
#include "tests/support/testcatalogue.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace tal;
using namespace Qt::StringLiterals;

namespace {

/// Runs talerium-catalogue (beside this test) to its end: its exit code and what it printed.
int runCommand(const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationDirPath() + u"/talerium-catalogue"_s, arguments);
    if (!p.waitForFinished(120000))
        return -1;
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("a photo");
}

} // namespace

class TestPhotosCommand : public QObject {
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
    void wrongUse();
};

void TestPhotosCommand::counts_data()
{
    QTest::addColumn<bool>("older"); // a catalogue made before it kept photos
    QTest::newRow("new catalogue") << false;
    QTest::newRow("older catalogue") << true;
}

void TestPhotosCommand::counts()
{
    QFETCH(bool, older);
    test::TestCatalogue cat;
    db::Connection &db = cat.connection();
    QTemporaryDir elsewhere;
    const QString store = elsewhere.filePath(u"imagens"_s);
    const QString here = elsewhere.filePath(u"fotos/1MF.jpg"_s);
    touch(here);
    touch(store + u"/2MF.JPG"_s);
    touch(store + u"/1NF.png"_s);
    if (older) {
        db.executeImmediate(u"drop table fotografia_nome"_s);
        db.executeImmediate(u"drop table fotografia"_s);
    } else {
        photos::CataloguePhotos kept(db);
        kept.keep(u"2MV.JPG"_s, QString(64, u'a'), "a picture");
        kept.keep(u"1NV.png"_s, QString(64, u'a'), QByteArray());
    }
    // Coins: 1 at its path and nowhere, 2 by name (Windows) and in the catalogue, 3 without photos.
    // Banknotes: 1 by name (a moved folder) and in the catalogue.
    const auto item = [&](const char *table, int id, const QVariant &front, const QVariant &back) {
        db.execute(u"insert into "_s + QLatin1String(table) + u" (id, foto_frente, foto_verso) values (?, ?, ?)"_s,
                   {id, front, back});
    };
    item("moeda", 1, here, u"C:\\Programas\\Talerium\\imagens\\1MV.jpg"_s);
    item("moeda", 2, u"C:\\Programas\\Talerium\\imagens\\2MF.JPG"_s, u"C:\\Programas\\Talerium\\imagens\\2MV.JPG"_s);
    item("moeda", 3, QVariant(), u""_s);
    item("nota", 1, u"/home/ana/talerium-antigo/imagens/1NF.png"_s, u"/home/ana/talerium-antigo/imagens/1NV.png"_s);

    QString output;
    db.disconnect(); // the embedded engine lets one process at a time have the file
    const int code = runCommand({u"photos"_s, cat.path(), store}, &output);
    QVERIFY2(code == 0, qPrintable(output));
    const int inCatalogue = older ? 0 : 2;
    const QStringList expected{
        u"Fichas com fotografias: 3 (moedas 2, notas 1)"_s,
        u"Fotografias: 6"_s,
        u"  no caminho guardado: 1"_s,
        u"  pelo nome na pasta das fotografias: 2"_s,
        u"  só no catálogo: %1"_s.arg(inCatalogue),
        u"  em lado nenhum: %1"_s.arg(3 - inCatalogue),
    };
    for (const QString &line : expected)
        QVERIFY2(output.contains(line + u'\n'), qPrintable(output));
    QCOMPARE(output.contains(u"ainda não guarda fotografias"_s), older);
    // Counting changes nothing: no table made, no file brought into the photo store.
    QCOMPARE(
        db.scalar(u"select count(*) from rdb$relations where rdb$relation_name starting with ?"_s, {u"FOTOGRAFIA"_s})
            .toInt(),
        older ? 0 : 2);
    QCOMPARE(QDir(store).entryList(QDir::Files).size(), 2);
}

void TestPhotosCommand::wrongUse()
{
    QString output;
    QCOMPARE(runCommand({u"photos"_s}, &output), 2);
    QVERIFY2(output.contains(u"Uso: talerium-catalogue photos"_s), qPrintable(output));
    QTemporaryDir dir;
    QCOMPARE(runCommand({u"photos"_s, dir.filePath(u"nenhum.fdb"_s)}, &output), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(u"nenhum.fdb"_s)));
}

QTEST_GUILESS_MAIN(TestPhotosCommand)
#include "tst_photoscommand.moc"
