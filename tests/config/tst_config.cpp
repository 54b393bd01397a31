// The configuration form driven through its widgets against real catalogues: the users page with
// its password steps and rights, the lookup-table page with its duplicate check, and what the
// forms that open it see afterwards.
#include "app/Uprincipal.h"
#include "config/Uconfig.h"
#include "config/tablespage.h"
#include "config/userspage.h"
#include "data/auth/passwordhash.h"
#include "data/auth/session.h"
#include "records/Umoeda.h"
#include "tests/support/fakemessages.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace tal;
using test::typeText;

namespace {

int addUser(db::Connection &c, const QString &name, const QVariant &password, int rights)
{
    const QVariant flag = rights == 1 ? QVariant(1) : QVariant(0);
    return c
        .execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                "editar_dados, eliminar_dados) values (0, ?, ?, ?, ?, ?) returning cod_utilizador"),
                 {name, password, flag, flag, flag})
        .returning.value(0)
        .toInt();
}

/// "plain:x" is an older catalogue's plain text, "hash:x" a hash of x, anything else as it is.
QVariant storedForm(const QString &stored)
{
    if (stored.startsWith(QLatin1String("plain:")))
        return stored.mid(6);
    if (stored.startsWith(QLatin1String("hash:")))
        return hashPassword(stored.mid(5), 10);
    return stored.isEmpty() ? QVariant() : QVariant(stored);
}

const QHash<QString, QString> kUserBar{
    {QStringLiteral("|<"), QStringLiteral("cxButton2")},
    {QStringLiteral("<"), QStringLiteral("cxButton3")},
    {QStringLiteral(">"), QStringLiteral("cxButton4")},
    {QStringLiteral(">|"), QStringLiteral("cxButton5")},
    {QStringLiteral("Novo"), QStringLiteral("cxButton6")},
    {QStringLiteral("Editar"), QStringLiteral("cxButton14")},
    {QStringLiteral("Guardar"), QStringLiteral("cxButton7")},
    {QStringLiteral("Cancelar"), QStringLiteral("cxButton9")},
    {QStringLiteral("Eliminar"), QStringLiteral("cxButton8")},
    {QStringLiteral("pass"), QStringLiteral("cxButton_pass")},
};

const QStringList kLookupTables{
    QStringLiteral("CODIGO_PESSOAL"),
    QStringLiteral("COLECCAO"),
    QStringLiteral("COMPLEMENTO"),
    QStringLiteral("COR"),
    QStringLiteral("EPOCA"),
    QStringLiteral("ESTADO"),
    QStringLiteral("FORMATO"),
    QStringLiteral("LOCALIZACAO"),
    QStringLiteral("LOCAL_AQUISICAO"),
    QStringLiteral("MATERIAL"),
    QStringLiteral("MOEDA_CUNHAGEM"),
    QStringLiteral("MOEDA_UTILIZADA"),
    QStringLiteral("PAIS"),
    QStringLiteral("SITUACAO"),
    QStringLiteral("VALOR_CUNHAGEM"),
};

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnTheUsersPage();
    void passwordSteps_data();
    void passwordSteps();
    void newUserWithPassword();
    void typedTextStaysAfterRowChange();
    void rights_data();
    void rights();
    void deletingTheOnlyUserEmptiesTheTable();

    void tableListAndLoading();
    void newRows_data();
    void newRows();
    void editToADuplicateIsWritten();
    void quotedTableName();
    void twoCollectorsAddTheSameDescription_data();
    void twoCollectorsAddTheSameDescription();
    void refusedDeleteKeepsTheRow();

    void itemFormSeesNewEntryAfterClosing();
    void loginListShowsSavedUser();

