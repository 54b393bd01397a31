// A shared catalogue whose server goes away under the program: the test starts a Firebird server of
// its own, kills it and starts it again while a row is being edited or browsed, and checks what the
// collector is told and what the catalogue holds afterwards.

#include "data/catalogue/catalogue.h"
#include "data/db/dataset.h"
#include "data/db/errors.h"
#include "ui/formkit/serverwait.h"
#include "tests/support/fakemessages.h"
#include "tests/support/ownserver.h"
#include "tests/support/rowlock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace tal;

namespace {
/// Long enough for a loaded machine's attach to a live server, short enough to keep the test quick.
constexpr int kBoxDelayMs = 1500;
} // namespace

class TestOutage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editKeptAcrossOutage_data();
    void editKeptAcrossOutage();
    void browseAcrossOutage();
    void unreachableServerNamed();
    void wrongPasswordNamesTheSettings();
    void rowHeldByAnotherUser();
    void catalogueShutDownOnServer();
    void pausedServerCancelled_data();
    void pausedServerCancelled();
    void pausedServerWaitedFor();
    void longQueryCancelled();
    void pausedServerAtAttach();

private:
    /// Runs `action` on a hung or slow server with "Cancelar" pressed in the wait box: it must end
    /// as cancelled, after one box, within `limitMs`.
    static void expectCancelled(test::FakeMessages &boxes, const std::function<void()> &action, qint64 limitMs);
    /// The description of the one coleccao row, as a connection of its own reads it now.
    QStringList descriptions();

    std::unique_ptr<test::OwnServer> server_;
    QString path_;
    int count_ = 0;
};

void TestOutage::initTestCase()
{
    server_ = std::make_unique<test::OwnServer>();
    if (!test::OwnServer::installed())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    server_->makeDefaultAccount();
}

void TestOutage::init()
{
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    path_ = server_->database(QStringLiteral("c%1.fdb").arg(++count_));
    catalogue::createWithSchema(path_);
    db::Connection c;
    c.setDatabase(path_);
    c.execute(QStringLiteral("insert into coleccao (id, descricao) values (0, ?)"), {QStringLiteral("Primeira")});
    c.execute(QStringLiteral("insert into coleccao (id, descricao) values (0, ?)"), {QStringLiteral("Segunda")});
}

void TestOutage::cleanup()
{
    server_->resume();
    QVERIFY2(server_->start(), qPrintable(server_->error()));
}

void TestOutage::expectCancelled(test::FakeMessages &boxes, const std::function<void()> &action, qint64 limitMs)
{
    const int before = boxes.waitBoxes;
    boxes.cancelWait = true;
    QElapsedTimer clock;
    clock.start();
    try {
        action();
        QFAIL("the call was not cancelled");
    } catch (const db::DbError &e) {
        QVERIFY2(e.isCancelled(), qPrintable(e.text()));
        QVERIFY2(describe(e).startsWith(QStringLiteral("A operação foi cancelada")), qPrintable(describe(e)));
    }
    boxes.cancelWait = false;
    QVERIFY2(clock.elapsed() < limitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.waitBoxes, before + 1);
}

QStringList TestOutage::descriptions()
{
    db::Connection c;
    c.setDatabase(path_);
    QStringList out;
    for (const db::Row &row : c.query(QStringLiteral("select descricao from coleccao order by id")).rows)
        out << row.value(0).toString();
    return out;
}

void TestOutage::editKeptAcrossOutage_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("backBeforeSave");
    // back before "Guardar": the first press saves; still down: the press is refused with the row
    // kept, and the press after the server is back saves
    QTest::newRow("edit, server back") << false << true;
    QTest::newRow("edit, server still down") << false << false;
    QTest::newRow("new row, server back") << true << true;
    QTest::newRow("new row, server still down") << true << false;
}

