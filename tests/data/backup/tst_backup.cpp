// Backups through the services manager against gbak: a backup made by the command restores with
// gbak and one made by gbak restores with the command, with the same rows; the check finds a
// damaged page; the command's refusals.
#include "data/backup/dailybackup.h"
#include "data/backup/services.h"
#include "data/catalogue/catalogue.h"
#include "tests/support/ownserver.h"
#include "tests/support/testcatalogue.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tal;

namespace {

const char *const kTables[] = {"MOEDA", "HISTORICO_MOEDA", "NOTA", "CONTACTOS", "UTILIZADOR", "PAIS"};

/// A small catalogue whose values test the copy: accents, quotes, separators, a memo, dates,
/// fractions and NULLs.
void fill(db::Connection &c)
{
    const QString pt = QStringLiteral("Portugal – Região Autónoma");
    const int pais = c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?) returning id"), {pt})
                         .returning.value(0)
                         .toInt();
    for (int i = 0; i < 30; ++i) {
        const int coin =
            c.execute(QStringLiteral("insert into moeda (id, descricao_moeda, ano, cod_pais, valor_compra, obs) "
                                     "values (0, ?, ?, ?, ?, ?) returning id"),
                      {QStringLiteral("Coroa \"D. João V\"; ouro, nº %1 – €").arg(i), QString::number(1700 + i), pais,
                       i % 3 ? QVariant(12.5 + i) : QVariant(),
                       QStringLiteral("Notas:\nlinha 2\tcom TAB; ç ã é").repeated(i % 4 + 1)})
                .returning.value(0)
                .toInt();
        c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, data_aquisicao, valor_comercial, qtd) "
                                 "values (0, ?, ?, ?, ?)"),
                  {coin, QDate(2020, 1, 1).addDays(i), 100.25 * i, i});
    }
    c.execute(QStringLiteral("insert into nota (id, descricao_nota) values (0, ?)"), {QStringLiteral("Nota de 500$")});
    c.execute(QStringLiteral("insert into contactos (id, nome, obs) values (0, ?, ?)"),
              {QStringLiteral("Ana Conceição"), QStringLiteral("Feira de Santana, 'sábado'")});
    c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados) "
                             "values (0, ?, ?, 1)"),
              {QStringLiteral("Administrador"), QString()});
}

/// Every row of the catalogue's tables, in key order.
QList<QList<db::Row>> rowsOf(db::Connection &c)
{
    QList<QList<db::Row>> all;
    for (const char *table : kTables) {
        const db::ResultSet rs = c.query(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
        all.append(QList<db::Row>(rs.rows.begin(), rs.rows.end()));
    }
    return all;
}

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

/// Runs a command to its end; its output, error included, goes to `output`.
int runCommand(const QString &command, const QStringList &arguments, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command, arguments);
    if (!p.waitForFinished(120000))
        return -1;
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    else if (p.exitCode() != 0)
        qWarning("%s", qPrintable(text));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void crossesWithGbak_data();
    void crossesWithGbak();
    void progressAndRefusals();
    void checkFindsDamage();
    void throughServer();
    void dailyCopyKeepsSeven();
    void dailyFailureShownOncePerDay();

private:
    QString gbak_;
};

void TestBackup::initTestCase()
{
    gbak_ = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    QVERIFY2(!gbak_.isEmpty(), "gbak is missing (package firebird3.0-utils)");
}

void TestBackup::crossesWithGbak_data()
{
    QTest::addColumn<bool>("commandBacksUp");
    QTest::newRow("command backup, gbak restore") << true;
    QTest::newRow("gbak backup, command restore") << false;
}