private:
    void open();
    template <typename T> T *find(const QString &name) const
    {
        auto *w = live_->findChild<T *>(name);
        if (!w)
            qFatal("no control named %s", qPrintable(name));
        return w;
    }
    void click(const QString &name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    /// Replaces the text of a line editor by typing, as a person would.
    void retype(const QString &editor, const QString &text);
    /// Runs a script of steps on the users page: bar captions, "pass", "EDITOR=text", "tick:BOX".
    void run(const QStringList &steps);
    QString password(int user) const
    {
        return cat_->connection()
            .scalar(QStringLiteral("select password_utilizador from utilizador where cod_utilizador = ?"), {user})
            .toString();
    }
    UsersPage &users() const { return live_->usersPage(); }
    TablesPage &tables() const { return live_->tablesPage(); }
    /// Shows the tables page and loads `table` by choosing it in the picker.
    void load(const QString &table);
    /// Types `text` into a cell of the grid and commits it with Enter.
    void typeCell(int row, const QString &column, const QString &text);
    int rows(const QString &table) const
    {
        return cat_->connection().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    int addLookup(const QString &table, const QString &text) const { return cat_->addLookup(table, text); }

    std::unique_ptr<test::TestCatalogue> cat_;
    std::unique_ptr<db::Connection> app_;
    std::unique_ptr<test::ScopedFakeMessages> boxes_;
    std::unique_ptr<TFconfig> form_;
    QPointer<TFconfig> live_; // the form the test drives (form_, or one another form opened)
};

void TestConfig::init()
{
    cat_ = std::make_unique<test::TestCatalogue>();
    app_ = cat_->connect();
    boxes_ = std::make_unique<test::ScopedFakeMessages>();
    session() = Session{};
}

void TestConfig::cleanup()
{
    form_.reset();
    boxes_.reset();
    app_.reset();
    cat_.reset();
    session() = Session{};
}

void TestConfig::open()
{
    form_ = std::make_unique<TFconfig>(*app_);
    live_ = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestConfig::retype(const QString &editor, const QString &text)
{
    auto *e = find<QLineEdit>(editor);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    typeText(e, text);
}

void TestConfig::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        if (kUserBar.contains(step))
            click(kUserBar.value(step));
        else if (step.startsWith(QLatin1String("tick:")))
            QTest::mouseClick(find<QCheckBox>(step.mid(5)), Qt::LeftButton, {}, QPoint(6, 10));
        else if (const qsizetype eq = step.indexOf(QLatin1Char('=')); eq > 0)
            retype(step.left(eq), step.mid(eq + 1));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// --- users ------------------------------------------------------------------------------------

void TestConfig::opensOnTheUsersPage()
{
    const int rita = addUser(cat_->connection(), QStringLiteral("Rita"), hashPassword(QStringLiteral("x"), 10), 1);
    addUser(cat_->connection(), QStringLiteral("Zé"), QVariant(), 0);
    open();
    QCOMPARE(form_->size(), QSize(677, 327));
    auto *pages = find<QStackedWidget>(QStringLiteral("cxPageControl1"));
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet1")));
    QCOMPARE(users().Qutilizador().value(QStringLiteral("COD_UTILIZADOR")).toInt(), rita);
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QStringLiteral("Rita"));
    QVERIFY(find<QCheckBox>(QStringLiteral("cxDBCheckBox2"))->isChecked());
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Alterar Password"));
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxcriar_password"))->isVisible());
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible());

    // The password button does nothing while browsing; in edit state it opens the box of the mode
    // 76 pixels from the page's left edge.
    click(QStringLiteral("cxButton_pass"));
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible());
    run({QStringLiteral("Editar"), QStringLiteral("pass")});
    auto *change = find<QGroupBox>(QStringLiteral("cxaltera_password"));
    QVERIFY(change->isVisible());
    QCOMPARE(change->mapTo(find<QWidget>(QStringLiteral("cxTabSheet1")), QPoint(0, 0)).x(), 76);
    retype(QStringLiteral("cxold_pass"), QStringLiteral("segredo"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxold_pass"))->displayText(), QStringLiteral("*******"));
    test::screenshot(form_.get(), QStringLiteral("config_users"));
    run({QStringLiteral("Cancelar"), QStringLiteral(">")});
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Criar Password"));
    QVERIFY(!change->isVisible());

    // The side bar is the only way between the pages.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet3")));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_ut")), Qt::LeftButton);
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet1")));
    QVERIFY((*boxes_)->requests.isEmpty());
}

void TestConfig::passwordSteps_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("opens");   // what the login accepts afterwards
    QTest::addColumn<QString>("refused"); // what it refuses
    QTest::addColumn<QString>("focus");   // the control with the focus after a refusal

    const QString created = QStringLiteral("Password criada com sucesso!!");
    const QString changed = QStringLiteral("Password alterada com sucesso!!");
    const QString wrong = QStringLiteral("Password errada!!");
    auto s = [](const char *steps) { return QString::fromUtf8(steps).split(QLatin1Char(' ')); };
    const QString longOne(80, QLatin1Char('k'));

    QTest::newRow("create") << "" << s("Editar pass cxpass=segredo cxpass1=segredo Guardar") << QStringList{created}
                            << "segredo"
                            << ""
                            << "";
    QTest::newRow("create, accents") << "" << s("Editar pass cxpass=Colecção€ cxpass1=Colecção€ Guardar")
                                     << QStringList{created} << "Colecção€"
                                     << "Coleccao€"
                                     << "";
    QTest::newRow("create, longer than the column")
        << ""
        << (s("Editar pass") << QStringLiteral("cxpass=") + longOne << QStringLiteral("cxpass1=") + longOne
                             << QStringLiteral("Guardar"))
        << QStringList{created} << longOne << longOne.left(79) << "";
    QTest::newRow("create empty") << "" << s("Editar pass Guardar") << QStringList{created} << ""
                                  << "x"
                                  << "";
    QTest::newRow("create, confirmation differs")
        << "" << s("Editar pass cxpass=segredo cxpass1=Segredo Guardar")
        << QStringList{QStringLiteral("Password diferente da Confirmação da Password!!")} << ""
        << "segredo"
        << "cxpass";
    QTest::newRow("change a hash") << "hash:velha"
                                   << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{changed} << "nova"
                                   << "velha"
                                   << "";
    QTest::newRow("change a plain text") << "plain:velha"
                                         << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Guardar")
                                         << QStringList{changed} << "nova"
                                         << "velha"
                                         << "";
    QTest::newRow("change to empty") << "hash:velha" << s("Editar pass cxold_pass=velha Guardar")
                                     << QStringList{changed} << ""
                                     << "velha"
                                     << "";
    QTest::newRow("current wrong") << "hash:velha"
                                   << s("Editar pass cxold_pass=errada cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{wrong} << "velha"
                                   << "nova"
                                   << "cxold_pass";
    QTest::newRow("current in other letter case")
        << "hash:velha" << s("Editar pass cxold_pass=VELHA cxnewpass=nova cxnewpass1=nova Guardar")
        << QStringList{wrong} << "velha"
        << "nova"
        << "cxold_pass";
    QTest::newRow("current empty") << "hash:velha" << s("Editar pass cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{wrong} << "velha"
                                   << "nova"
                                   << "cxold_pass";
    QTest::newRow("plain text, current with a blank more")
        << "plain:velha"
        << s("Editar pass cxold_pass=velha  cxnewpass=nova cxnewpass1=nova Guardar")
               .replaceInStrings(QStringLiteral("cxold_pass=velha"), QStringLiteral("cxold_pass=velha "))
        << QStringList{wrong} << "velha"
        << "nova"
        << "cxold_pass";
    QTest::newRow("new and confirmation differ")
        << "hash:velha" << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=Nova Guardar")
        << QStringList{QStringLiteral("Nova Password diferente da Confirmação da Password!!")} << "velha"
        << "nova"
        << "cxnewpass";
    QTest::newRow("empty name with an open box") << "" << s("Editar cxDBTextEdit1= pass cxpass=x cxpass1=x Guardar")
                                                 << QStringList{QStringLiteral("Nome é um campo obrigatório!!")} << ""
                                                 << "x"
                                                 << "cxDBTextEdit1";
    QTest::newRow("arrow button does not run the step")
        << "" << s("Editar pass cxpass=x cxpass1=x >") << QStringList{} << ""
        << "x"
        << "";
    QTest::newRow("Cancelar keeps the box open")
        << "hash:velha" << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Cancelar Editar Guardar")
        << QStringList{changed} << "nova"
        << "velha"
        << "";
}

void TestConfig::passwordSteps()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, opens);
    QFETCH(QString, refused);
    QFETCH(QString, focus);
    steps.removeAll(QString());
    const int rita = addUser(cat_->connection(), QStringLiteral("Rita"), storedForm(stored), 0);
    addUser(cat_->connection(), QStringLiteral("Admin"), QVariant(), 1);
    const QString before = password(rita);
    open();
    run(steps);

    QCOMPARE((*boxes_)->texts(), messages);
    const QString now = password(rita);
    QVERIFY2(verifyPassword(opens, now), qPrintable(now));
    QVERIFY(!verifyPassword(refused, now));
    if (now != before) { // written: a hash, or nothing at all; never anything typed
        QVERIFY2(now.isEmpty() || isPasswordHash(now), qPrintable(now));
        QCOMPARE(users().Qutilizador().state(), Dataset::State::Browse);
        QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(),
                 now.isEmpty() ? QStringLiteral("Criar Password") : QStringLiteral("Alterar Password"));
    }
    if (!focus.isEmpty()) { // refused: still editing, the box still open, the focus where to correct
        QCOMPARE(users().Qutilizador().state(), Dataset::State::Edit);
        QCOMPARE(now, before);
        QCOMPARE(QApplication::focusWidget(), find<QWidget>(focus));
        QCOMPARE(find<QGroupBox>(QStringLiteral("cxcriar_password"))->isVisible() ||
                     find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible(),
                 true);
    } else {
        QVERIFY(!find<QGroupBox>(QStringLiteral("cxcriar_password"))->isVisible());
        QVERIFY(!find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible());
    }
    for (const MessageRequest &r : (*boxes_)->requests)
        QCOMPARE(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestConfig::newUserWithPassword()
{
    addUser(cat_->connection(), QStringLiteral("Admin"), QVariant(), 1);
    QStringList loginList;
    open();
    form_->userListChanged = [&] { loginList << QStringLiteral("re-read"); };
    run({QStringLiteral("Novo"), QStringLiteral("cxDBTextEdit1=Zé Conceição"), QStringLiteral("pass"),
         QStringLiteral("cxpass=segredo"), QStringLiteral("cxpass1=segredo")});
    test::screenshot(form_.get(), QStringLiteral("config_users_create"));
    run({QStringLiteral("Guardar")});
    QCOMPARE((*boxes_)->texts(), QStringList{QStringLiteral("Password criada com sucesso!!")});
    QCOMPARE((*boxes_)->requests.front().kind, MessageRequest::Kind::Question);
    const int key = cat_->connection().scalar(QStringLiteral("select max(cod_utilizador) from utilizador")).toInt();
    QCOMPARE(rows(QStringLiteral("utilizador")), 2);
    QVERIFY(verifyPassword(QStringLiteral("segredo"), password(key)));
    QCOMPARE(users().Qutilizador().value(QStringLiteral("COD_UTILIZADOR")).toInt(), key);
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QStringLiteral("Zé Conceição"));
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Alterar Password"));
    QCOMPARE(loginList, QStringList{QStringLiteral("re-read")});
}