void TestOutage::editKeptAcrossOutage()
{
    QFETCH(bool, insert);
    QFETCH(bool, backBeforeSave);
    db::Connection program;
    program.setDatabase(path_);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    if (insert)
        ds.append();
    else
        ds.edit();
    ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Alterada à mão"));

    server_->kill();
    if (backBeforeSave) {
        QVERIFY2(server_->start(), qPrintable(server_->error()));
    } else {
        try {
            ds.post();
            QFAIL("saved with the server down");
        } catch (const db::DbError &e) {
            QVERIFY2(e.isUnreachable() || e.isLostConnection(), qPrintable(e.text()));
            const QString text = describe(e);
            QVERIFY2(text.contains(QStringLiteral("\"Guardar\"")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\"127.0.0.1\", porta %1").arg(server_->port())), qPrintable(text));
        }
        QCOMPARE(ds.state(), insert ? Dataset::State::Insert : Dataset::State::Edit);
        QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Alterada à mão"));
        QVERIFY(!program.isConnected());
        QVERIFY2(server_->start(), qPrintable(server_->error()));
    }
    ds.post(); // "Guardar" once the server is back
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Alterada à mão"));
    const QStringList expected =
        insert ? QStringList{QStringLiteral("Primeira"), QStringLiteral("Segunda"), QStringLiteral("Alterada à mão")}
               : QStringList{QStringLiteral("Alterada à mão"), QStringLiteral("Segunda")};
    QCOMPARE(descriptions(), expected);
}

void TestOutage::browseAcrossOutage()
{
    db::Connection program;
    program.setDatabase(path_);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Primeira"));

    server_->kill();
    QVERIFY_THROWS_EXCEPTION(db::DbError, ds.next());
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Primeira"));

    // killed and started again between two actions: the next one goes through on a new attachment
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    ds.next();
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Segunda"));
    server_->kill();
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    ds.prior();
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Primeira"));
    // a list read whole (a drop-down) is whole again
    QCOMPARE(program.query(QStringLiteral("select descricao from coleccao")).size(), 2);
}

void TestOutage::unreachableServerNamed()
{
    server_->kill();
    db::Connection program;
    program.setDatabase(path_);
    try {
        program.connect();
        QFAIL("attached to a server that is down");
    } catch (const db::DbError &e) {
        QVERIFY2(e.isUnreachable(), qPrintable(e.text()));
        QVERIFY(!e.isLostConnection());
        const QString text = describe(e);
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível contactar o servidor do catálogo (\"127.0.0.1\", "
                                                "porta %1)")
                                     .arg(server_->port())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Detalhe: ") + e.text()), qPrintable(text));
    }
}

void TestOutage::wrongPasswordNamesTheSettings()
{
    db::Credentials wrong = server_->credentials();
    wrong.password = QStringLiteral("errada-") + wrong.password;
    db::Connection program;
    program.setCredentials(wrong);
    program.setDatabase(path_);
    try {
        program.connect();
        QFAIL("the server let a wrong password in");
    } catch (const db::DbError &e) {
        QVERIFY(e.isLoginRefused());
        const QString text = describe(e);
        QVERIFY2(text.contains(QStringLiteral("ISC_USER")) && text.contains(QStringLiteral("ISC_PASSWORD")),
                 qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("O servidor do catálogo")), qPrintable(text));
        QVERIFY(!text.contains(wrong.password));
        QVERIFY(!text.contains(server_->credentials().password));
    }
}

void TestOutage::rowHeldByAnotherUser()
{
    db::Connection program;
    program.setDatabase(path_);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    ds.edit();
    ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Minha"));
    {
        test::RowLock lock(path_, QStringLiteral("update coleccao set descricao = ? where id = ?"),
                           {QStringLiteral("Dele"), ds.value(QStringLiteral("ID"))});
        QElapsedTimer clock;
        clock.start();
        try {
            ds.post();
            QFAIL("saved over a row another user holds");
        } catch (const db::DbError &e) {
            QVERIFY2(describe(e).startsWith(QStringLiteral("Este registo está a ser alterado por outro utilizador")),
                     qPrintable(describe(e)));
        }
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Minha"));
    }
    ds.post(); // the other user let go
    QCOMPARE(descriptions(), (QStringList{QStringLiteral("Minha"), QStringLiteral("Segunda")}));
}