void TestBackup::crossesWithGbak()
{
    QFETCH(bool, commandBacksUp);
    test::TestCatalogue catalogue;
    fill(catalogue.connection());
    const auto before = rowsOf(catalogue.connection());
    const int highest = catalogue.connection().scalar(QStringLiteral("select max(id) from moeda")).toInt();
    catalogue.connection().disconnect(); // the embedded engine lets one process at a time open the file

    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("copia.fbk"));
    const QString restored = dir.filePath(QStringLiteral("reposto.fdb"));
    const QString command = program("talerium-catalogue");
    if (commandBacksUp) {
        QCOMPARE(runCommand(command, {QStringLiteral("backup"), catalogue.path(), fbk}), 0);
        QVERIFY(!QFile::exists(fbk + QStringLiteral(".parcial")));
        QCOMPARE(runCommand(gbak_, {QStringLiteral("-c"), fbk, restored}), 0);
    } else {
        QCOMPARE(runCommand(gbak_, {QStringLiteral("-b"), catalogue.path(), fbk}), 0);
        QCOMPARE(runCommand(command, {QStringLiteral("restore"), fbk, restored}), 0);
    }

    db::Connection copy;
    copy.setDatabase(restored);
    const auto after = rowsOf(copy);
    for (int t = 0; t < int(std::size(kTables)); ++t)
        QVERIFY2(after.at(t) == before.at(t), kTables[t]);
    // The key generators came along: a new coin's key is above every old one.
    const int fresh =
        copy.execute(QStringLiteral("insert into moeda (id) values (0) returning id")).returning.value(0).toInt();
    QVERIFY(fresh > highest);
    copy.dropDatabase();
}

void TestBackup::progressAndRefusals()
{
    test::TestCatalogue catalogue;
    fill(catalogue.connection());
    catalogue.connection().disconnect();
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("a.fbk"));

    // The report comes line by line while the work goes on.
    QStringList lines;
    backup::Options options;
    options.onLine = [&](const QString &line) { lines.append(line); };
    backup::backupCatalogue(catalogue.path(), fbk, options);
    QVERIFY2(!lines.filter(QStringLiteral("writing data for table MOEDA")).isEmpty(),
             qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(QFileInfo(fbk).size() > 0);

    // A sound catalogue checks clean.
    QVERIFY(backup::checkCatalogue(catalogue.path()).isEmpty());

    // Restoring over an existing catalogue is refused, and the catalogue is left as it was.
    const QByteArray original = [&] {
        QFile f(catalogue.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString output;
    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("restore"), fbk, catalogue.path()}, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("já existe")), qPrintable(output));
    QFile f(catalogue.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == original);

    // A missing catalogue: the engine's reason, and no backup file left behind, not even a partial one.
    const QString none = dir.filePath(QStringLiteral("nenhum.fdb"));
    const QString other = dir.filePath(QStringLiteral("b.fbk"));
    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("backup"), none, other}, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("I/O error")) && output.contains(none), qPrintable(output));
    QVERIFY(!QFile::exists(other));
    QVERIFY(!QFile::exists(other + QStringLiteral(".parcial")));

    // A failed backup does not spoil the previous one under the same name.
    const qint64 size = QFileInfo(fbk).size();
    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("backup"), none, fbk}, &output), 1);
    QCOMPARE(QFileInfo(fbk).size(), size);

    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("backup"), catalogue.path()}, &output), 2);
}

void TestBackup::checkFindsDamage()
{
    test::TestCatalogue catalogue;
    fill(catalogue.connection());
    catalogue.connection().disconnect();
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("estragado.fdb"));
    QVERIFY(QFile::copy(catalogue.path(), damaged));
    QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner);
    {
        // Spoil the record index of a data page: what a bad sector or a cut write leaves.
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        const int pageSize = 8192;
        int spoiled = 0;
        for (int page = 0; page < bytes.size() / pageSize && spoiled < 1; ++page) {
            if (bytes.at(page * pageSize) == 5 /* data page */ && page > 60) {
                f.seek(qint64(page) * pageSize + 24);
                f.write(QByteArray("\xff\x7f\xff\x7f\xff\x7f\xff\x7f", 8));
                ++spoiled;
            }
        }
        QCOMPARE(spoiled, 1);
    }
    const QStringList problems = backup::checkCatalogue(damaged);
    QVERIFY(!problems.isEmpty());
    QVERIFY2(problems.join(QLatin1Char('\n')).contains(QStringLiteral("errors")),
             qPrintable(problems.join(QLatin1Char('\n'))));

    QString output;
    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("check"), damaged}, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("Reponha a última cópia")), qPrintable(output));
    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("check"), catalogue.path()}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("sem erros")), qPrintable(output));
}