void TestConfig::typedTextStaysAfterRowChange()
{
    const int rita = addUser(cat_->connection(), QStringLiteral("Rita"), QVariant(), 1);
    addUser(cat_->connection(), QStringLiteral("Zé"), QVariant(), 1);
    open();
    run({QStringLiteral("Editar"), QStringLiteral("pass"), QStringLiteral("cxpass=segredo"),
         QStringLiteral("cxpass1=segredo"), QStringLiteral("Guardar"), QStringLiteral(">"), QStringLiteral("Editar"),
         QStringLiteral("pass")});
    QVERIFY(verifyPassword(QStringLiteral("segredo"), password(rita)));
    auto *cxpass = find<QLineEdit>(QStringLiteral("cxpass"));
    QVERIFY(cxpass->isVisible());
    QCOMPARE(cxpass->text(), QStringLiteral("segredo"));
    QCOMPARE(cxpass->displayText(), QStringLiteral("*******"));
}

void TestConfig::rights_data()
{
    QTest::addColumn<int>("rights"); // the logged-in user's flags: insert, edit, remove as bits 4, 2, 1
    QTest::addColumn<bool>("adminKeepsAll");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("usersLeft");
    QTest::addColumn<bool>("written");
    auto s = [](const char *steps) { return QString::fromUtf8(steps).split(QLatin1Char(' ')); };
    const QString question = QStringLiteral("Deseja eliminar este registo?");
    const QString lockout =
        QStringLiteral("Pelo menos um utilizador tem de ter as três permissões (inserir, editar e eliminar dados)!!");

    QTest::newRow("no right to edit") << 0b101 << true << s("Editar")
                                      << QStringList{QStringLiteral("Não tem permissão para editar dados!!")} << 2
                                      << false;
    QTest::newRow("no right to delete: no save either")
        << 0b110 << true << s("Editar cxDBTextEdit2=912345678 Guardar")
        << QStringList{QStringLiteral("Não tem permissão para eliminar dados!!")} << 2 << false;
    QTest::newRow("no right to insert: no delete either")
        << 0b011 << true << s("Eliminar")
        << QStringList{question, QStringLiteral("Não tem permissão para inserir dados!!")} << 2 << false;
    QTest::newRow("all rights") << 0b111 << true << s("Editar cxDBTextEdit2=912345678 Guardar") << QStringList{} << 2
                                << true;
    QTest::newRow("nobody with all rights: open to everyone, someone must get them")
        << 0b000 << false
        << s("Editar cxDBTextEdit2=912345678 Guardar tick:cxDBCheckBox1 tick:cxDBCheckBox2 tick:cxDBCheckBox3 Guardar")
        << QStringList{lockout} << 2 << true;
    QTest::newRow("last user with all rights keeps them")
        << 0b111 << true << s("> Editar tick:cxDBCheckBox3 Guardar") << QStringList{lockout} << 2 << false;
    QTest::newRow("last user with all rights stays")
        << 0b111 << true << s("> Eliminar")
        << QStringList{question, QStringLiteral("Não pode eliminar o único utilizador com as três permissões "
                                                "(inserir, editar e eliminar dados)!!")}
        << 2 << false;
    QTest::newRow("a user without them goes") << 0b111 << true << s("Eliminar") << QStringList{question} << 1 << true;
}