void TestOutage::catalogueShutDownOnServer()
{
    // the administrator closes the catalogue (gfix -shut) under the program, then opens it again
    const auto gfix = [this](const QStringList &arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("gfix"), arguments + QStringList{path_}); // account from ISC_USER / ISC_PASSWORD
        return p.waitForFinished(60000) && p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
    };
    db::Connection program;
    program.setDatabase(path_);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    ds.edit();
    ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Depois da manutenção"));
    const QString shut =
        gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")});
    if (!shut.isEmpty())
        QSKIP(qPrintable(QStringLiteral("gfix could not close the catalogue: ") + shut));
    try {
        ds.post();
        QFAIL("saved into a closed catalogue");
    } catch (const db::DbError &e) {
        QVERIFY2(describe(e).startsWith(QStringLiteral("O catálogo está fechado no servidor")),
                 qPrintable(describe(e)));
    }
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(gfix({QStringLiteral("-online")}), QString());
    ds.post();
    QCOMPARE(descriptions(), (QStringList{QStringLiteral("Depois da manutenção"), QStringLiteral("Segunda")}));
}

void TestOutage::pausedServerCancelled_data()
{
    QTest::addColumn<bool>("insert");
    QTest::newRow("edit") << false;
    QTest::newRow("new row") << true;
}

void TestOutage::pausedServerCancelled()
{
    QFETCH(bool, insert);
    test::ScopedFakeMessages boxes;
    db::Connection program;
    program.setDatabase(path_);
    installServerWait(program, nullptr, kBoxDelayMs);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    QCOMPARE(boxes->waitBoxes, 0); // a server that answers shows no box
    if (insert)
        ds.append();
    else
        ds.edit();
    ds.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Escrita à espera"));

    // a hung server: "Guardar" shows the wait box, whose "Cancelar" ends the wait
    server_->pause();
    const auto awake = qScopeGuard([this] { server_->resume(); }); // before the program detaches
    expectCancelled(
        *boxes, [&] { ds.post(); }, kBoxDelayMs + kCancelGraceMs + 3000);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ds.state(), insert ? Dataset::State::Insert : Dataset::State::Edit);
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Escrita à espera"));

    // the server wakes up: "Guardar" again saves, with no box
    server_->resume();
    ds.post();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(boxes->waitBoxes, 1);
    QVERIFY(descriptions().contains(QStringLiteral("Escrita à espera")));
    QCOMPARE(descriptions().size(), insert ? 3 : 2);
}

void TestOutage::pausedServerWaitedFor()
{
    test::ScopedFakeMessages boxes;
    db::Connection program;
    program.setDatabase(path_);
    installServerWait(program, nullptr, kBoxDelayMs);
    Dataset ds(program, QStringLiteral("coleccao"), QStringLiteral("ID"));
    ds.openTable();
    // the server comes back by itself while the box is up: the move completes; the window's own
    // thread, used meanwhile, may not run a call beside the one waiting
    QString refused;
    boxes->onWait = [&] {
        try {
            program.scalar(QStringLiteral("select count(*) from coleccao"));
        } catch (const db::DbError &e) {
            refused = e.text();
        }
        QTimer::singleShot(1000, [this] { server_->resume(); });
    };
    server_->pause();
    const auto awake = qScopeGuard([this] { server_->resume(); });
    ds.next();
    QCOMPARE(boxes->waitBoxes, 1);
    QCOMPARE(ds.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Segunda"));
    QVERIFY2(refused.startsWith(QStringLiteral("O servidor ainda não respondeu")), qPrintable(refused));
}

void TestOutage::longQueryCancelled()
{
    // a server that works but takes long: "Cancelar" stops the statement and the connection stays
    test::ScopedFakeMessages boxes;
    db::Connection program;
    program.setDatabase(path_);
    installServerWait(program, nullptr, kBoxDelayMs);
    program.connect();
    expectCancelled(
        *boxes,
        [&] { program.scalar(QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c")); },
        kBoxDelayMs + kCancelGraceMs + 3000);
    QVERIFY(program.isConnected());
    QCOMPARE(program.scalar(QStringLiteral("select count(*) from coleccao")).toInt(), 2);
}

void TestOutage::pausedServerAtAttach()
{
    // a hung server at the first call: there is no attachment to cancel yet, so "Cancelar" ends
    // the wait when the attempt gives up (the connect timeout), reported as cancelled
    test::ScopedFakeMessages boxes;
    db::Connection program;
    program.setDatabase(path_);
    installServerWait(program, nullptr, kBoxDelayMs);
    server_->pause();
    const auto awake = qScopeGuard([this] { server_->resume(); });
    expectCancelled(
        *boxes, [&] { program.connect(); }, 25000);
}

QTEST_GUILESS_MAIN(TestOutage)
#include "tst_outage.moc"
