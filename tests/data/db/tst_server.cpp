// A catalogue on a real Firebird server, reached as host/port:path with the account from ISC_USER /
// ISC_PASSWORD: a server of the test's own (OwnServer).

#include "data/catalogue/catalogue.h"
#include "data/catalogue/seed.h"
#include "tests/support/ownserver.h"

#include <QFileInfo>
#include <QtTest>

#include <ibase.h>

using namespace tal;

class TestServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueThroughServer();
    void missingFileIsNotFound();
    void wrongPasswordIsRefused();

private:
    /// host/port:path of a file in the server's folder.
    QString remote(const QString &name) const { return server_->database(name); }

    std::unique_ptr<test::OwnServer> server_;
};

void TestServer::initTestCase()
{
    server_ = std::make_unique<test::OwnServer>();
    if (!test::OwnServer::installed())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    server_->makeDefaultAccount();
}

void TestServer::catalogueThroughServer()
{
    const QString path = remote(QStringLiteral("servidor.fdb"));
    catalogue::createWithSchema(path);
    QVERIFY2(QFileInfo::exists(server_->file(QStringLiteral("servidor.fdb"))), "the server wrote no file");

    db::Connection c;
    c.setDatabase(path);
    c.execute(QStringLiteral("insert into coleccao (id, descricao) values (0, ?)"), {QStringLiteral("Colecção")});
    QCOMPARE(c.scalar(QStringLiteral("select descricao from coleccao where id = ?"), {1}).toString(),
             QStringLiteral("Colecção"));
    // a second user of the same catalogue, as another copy of the program would be
    {
        db::Connection other;
        other.setDatabase(path);
        QCOMPARE(other
                     .scalar(QStringLiteral("select count(*) from coleccao where descricao = ?"),
                             {QStringLiteral("Colecção")})
                     .toInt(),
                 1);
    }
    // the starting lists go in through the server as well
    catalogue::seed(c);
    QVERIFY(c.scalar(QStringLiteral("select count(*) from pais")).toInt() > 240);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from coleccao where descricao = ?"), {QStringLiteral("Colecção")})
                 .toInt(),
             1);
    c.dropDatabase();
    QVERIFY(!QFileInfo::exists(server_->file(QStringLiteral("servidor.fdb"))));
}

void TestServer::missingFileIsNotFound()
{
    db::Connection c;
    c.setDatabase(remote(QStringLiteral("nao-existe.fdb")));
    int seen = 0;
    c.onError = [&](const db::DbError &e) { seen = e.code(); };
    try {
        c.connect();
        QFAIL("attached to a file that does not exist");
    } catch (const db::DbError &e) {
        QCOMPARE(e.code(), db::kIscIoError);
    }
    QCOMPARE(seen, db::kIscIoError);
    QVERIFY(!c.isConnected());
}

void TestServer::wrongPasswordIsRefused()
{
    const QString path = remote(QStringLiteral("senha.fdb"));
    catalogue::createWithSchema(path);
    db::Credentials wrong = db::Credentials::fromEnvironment();
    wrong.password += QStringLiteral("x");
    db::Connection c;
    c.setCredentials(wrong);
    c.setDatabase(path);
    try {
        c.connect();
        QFAIL("the server let a wrong password in");
    } catch (const db::DbError &e) {
        QCOMPARE(e.code(), int(isc_login));
        // the text the user may see does not carry the password
        QVERIFY(!e.text().contains(wrong.password));
    }
    QVERIFY(!c.isConnected());
    QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection::createDatabase(remote(QStringLiteral("outra.fdb")), wrong));

    db::Connection right;
    right.setDatabase(path);
    right.dropDatabase();
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