void TestConfig::rights()
{
    QFETCH(int, rights);
    QFETCH(bool, adminKeepsAll);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(int, usersLeft);
    QFETCH(bool, written);
    const int rita = addUser(cat_->connection(), QStringLiteral("Rita"), QVariant(), 0);
    addUser(cat_->connection(), QStringLiteral("Admin"), QVariant(), adminKeepsAll ? 1 : 0);
    session().userCode = rita;
    session().rights = AccessRights{(rights & 4) != 0, (rights & 2) != 0, (rights & 1) != 0};
    const QString allRights =
        QStringLiteral("select count(*) from utilizador where inserir_dados = 1 and editar_dados = 1 and "
                       "eliminar_dados = 1");
    const int before = cat_->connection().scalar(allRights).toInt();
    open();
    run(steps);
    QCOMPARE((*boxes_)->texts(), messages);
    QCOMPARE(rows(QStringLiteral("utilizador")), usersLeft);
    const QVariant contact =
        cat_->connection().scalar(QStringLiteral("select contacto from utilizador where cod_utilizador = ?"), {rita});
    if (usersLeft == 2)
        QCOMPARE(contact.toString() == QStringLiteral("912345678") ||
                     cat_->connection().scalar(allRights).toInt() != before,
                 written);
    QVERIFY(cat_->connection().scalar(allRights).toInt() >= 1 || !adminKeepsAll);
}

