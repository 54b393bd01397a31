// The main window when the catalogue's server is down at start and comes back: the test starts a
// Firebird server of its own and stops it under the program.
#include "app/Uprincipal.h"
#include "data/catalogue.h"
#include "data/passwordhash.h"
#include "tests/support/fakemessages.h"
#include "tests/support/ownserver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace tal;

class TestServerDown : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginWithServerDownAtStart_data();
    void loginWithServerDownAtStart();

private:
    std::unique_ptr<test::OwnServer> server_;
};

void TestServerDown::initTestCase()
{
    server_ = std::make_unique<test::OwnServer>();
    if (!server_->isRunning())
        QSKIP(qPrintable(QStringLiteral("no Firebird server of the test's own: ") + server_->error()));
    server_->makeDefaultAccount();
}

void TestServerDown::loginWithServerDownAtStart_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("entered");
    QTest::newRow("right password") << QStringLiteral("segredo") << true;
    QTest::newRow("wrong password") << QStringLiteral("outra") << false;
}

void TestServerDown::loginWithServerDownAtStart()
{
    QFETCH(QString, password);
    QFETCH(bool, entered);
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    const QString path = server_->database(QStringLiteral("login-%1.fdb").arg(QTest::currentDataTag()[0] == 'r'));
    catalogue::createWithSchema(path);
    {
        db::Connection c;
        c.setDatabase(path);
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                 "editar_dados, eliminar_dados) values (0, ?, ?, 1, 1, 1)"),
                  {QStringLiteral("Ana"), hashPassword(QStringLiteral("segredo"), 10)});
    }
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    setApplicationFolder(work.path());
    QFile ini(work.filePath(QStringLiteral("ini.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("CAMINHO_BD\r\n" + path.toLocal8Bit() + "\r\n");
    ini.close();

    server_->kill();
    test::ScopedFakeMessages boxes;
    TFprincipal window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *list = window.findChild<QComboBox *>(QStringLiteral("cxutilizador"));
    auto *label = window.findChild<QLabel *>(QStringLiteral("Label_servidor"));
    QVERIFY(list && label);
    QCOMPARE(list->count(), 0);
    // the start says once, in Portuguese, which server could not be reached; the panel keeps saying it
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY2(boxes->texts().first().startsWith(
                 QStringLiteral("Não foi possível contactar o servidor do catálogo (\"127.0.0.1\", porta %1)")
                     .arg(server_->port())),
             qPrintable(boxes->texts().first()));
    QVERIFY(label->isVisible());
    QVERIFY(label->text().startsWith(QStringLiteral("Servidor inacessível")));

    // "Ok" with the server still down: told again, nothing else happens
    auto *pass = window.findChild<QLineEdit *>(QStringLiteral("cxpassword"));
    pass->setFocus();
    QTest::keyClicks(pass, password);
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(!window.loggedIn());
    QCOMPARE(boxes->requests.size(), 2);
    QVERIFY(boxes->texts().last().startsWith(QStringLiteral("Não foi possível contactar o servidor")));

    // the server is back: one "Ok" fills the list and logs in (or says why not)
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    boxes->clear();
    QTest::keyClick(pass, Qt::Key_Return);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), QStringLiteral("Ana"));
    QCOMPARE(window.loggedIn(), entered);
    QVERIFY(!label->isVisible());
    if (entered)
        QVERIFY(boxes->requests.isEmpty());
    else
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Password errada!!")});

    boxes->defaultAnswer = QMessageBox::Yes; // the exit question
    window.close();
    QDir::setCurrent(previous);
    setApplicationFolder(QString());
}

QTEST_MAIN(TestServerDown)
#include "tst_serverdown.moc"
