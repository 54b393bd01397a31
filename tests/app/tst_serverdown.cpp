// The main window when the catalogue's server is down at start and comes back: the test starts a
// Firebird server of its own and stops it under the program.
#include "app/Uprincipal.h"
#include "data/catalogue/catalogue.h"
#include "ui/formkit/guard.h"
#include "ui/formkit/serverwait.h"
#include "data/auth/passwordhash.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/ownserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace tal;

namespace {

/// The program's working folder, with an ini.ini naming `database`, while the object lives.
struct ProgramFolder {
    // The temporary folder becomes the current directory, the application folder and the home of
    // ini.ini while the object lives; as a member it is removed only after the destructor body has
    // put the previous directory back.
    QTemporaryDir work;
    // Member initializers run before the constructor body, so this holds the directory that was
    // current before setCurrent below; the destructor returns to it.
    QString previous = QDir::currentPath();
    explicit ProgramFolder(const QString &database)
    {
        QDir::setCurrent(work.path());
        setApplicationFolder(work.path());
        QFile ini(work.filePath(QStringLiteral("ini.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write ini.ini");
        // ini.ini holds the key line CAMINHO_BD and the database path on the next, each ended by
        // CR LF, the path in the local 8-bit encoding; the file is closed when `ini` leaves scope
        // at the end of the constructor.
        ini.write("CAMINHO_BD\r\n" + database.toLocal8Bit() + "\r\n");
    }
    ~ProgramFolder()
    {
        QDir::setCurrent(previous);
        // The application folder is cleared as well, so a later test does not start in a removed
        // folder.
        setApplicationFolder(QString());
    }
};

} // namespace

class TestServerDown : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginWithServerDownAtStart_data();
    void loginWithServerDownAtStart();
    void waitBoxOverTheWindow();
    void wrongAccountAtStart();

private:
    // One server serves every test function; each test starts it again, because the tests kill,
    // pause or re-account it.
    std::unique_ptr<test::OwnServer> server_;
};

void TestServerDown::initTestCase()
{
    // The server object is made before the installed check; a QSKIP in initTestCase skips the
    // whole test case.
    server_ = std::make_unique<test::OwnServer>();
    if (!test::OwnServer::installed())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
    // Also called by the scope guard in wrongAccountAtStart, after that test has set ISC_PASSWORD
    // to a wrong value.
    server_->makeDefaultAccount();
}

void TestServerDown::loginWithServerDownAtStart_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("entered");
    // Only "segredo" matches the hash stored for Ana below, so the first row logs in and the
    // second ends with "Password errada!!".
    QTest::newRow("right password") << QStringLiteral("segredo") << true;
    QTest::newRow("wrong password") << QStringLiteral("outra") << false;
}

void TestServerDown::loginWithServerDownAtStart()
{
    QFETCH(QString, password);
    QFETCH(bool, entered);
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    // Each data row gets a database file of its own, its name built from whether the row's tag
    // starts with 'r'.
    const QString path = server_->database(QStringLiteral("login-%1.fdb").arg(QTest::currentDataTag()[0] == 'r'));
    catalogue::createWithSchema(path);
    {
        // The test's own connection writes Ana while the server is up; its scope ends before the
        // kill, so it holds nothing open then.
        db::Connection c;
        c.setDatabase(path);
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                 "editar_dados, eliminar_dados) values (0, ?, ?, 1, 1, 1)"),
                  {QStringLiteral("Ana"), hashPassword(QStringLiteral("segredo"), 10)});
    }
    // The ini is written only once the catalogue exists, so the program finds a configured
    // catalogue whose server is then gone.
    const ProgramFolder folder(path);

    // Killed just before the window is built, so the window's start is the first to reach for the
    // missing server.
    server_->kill();
    // Made before the window so that the box raised during start-up is recorded in `requests` too.
    test::ScopedFakeMessages boxes;
    TFprincipal window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *list = test::find<QComboBox>(&window, "cxutilizador");
    auto *label = test::find<QLabel>(&window, "Label_servidor");
    QVERIFY(list && label);
    // With the server unreachable the login list has no users to show.
    QCOMPARE(list->count(), 0);
    // the start says once, in Portuguese, which server could not be reached; the panel keeps saying it
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY2(boxes->texts().first().startsWith(
                 QStringLiteral("Não foi possível contactar o servidor do catálogo (\"127.0.0.1\", porta %1)")
                     .arg(server_->port())),
             qPrintable(boxes->texts().first()));
    // The box is shown once; the label is what keeps telling the user afterwards.
    QVERIFY(label->isVisible());
    QVERIFY(label->text().startsWith(QStringLiteral("Servidor inacessível")));

    // "Ok" with the server still down: told again, nothing else happens
    auto *pass = test::find<QLineEdit>(&window, "cxpassword");
    pass->setFocus();
    QTest::keyClicks(pass, password);
    // Return in the password editor stands for "Ok"; with the server still down it must not log
    // in.
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(!window.loggedIn());
    // One more recorded box for the failed attempt, so the count goes from 1 to 2.
    QCOMPARE(boxes->requests.size(), 2);
    QVERIFY(boxes->texts().last().startsWith(QStringLiteral("Não foi possível contactar o servidor")));

    // the server is back: one "Ok" fills the list and logs in (or says why not)
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    // Cleared so that the checks below see only what the next "Ok" raises.
    boxes->clear();
    QTest::keyClick(pass, Qt::Key_Return);
    // The same "Ok" both reads the user list again, now holding Ana alone, and tries the login
    // with the typed password.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), QStringLiteral("Ana"));
    QCOMPARE(window.loggedIn(), entered);
    // The "server unreachable" label is hidden once the server answers.
    QVERIFY(!label->isVisible());
    if (entered)
        QVERIFY(boxes->requests.isEmpty());
    else
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Password errada!!")});

    // The fake answers Yes to what closing asks, so close() goes through before the window is
    // destroyed at the end of the scope.
    boxes->defaultAnswer = QMessageBox::Yes; // the exit question
    window.close();
}