void TestConfig::deletingTheOnlyUserEmptiesTheTable()
{
    addUser(cat_->connection(), QStringLiteral("Admin"), hashPassword(QStringLiteral("x"), 10), 1);
    open();
    run({QStringLiteral("Eliminar")});
    QCOMPARE((*boxes_)->texts(), QStringList{QStringLiteral("Deseja eliminar este registo?")});
    QCOMPARE((*boxes_)->requests.front().kind, MessageRequest::Kind::Warning);
    QCOMPARE(rows(QStringLiteral("utilizador")), 0);
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QString());
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Criar Password"));
}

void TestConfig::loginListShowsSavedUser()
{
    test::TestCatalogue &cat = *cat_;
    addUser(cat.connection(), QStringLiteral("Admin"), QVariant(), 1);
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    cat.writeIni(work.path());
    {
        TFprincipal w;
        auto *list = w.findChild<QComboBox *>(QStringLiteral("cxutilizador"));
        QCOMPARE(list->count(), 1);
        form_ = std::make_unique<TFconfig>(w.IBODatabase1(), &w);
        live_ = form_.get();
        form_->userListChanged = [&w] { w.rerunQutilizador(); };
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        run({QStringLiteral("Novo"), QStringLiteral("cxDBTextEdit1=Bruno"), QStringLiteral("pass"),
             QStringLiteral("cxpass=chave"), QStringLiteral("cxpass1=chave"), QStringLiteral("Guardar")});
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), QStringLiteral("Bruno"));
        form_.reset();

        // Bruno logs in with exactly the password given.
        list->setCurrentIndex(1);
        auto *pw = w.findChild<QLineEdit *>(QStringLiteral("cxpassword"));
        QTest::keyClicks(pw, QStringLiteral("Chave"));
        w.cxButton1Click();
        QVERIFY(!w.loggedIn());
        QTest::keyClicks(pw, QStringLiteral("chave"));
        w.cxButton1Click();
        QVERIFY(w.loggedIn());
        QCOMPARE(session().userName, QStringLiteral("Bruno"));
    }
    QDir::setCurrent(previous);
}