void TestBackup::throughServer()
{
    test::OwnServer server;
    if (!test::OwnServer::installed())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    server.makeDefaultAccount();
    const auto remote = [&](const char *name) { return server.database(QLatin1String(name)); };

    catalogue::createWithSchema(remote("origem.fdb"));
    QList<QList<db::Row>> before;
    {
        db::Connection c;
        c.setDatabase(remote("origem.fdb"));
        fill(c);
        before = rowsOf(c);
    }
    // The backup file is a path on the server; here the server's machine is this one.
    const QString fbk = server.file(QStringLiteral("servidor.fbk"));
    QStringList lines;
    backup::Options options;
    options.onLine = [&](const QString &line) { lines.append(line); };
    backup::backupCatalogue(remote("origem.fdb"), fbk, options);
    QVERIFY(QFileInfo(fbk).size() > 0);
    QVERIFY(!lines.filter(QStringLiteral("writing data for table MOEDA")).isEmpty());

    QCOMPARE(runCommand(program("talerium-catalogue"), {QStringLiteral("restore"), fbk, remote("reposto.fdb")}), 0);
    QVERIFY(backup::checkCatalogue(remote("reposto.fdb")).isEmpty());
    db::Connection copy;
    copy.setDatabase(remote("reposto.fdb"));
    QVERIFY(rowsOf(copy) == before);
    copy.dropDatabase();
    db::Connection origin;
    origin.setDatabase(remote("origem.fdb"));
    origin.dropDatabase();
}

void TestBackup::dailyCopyKeepsSeven()
{
    test::TestCatalogue catalogue;
    fill(catalogue.connection());
    const QDate today(2026, 3, 15);
    const QString folder = backup::DailyBackup::folderOf(catalogue.path());
    QVERIFY(QDir().mkpath(folder));
    // Eight copies of earlier days, and a file of someone else's that must stay.
    for (int d = 1; d <= 8; ++d) {
        QFile old(backup::DailyBackup::fileFor(catalogue.path(), today.addDays(-d)));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    QFile other(QDir(folder).filePath(QStringLiteral("outra-coisa.fbk")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    backup::DailyBackup daily;
    QSignalSpy finished(&daily, &backup::DailyBackup::finished);
    QSignalSpy failed(&daily, &backup::DailyBackup::failed);
    QVERIFY(daily.start(catalogue.path(), today));
    QVERIFY(daily.running());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(failed.size(), 0);
    const QString copy = backup::DailyBackup::fileFor(catalogue.path(), today);
    QCOMPARE(finished.at(0).at(0).toString(), copy);

    QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(kept.size(), backup::DailyBackup::kKept + 1);
    QVERIFY(kept.contains(QStringLiteral("outra-coisa.fbk")));
    QVERIFY(kept.contains(QFileInfo(copy).fileName()));
    QVERIFY(!kept.contains(QFileInfo(backup::DailyBackup::fileFor(catalogue.path(), today.addDays(-7))).fileName()));
    QVERIFY(kept.contains(QFileInfo(backup::DailyBackup::fileFor(catalogue.path(), today.addDays(-6))).fileName()));

    // The copy restores to the same rows.
    const auto before = rowsOf(catalogue.connection());
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("r.fdb"));
    backup::restoreCatalogue(copy, restored);
    db::Connection again;
    again.setDatabase(restored);
    QVERIFY(rowsOf(again) == before);
    again.dropDatabase();

    // Once a day; never for a catalogue on a server or one that is missing.
    QVERIFY(!daily.start(catalogue.path(), today));
    QVERIFY(!daily.start(QStringLiteral("servidor:/var/lib/firebird/colecao.fdb"), today));
    QVERIFY(!daily.start(dir.filePath(QStringLiteral("nenhum.fdb")), today));
}

void TestBackup::dailyFailureShownOncePerDay()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("estragado.fdb"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'x'));
    f.close();

    backup::DailyBackup daily;
    QSignalSpy failed(&daily, &backup::DailyBackup::failed);
    const QDate today(2026, 3, 15);
    for (const QDate day : {today, today, today.addDays(1)}) {
        QVERIFY(daily.start(broken, day));
        QTRY_VERIFY_WITH_TIMEOUT(!daily.running(), 30000);
        QTest::qWait(50); // the report comes back through the event loop
    }
    QCOMPARE(failed.size(), 2); // the first day once, the next day once
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(QStringLiteral("copias")) &&
                 message.contains(QStringLiteral("talerium-catalogue backup")),
             qPrintable(message));
    QVERIFY(!QFile::exists(backup::DailyBackup::fileFor(broken, today)));
    QVERIFY(!QFile::exists(backup::DailyBackup::fileFor(broken, today) + QStringLiteral(".parcial")));
}

// The engine ran services in this process: end it as the command does.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestBackup test;
    return backup::finishProcess(QTest::qExec(&test, argc, argv));
}
#include "tst_backup.moc"