void TestServerDown::waitBoxOverTheWindow()
{
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    const QString path = server_->database(QStringLiteral("espera.fdb"));
    catalogue::createWithSchema(path);
    const ProgramFolder folder(path);

    test::ScopedFakeMessages boxes;
    // The program's real wait box is let through, so it can be clicked; `waitBoxes` still counts
    // how many were shown.
    boxes->realWaitBox = true;
    TFprincipal window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With the server up the start raises no box at all.
    QVERIFY(boxes->requests.isEmpty());

    // The server hangs: after a moment the program's own wait box shows over the window, and
    // its "Cancelar" ends the wait.
    server_->pause();
    // A qScopeGuard also runs when a failed check returns early, so the server is never left
    // paused under a window being destroyed.
    const auto awake = qScopeGuard([this] { server_->resume(); }); // before the window detaches
    QString shown;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(50);
    // The timer fires inside the modal box's own event loop; the lambda acts only on the dialog
    // named Aguardar_servidor and, through `clicked`, only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("Aguardar_servidor") || clicked)
            return;
        // The label is read before the click, because "Cancelar" ends the dialog.
        shown = test::find<QLabel>(box, "Label_aguardar")->text();
        QTest::mouseClick(test::find<QPushButton>(box, "Cancelar"), Qt::LeftButton);
        clicked = true;
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    // The call blocks on the paused server until "Cancelar" is clicked; guard's false result marks
    // the cancelled query.
    QVERIFY(!guard(&window, [&] { window.rerunQutilizador(); }));
    poll.stop();
    // The server is still paused here, so ending within 10 s shows that the cancel, and not the
    // server, ended the wait.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes->waitBoxes, 1);
    QCOMPARE(shown, QStringLiteral("A aguardar o servidor…"));
    // Only one box follows: the notice that the operation was cancelled.
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY2(boxes->texts().first().startsWith(QStringLiteral("A operação foi cancelada")),
             qPrintable(boxes->texts().first()));

    // awake again: the window works on, with no box
    server_->resume();
    // Once the server is resumed the same query succeeds, and `waitBoxes` stays at 1: no new wait
    // box.
    QVERIFY(guard(&window, [&] { window.rerunQutilizador(); }));
    QCOMPARE(boxes->waitBoxes, 1);

    boxes->defaultAnswer = QMessageBox::Yes;
    window.close();
}

void TestServerDown::wrongAccountAtStart()
{
    QVERIFY2(server_->start(), qPrintable(server_->error()));
    const QString path = server_->database(QStringLiteral("conta.fdb"));
    catalogue::createWithSchema(path);
    const ProgramFolder folder(path);
    // Prefixing the real password makes a value that surely differs from it; the checks below make
    // sure neither the box nor the label echoes it.
    const QByteArray wrong = "errada-" + server_->credentials().password.toUtf8();
    // ISC_PASSWORD is the Firebird client's environment variable for the password, so the window's
    // connection offers the wrong one.
    qputenv("ISC_PASSWORD", wrong);
    // The account is put back when the function ends, on success or on a failed check alike.
    const auto restore = qScopeGuard([this] { server_->makeDefaultAccount(); });
    test::ScopedFakeMessages boxes;
    TFprincipal window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(boxes->requests.size(), 1);
    const QString text = boxes->texts().first();
    QVERIFY2(
        text.startsWith(
            QStringLiteral("O servidor do catálogo (\"127.0.0.1\", porta %1) recusou a conta").arg(server_->port())),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ISC_USER")) && text.contains(QStringLiteral("ISC_PASSWORD")));
    // The message names the variables to set but never shows the wrong value.
    QVERIFY(!text.contains(QString::fromUtf8(wrong)));
    auto *label = test::find<QLabel>(&window, "Label_servidor");
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("O servidor recusou ISC_USER / ISC_PASSWORD"));
    // The label, too, keeps the wrong password out of its text.
    QVERIFY(!label->text().contains(QString::fromUtf8(wrong)));
    boxes->defaultAnswer = QMessageBox::Yes;
    window.close();
}

QTEST_MAIN(TestServerDown)
#include "tst_serverdown.moc"