// --- lookup tables -----------------------------------------------------------------------------

void TestConfig::load(const QString &table)
{
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    auto *picker = find<QComboBox>(QStringLiteral("cxLookupComboBox1"));
    picker->setFocus();
    QTest::keyClicks(picker, table.section(QLatin1Char(' '), 0, 0)); // a blank would open the list

    QCOMPARE(picker->currentText(), table);
}

void TestConfig::typeCell(int row, const QString &column, const QString &text)
{
    QTableView *view = tables().cxGrid1DBTableView1();
    int c = 0;
    while (c < view->model()->columnCount() &&
           view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != column)
        ++c;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, c));
    typeText(view, text.left(1)); // the first key opens the cell's editor
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == view->viewport());
    typeText(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), view); // the cell is committed once the editor closes
}

void TestConfig::tableListAndLoading()
{
    addLookup(QStringLiteral("codigo_pessoal"), QStringLiteral("AB"));
    addLookup(QStringLiteral("pais"), QStringLiteral("Portugal"));
    addLookup(QStringLiteral("pais"), QStringLiteral("Espanha"));
    open();
    auto *picker = find<QComboBox>(QStringLiteral("cxLookupComboBox1"));
    QStringList listed;
    for (int i = 0; i < picker->count(); ++i)
        listed << picker->itemText(i);
    QCOMPARE(listed, kLookupTables);
    QVERIFY(!TablesPage::tableListStatement(*app_).contains(QLatin1String("visivel")));
    QCOMPARE(picker->currentText(), QString());

    // Before any load the bar does nothing.
    for (const char *b : {"cxButton1", "cxButton11", "cxButton13", "cxButton18", "cxButton15", "cxButton16"})
        click(QString::fromLatin1(b));
    QCOMPARE(tables().Qdados().state(), Dataset::State::Inactive);

    // "Ok" before any choice loads the first table of the list.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    click(QStringLiteral("cxButton19"));
    QTableView *view = tables().cxGrid1DBTableView1();
    QCOMPARE(view->model()->columnCount(), 2);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DESCRICAO"));
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("AB"));

    // Choosing another table replaces the grid's columns and rows.
    load(QStringLiteral("PAIS"));
    view = tables().cxGrid1DBTableView1();
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->model()->index(1, 1).data().toString(), QStringLiteral("Espanha"));
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QVERIFY((*boxes_)->requests.isEmpty());

    // The arrows move through the rows; typing into a cell starts editing the row.
    click(QStringLiteral("cxButton12"));
    QCOMPARE(tables().Qdados().currentIndex(), 1);
    click(QStringLiteral("cxButton1"));
    QCOMPARE(tables().Qdados().currentIndex(), 0);
    typeCell(0, QStringLiteral("DESCRICAO"), QStringLiteral("X"));
    QCOMPARE(tables().Qdados().state(), Dataset::State::Edit);
    test::screenshot(form_.get(), QStringLiteral("config_tables"));
    if (!qEnvironmentVariableIsEmpty("TALERIUM_SCREENSHOTS")) { // the table list open over the page
        picker->showPopup();
        test::screenshot(picker->view()->window(), QStringLiteral("config_tables_list"));
        picker->hidePopup();
    }
}

void TestConfig::newRows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<bool>("saved");
    QTest::newRow("new") << ""
                         << "Japão" << true;
    QTest::newRow("same but for letter case") << ""
                                              << "frança" << false;
    QTest::newRow("same but for the case of an accented letter") << ""
                                                                 << "CÔTE D'IVOIRE" << false;
    QTest::newRow("same but for an accent") << ""
                                            << "Cote d'Ivoire" << true;
    QTest::newRow("an apostrophe") << ""
                                   << "Guiné-Bissau d'Or" << true;
    QTest::newRow("an ID typed") << "999"
                                 << "Chile" << true;
    QTest::newRow("an ID typed, a duplicate") << "999"
                                              << "FRANÇA" << false;
}

void TestConfig::newRows()
{
    QFETCH(QString, id);
    QFETCH(QString, descricao);
    QFETCH(bool, saved);
    addLookup(QStringLiteral("pais"), QStringLiteral("França"));
    addLookup(QStringLiteral("pais"), QStringLiteral("Côte d'Ivoire"));
    open();
    load(QStringLiteral("PAIS"));
    click(QStringLiteral("cxButton13")); // Novo
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
    if (!id.isEmpty())
        typeCell(2, QStringLiteral("ID"), id);
    typeCell(2, QStringLiteral("DESCRICAO"), descricao);
    click(QStringLiteral("cxButton15")); // Guardar

    const db::ResultSet stored =
        cat_->connection().query(QStringLiteral("select id from pais where descricao = ?"), {descricao});
    if (saved) {
        QVERIFY((*boxes_)->requests.isEmpty());
        QCOMPARE(stored.size(), 1);
        const int key = stored.rows.front().value(0).toInt();
        QVERIFY(key > 0 && key != 999); // the database's key, never the typed one
        QCOMPARE(tables().Qdados().state(), Dataset::State::Browse);
        QCOMPARE(tables().cxGrid1DBTableView1()->model()->rowCount(), 3); // the table read again
    } else {
        QCOMPARE((*boxes_)->texts(), QStringList{QStringLiteral("Atenção este registo já existe!!")});
        QCOMPARE((*boxes_)->requests.front().kind, MessageRequest::Kind::Warning);
        QCOMPARE(stored.size(), 0);
        QCOMPARE(rows(QStringLiteral("pais")), 2);
        QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
        QCOMPARE(tables().Qdados().value(QStringLiteral("DESCRICAO")).toString(), descricao);
    }
}

void TestConfig::editToADuplicateIsWritten()
{
    addLookup(QStringLiteral("cor"), QStringLiteral("Azul"));
    const int verde = addLookup(QStringLiteral("cor"), QStringLiteral("Verde"));
    open();
    load(QStringLiteral("COR"));
    click(QStringLiteral("cxButton12"));
    click(QStringLiteral("cxButton18")); // Editar
    tables().cxGrid1DBTableView1()->setFocus();
    typeCell(1, QStringLiteral("DESCRICAO"), QStringLiteral("AZUL"));
    click(QStringLiteral("cxButton15"));
    QVERIFY((*boxes_)->requests.isEmpty());
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select descricao from cor where id = ?"), {verde}).toString(),
             QStringLiteral("AZUL"));
}

void TestConfig::quotedTableName()
{
    cat_->connection().executeImmediate(
        QStringLiteral("create table \"Cores antigas\" (\"ID\" integer not null primary key, \"DESCRICAO\" "
                       "varchar(60), \"Notas\" varchar(20))"));
    open();
    load(QStringLiteral("Cores antigas"));
    QTableView *view = tables().cxGrid1DBTableView1();
    QCOMPARE(view->model()->columnCount(), 3);
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Notas"));
    click(QStringLiteral("cxButton13"));
    typeCell(0, QStringLiteral("DESCRICAO"), QStringLiteral("Ocre"));
    typeCell(0, QStringLiteral("Notas"), QStringLiteral("terra"));
    click(QStringLiteral("cxButton15"));
    QCOMPARE((*boxes_)->texts(), QStringList{});
    QCOMPARE(cat_->connection()
                 .scalar(QStringLiteral("select \"Notas\" from \"Cores antigas\" where descricao = 'Ocre'"))
                 .toString(),
             QStringLiteral("terra"));
    typeCell(0, QStringLiteral("Notas"), QStringLiteral("barro")); // an edit, to a mixed-case column
    click(QStringLiteral("cxButton15"));
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select \"Notas\" from \"Cores antigas\"")).toString(),
             QStringLiteral("barro"));
    click(QStringLiteral("cxButton13"));
    typeCell(1, QStringLiteral("DESCRICAO"), QStringLiteral("OCRE"));
    click(QStringLiteral("cxButton15"));
    QCOMPARE((*boxes_)->texts(), QStringList{QStringLiteral("Atenção este registo já existe!!")});
}

void TestConfig::twoCollectorsAddTheSameDescription_data()
{
    QTest::addColumn<bool>("otherReserves"); // the other collector uses this program, or writes plainly
    QTest::newRow("both through the program") << true;
    QTest::newRow("the other writes plainly") << false;
}

void TestConfig::twoCollectorsAddTheSameDescription()
{
    QFETCH(bool, otherReserves);
    open();
    load(QStringLiteral("PAIS"));
    click(QStringLiteral("cxButton13"));
    typeCell(0, QStringLiteral("DESCRICAO"), QStringLiteral("JAPÃO"));

    // The other collector has written "Japão" and not yet committed when this one saves.
    std::atomic<bool> written = false;
    std::thread other([&, path = cat_->path()] {
        db::Connection second;
        second.setDatabase(path);
        second.inTransaction(
            otherReserves ? QStringList{QStringLiteral("PAIS")} : QStringList{}, [&](db::Transaction &t) {
                t.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"), {QStringLiteral("Japão")});
                written = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            });
    });
    while (!written)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    click(QStringLiteral("cxButton15"));
    other.join();

    QCOMPARE(rows(QStringLiteral("pais")), 1);
    QCOMPARE((*boxes_)->texts(), QStringList{QStringLiteral("Atenção este registo já existe!!")});
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
}

void TestConfig::refusedDeleteKeepsTheRow()
{
    // The catalogue's foreign key FK_MOEDA_PAIS refuses to delete a country in use.
    const int pais = addLookup(QStringLiteral("pais"), QStringLiteral("Grécia"));
    cat_->connection().execute(QStringLiteral("insert into moeda (id, cod_pais) values (0, ?)"), {pais});
    open();
    load(QStringLiteral("PAIS"));
    click(QStringLiteral("cxButton16")); // Eliminar, answered Yes
    QCOMPARE((*boxes_)->requests.size(), 2);
    QCOMPARE((*boxes_)->requests[0].text, QStringLiteral("Deseja eliminar este registo?"));
    QCOMPARE((*boxes_)->requests[0].kind, MessageRequest::Kind::Information);
    QCOMPARE((*boxes_)->requests[1].kind, MessageRequest::Kind::Error);
    QVERIFY2((*boxes_)->requests[1].text.contains(QLatin1String("FK_MOEDA_PAIS")),
             qPrintable((*boxes_)->requests[1].text));
    QVERIFY((*boxes_)->requests[1].text.startsWith(QStringLiteral("Este registo está a ser usado noutras fichas")));
    QCOMPARE(rows(QStringLiteral("pais")), 1);
    QCOMPARE(tables().cxGrid1DBTableView1()->model()->rowCount(), 1);
}

// --- the forms that open it --------------------------------------------------------------------

void TestConfig::itemFormSeesNewEntryAfterClosing()
{
    addLookup(QStringLiteral("cor"), QStringLiteral("Azul"));
    TFmoeda coins(*app_);
    coins.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coins));
    bool added = false;
    itemFormOpeners().configuration = [&](ItemForm &caller) -> std::unique_ptr<QDialog> {
        auto form = std::make_unique<TFconfig>(*app_, &caller);
        live_ = form.get();
        QTimer::singleShot(0, form.get(), [&] {
            live_->activateWindow();
            if (QTest::qWaitForWindowActive(live_)) {
                load(QStringLiteral("COR"));
                click(QStringLiteral("cxButton13"));
                typeCell(1, QStringLiteral("DESCRICAO"), QStringLiteral("Furta-cor"));
                click(QStringLiteral("cxButton15"));
                added = rows(QStringLiteral("cor where descricao = 'Furta-cor'")) == 1;
            }
            live_->accept();
        });
        return form;
    };
    QTest::mouseClick(coins.findChild<QPushButton *>(QStringLiteral("cxButton21")), Qt::LeftButton);
    itemFormOpeners().configuration = nullptr;
    QVERIFY(added);
    auto *cor = coins.findChild<QComboBox *>(QStringLiteral("cxDBLookupComboBox7"));
    QVERIFY(cor);
    QCOMPARE((*boxes_)->texts(), QStringList{});
    QVERIFY(cor->findText(QStringLiteral("Furta-cor")) >= 0);
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
