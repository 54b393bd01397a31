// The configuration form driven through its widgets against real catalogues: the users page with
// its password steps and rights, the lookup-table page with its duplicate check, and what the
// forms that open it see afterwards.
#include "app/Uprincipal.h"
#include "config/Uconfig.h"
#include "config/tablespage.h"
#include "config/userspage.h"
#include "data/auth/accounts.h"
#include "data/auth/passwordhash.h"
#include "data/auth/session.h"
#include "records/Umoeda.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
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
using namespace Qt::StringLiterals;
using test::typeText;

namespace {

// Unlike setRights, `rights` here is all or nothing: 1 sets all three flags, any other value (7
// included) sets none. The row goes in with key 0, and the key actually stored is read back from
// the returning clause.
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

/// Sets the three rights of `user`: insert, edit, remove as bits 4, 2, 1.
void setRights(db::Connection &c, int user, int rights)
{
    // Each bit becomes one flag; for example 0b101 writes insert 1, edit 0, remove 1.
    c.execute(QStringLiteral("update utilizador set inserir_dados = ?, editar_dados = ?, eliminar_dados = ? "
                             "where cod_utilizador = ?"),
              {(rights & 4) ? 1 : 0, (rights & 2) ? 1 : 0, (rights & 1) ? 1 : 0, user});
}

/// One of two computers sharing the catalogue: its own connection and who logged in there. The
/// session is one per program; the test takes turns between the two (use()).
struct Seat {
    // Each seat has a connection of its own, so two forms can work on the catalogue as two
    // computers would.
    std::unique_ptr<db::Connection> connection;
    // A copy of the program's session, taken right after this seat's login; use() puts it back.
    Session session;
};

/// "plain:x" is an older catalogue's plain text, "hash:x" a hash of x, anything else as it is.
QVariant storedForm(const QString &stored)
{
    // For example "plain:velha" stores "velha" as it is, "hash:velha" stores a hash of "velha".
    if (stored.startsWith(QLatin1String("plain:")))
        return stored.mid(6);
    if (stored.startsWith(QLatin1String("hash:")))
        return hashPassword(stored.mid(5), 10);
    // An empty string gives a null QVariant, so the column is written as null: a user without a
    // password.
    return stored.isEmpty() ? QVariant() : QVariant(stored);
}

// Maps the captions that run() accepts to the object names of the users page's buttons.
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

/// The lookup lists by the names their fields give them, in alphabetical order.
const QStringList kLookupLists{
    QStringLiteral("Código Pessoal"),
    QStringLiteral("Colecção"),
    QStringLiteral("Complemento"),
    QStringLiteral("Cor"),
    QStringLiteral("Época"),
    QStringLiteral("Estado"),
    QStringLiteral("Formato"),
    QStringLiteral("Local de Aquisição"),
    QStringLiteral("Localização"),
    QStringLiteral("Material"),
    QStringLiteral("Moeda de Cunhagem"),
    QStringLiteral("Moeda Utilizada"),
    QStringLiteral("País"),
    QStringLiteral("Situação"),
    QStringLiteral("Valor de Cunhagem"),
};

// The refusal shown when a save, or a concurrent write, would leave no user holding all three
// rights.
const QString kLockout =
    QStringLiteral("Pelo menos um utilizador tem de ter as três permissões (inserir, editar e eliminar dados)!!");

} // namespace

// Each test function and data row gets a new fixture in init(); the forms are driven through their
// widgets and the results read back from the catalogue.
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
    void ownPasswordOnly();
    void deletingTheOnlyUserEmptiesTheTable();
    void rightsReadAtEachAction();
    void twoAdministratorsDemoteEachOther_data();
    void twoAdministratorsDemoteEachOther();

    void tableListAndLoading();
    void newRows_data();
    void newRows();
    void descriptionLongerThanItsColumn();
    void editToADuplicateIsWritten();
    void quotedTableName();
    void twoCollectorsAddTheSameDescription_data();
    void twoCollectorsAddTheSameDescription();
    void entryInUse_data();
    void entryInUse();

    void itemFormSeesNewEntryAfterClosing();
    void loginListShowsSavedUser();

private:
    void open();
    /// Logs `user` in on `connection` through the login's own check.
    void logIn(db::Connection &connection, int user, const QString &password = {})
    {
        // The login goes through Accounts, as the login form's does, so the session is filled as
        // after a real login.
        QCOMPARE(Accounts(connection).logIn(user, password), Accounts::Login::Accepted);
    }
    /// A second computer: a connection of its own, `user` logged in there.
    Seat seat(int user)
    {
        // A fresh connection from the fixture's catalogue; the login uses an empty password, so
        // only users stored without one can sit here.
        Seat s{fixture_->catalogue().connect(), {}};
        if (Accounts(*s.connection).logIn(user, QString()) != Accounts::Login::Accepted)
            qFatal("user %d cannot log in", user);
        // Copies the global session the login has just filled; the next seat's login overwrites
        // the global one, which is why use() exists.
        s.session = session();
        return s;
    }
    /// That computer's turn: its user is the one logged in.
    static void use(const Seat &s) { session() = s.session; }
    /// A configuration form of its own over `connection`, which the helpers then drive.
    std::unique_ptr<TFconfig> openOn(db::Connection &connection);
    // Looks only inside live_; as a QPointer it is null once that form is gone.
    template <typename T> T *find(QAnyStringView name) const { return test::find<T>(live_.data(), name); }
    void click(const QString &name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    /// Replaces the text of a line editor by typing, as a person would.
    void retype(const QString &editor, const QString &text);
    /// Runs a script of steps on the users page: bar captions, "pass", "EDITOR=text", "tick:BOX".
    void run(const QStringList &steps);
    // The raw column text: a hash, an older plain text, or an empty string when null.
    QString password(int user)
    {
        return fixture_->db()
            .scalar(QStringLiteral("select password_utilizador from utilizador where cod_utilizador = ?"), {user})
            .toString();
    }
    // Both pages are those of live_, not of form_, so they follow whichever form the test drives.
    UsersPage &users() const { return live_->usersPage(); }
    TablesPage &tables() const { return live_->tablesPage(); }
    /// Shows the tables page and loads `table` by choosing it in the picker.
    void load(const QString &table);
    /// Types `text` into a cell of the grid and commits it with Enter.
    void typeCell(int row, const QString &column, const QString &text);
    // The table name is pasted into the statement as it is, so a filter can ride along: "cor where
    // descricao = 'Furta-cor'" counts the matching rows only.
    int rows(const QString &table)
    {
        return fixture_->db().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    int addLookup(const QString &table, const QString &text) { return fixture_->addLookup(table, text); }

    // Emplaced in init() and reset in cleanup(), so no catalogue outlives a test function or data
    // row.
    std::optional<test::FormFixture> fixture_;
    // Reset before fixture_ in cleanup(), so the form goes before the connection it works on.
    std::unique_ptr<TFconfig> form_;
    // Helpers such as find(), users() and tables() all go through it, so switching forms means
    // assigning live_.
    QPointer<TFconfig> live_; // the form the test drives (form_, or one another form opened)
};

void TestConfig::init()
{
    fixture_.emplace();
}

void TestConfig::cleanup()
{
    form_.reset();
    fixture_.reset();
}

void TestConfig::open()
{
    // The form works on the fixture's application connection.
    form_ = std::make_unique<TFconfig>(fixture_->app());
    live_ = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Waiting for the window to become active, not just exposed, lets typed keys and focus checks
    // reach it.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

std::unique_ptr<TFconfig> TestConfig::openOn(db::Connection &connection)
{
    // Unlike open(), the caller owns the form; live_ is pointed at it so the helpers drive it.
    auto form = std::make_unique<TFconfig>(connection);
    live_ = form.get();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the configuration form is not shown");
    return form;
}

void TestConfig::retype(const QString &editor, const QString &text)
{
    // Ctrl+A and Backspace clear the editor first; with an empty `text` it stays empty, as
    // "cxDBTextEdit1=" does to the name.
    auto *e = find<QLineEdit>(editor);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    typeText(e, text);
}

void TestConfig::run(const QStringList &steps)
{
    // Each step is tried in order as a bar caption, then "tick:", then "EDITOR=text" with the '='
    // not at the start; "cxpass=segredo" types "segredo" into cxpass.
    for (const QString &step : steps) {
        // The tick is clicked at a point near the box's left edge rather than at its centre.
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
    // addUser with 1 gives Rita all three rights; Zé, with 0, gets none and no password.
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), hashPassword(QStringLiteral("x"), 10), 1);
    addUser(fixture_->db(), QStringLiteral("Zé"), QVariant(), 0);
    logIn(fixture_->app(), rita, QStringLiteral("x"));
    open();
    // The form opens at this exact size.
    QCOMPARE(form_->size(), QSize(677, 327));
    auto *pages = find<QStackedWidget>(QStringLiteral("cxPageControl1"));
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet1")));
    // The form opens on the row of the user logged in.
    QCOMPARE(users().Qutilizador().value(QStringLiteral("COD_UTILIZADOR")).toInt(), rita);
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QStringLiteral("Rita"));
    QVERIFY(find<QCheckBox>(QStringLiteral("cxDBCheckBox2"))->isChecked());
    // Rita has a password, so the button offers to change it; on Zé's row, without one, it reads
    // "Criar Password".
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Alterar Password"));
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxcriar_password"))->isVisible());
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible());

    // The password button does nothing while browsing; in edit state it opens the box of the mode
    // 76 pixels from the page's left edge.
    click(QStringLiteral("cxButton_pass"));
    // A click while browsing left both password boxes hidden.
    QVERIFY(!find<QGroupBox>(QStringLiteral("cxaltera_password"))->isVisible());
    run({QStringLiteral("Editar"), QStringLiteral("pass")});
    auto *change = find<QGroupBox>(QStringLiteral("cxaltera_password"));
    QVERIFY(change->isVisible());
    QCOMPARE(change->mapTo(find<QWidget>(QStringLiteral("cxTabSheet1")), QPoint(0, 0)).x(), 76);
    retype(QStringLiteral("cxold_pass"), QStringLiteral("segredo"));
    // Seven typed characters show as seven asterisks: the editor masks what is typed.
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxold_pass"))->displayText(), QStringLiteral("*******"));
    test::screenshot(form_.get(), QStringLiteral("config_users"));
    // Leaving edit state and moving to Zé hides the open password box.
    run({QStringLiteral("Cancelar"), QStringLiteral(">")});
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Criar Password"));
    QVERIFY(!change->isVisible());

    // The side bar is the only way between the pages.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    // Barra_menus_tb leads to the tables page and Barra_menus_ut back to the users page.
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet3")));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_ut")), Qt::LeftButton);
    QCOMPARE(pages->currentWidget(), find<QWidget>(QStringLiteral("cxTabSheet1")));
    // No message box was raised by any of these steps.
    QVERIFY(fixture_->boxes().requests.isEmpty());
}

void TestConfig::passwordSteps_data()
{
    // false runs the steps as Rita, true as the administrator.
    QTest::addColumn<bool>("byAdministrator"); // else Rita, without rights, on her own row
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("opens");   // what the login accepts afterwards
    QTest::addColumn<QString>("refused"); // what it refuses
    QTest::addColumn<QString>("focus");   // the control with the focus after a refusal

    const QString created = QStringLiteral("Password criada com sucesso!!");
    const QString changed = QStringLiteral("Password alterada com sucesso!!");
    const QString wrong = QStringLiteral("Password errada!!");
    // Splits on single blanks; a double blank yields an empty step, which passwordSteps() removes
    // before running.
    auto s = [](const char *steps) { return QString::fromUtf8(steps).split(QLatin1Char(' ')); };
    // 80 characters; the row below accepts all of them and refuses the first 79, so the password
    // is not cut to 79.
    const QString longOne(80, QLatin1Char('k'));

    // An empty "refused" is checked as well: the stored password must not open with nothing typed.
    QTest::newRow("create") << false << "" << s("Editar pass cxpass=segredo cxpass1=segredo Guardar")
                            << QStringList{created} << "segredo"
                            << ""
                            << "";
    // The unaccented spelling must be refused: accents count in the stored password.
    QTest::newRow("create, accents") << false << "" << s("Editar pass cxpass=Colecção€ cxpass1=Colecção€ Guardar")
                                     << QStringList{created} << "Colecção€"
                                     << "Coleccao€"
                                     << "";
    QTest::newRow("create, longer than the column")
        << false << ""
        << (s("Editar pass") << QStringLiteral("cxpass=") + longOne << QStringLiteral("cxpass1=") + longOne
                             << QStringLiteral("Guardar"))
        << QStringList{created} << longOne << longOne.left(79) << "";
    // Saving the create box with nothing typed stores an empty password; "x" no longer opens it.
    QTest::newRow("create empty") << false << "" << s("Editar pass Guardar") << QStringList{created} << ""
                                  << "x"
                                  << "";
    // A refused create leaves nothing stored; the focus goes to cxpass for correction.
    QTest::newRow("create, confirmation differs")
        << false << "" << s("Editar pass cxpass=segredo cxpass1=Segredo Guardar")
        << QStringList{QStringLiteral("Password diferente da Confirmação da Password!!")} << ""
        << "segredo"
        << "cxpass";
    QTest::newRow("change a hash") << false << "hash:velha"
                                   << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{changed} << "nova"
                                   << "velha"
                                   << "";
    // A plain-text current password is checked as typed and replaced by a hash.
    QTest::newRow("change a plain text") << false << "plain:velha"
                                         << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Guardar")
                                         << QStringList{changed} << "nova"
                                         << "velha"
                                         << "";
    QTest::newRow("change to empty") << false << "hash:velha" << s("Editar pass cxold_pass=velha Guardar")
                                     << QStringList{changed} << ""
                                     << "velha"
                                     << "";
    QTest::newRow("current wrong") << false << "hash:velha"
                                   << s("Editar pass cxold_pass=errada cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{wrong} << "velha"
                                   << "nova"
                                   << "cxold_pass";
    // Letter case counts when the current password is checked.
    QTest::newRow("current in other letter case")
        << false << "hash:velha" << s("Editar pass cxold_pass=VELHA cxnewpass=nova cxnewpass1=nova Guardar")
        << QStringList{wrong} << "velha"
        << "nova"
        << "cxold_pass";
    QTest::newRow("current empty") << false << "hash:velha" << s("Editar pass cxnewpass=nova cxnewpass1=nova Guardar")
                                   << QStringList{wrong} << "velha"
                                   << "nova"
                                   << "cxold_pass";
    // The double blank leaves an empty step; replaceInStrings then turns "cxold_pass=velha" into
    // "cxold_pass=velha " with a trailing blank, which the plain "velha" refuses.
    QTest::newRow("plain text, current with a blank more")
        << false << "plain:velha"
        << s("Editar pass cxold_pass=velha  cxnewpass=nova cxnewpass1=nova Guardar")
               .replaceInStrings(QStringLiteral("cxold_pass=velha"), QStringLiteral("cxold_pass=velha "))
        << QStringList{wrong} << "velha"
        << "nova"
        << "cxold_pass";
    QTest::newRow("new and confirmation differ")
        << false << "hash:velha" << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=Nova Guardar")
        << QStringList{QStringLiteral("Nova Password diferente da Confirmação da Password!!")} << "velha"
        << "nova"
        << "cxnewpass";
    // A missing name is refused before the password step; the focus goes to the name.
    QTest::newRow("empty name with an open box")
        << true << "" << s("Editar cxDBTextEdit1= pass cxpass=x cxpass1=x Guardar")
        << QStringList{QStringLiteral("Nome é um campo obrigatório!!")} << ""
        << "x"
        << "cxDBTextEdit1";
    // Moving to another row while the box is open writes nothing and raises no box.
    QTest::newRow("arrow button does not run the step")
        << false << "" << s("Editar pass cxpass=x cxpass1=x >") << QStringList{} << ""
        << "x"
        << "";
    // After "Cancelar" and "Editar" the box keeps the typed values, and "Guardar" then changes the
    // password.
    QTest::newRow("Cancelar keeps the box open")
        << false << "hash:velha"
        << s("Editar pass cxold_pass=velha cxnewpass=nova cxnewpass1=nova Cancelar Editar Guardar")
        << QStringList{changed} << "nova"
        << "velha"
        << "";

    // An administrator resetting another's password is not asked for the current one.
    QTest::newRow("reset by an administrator")
        << true << "hash:velha" << s("Editar pass cxpass=nova cxpass1=nova Guardar") << QStringList{changed} << "nova"
        << "velha"
        << "";
    QTest::newRow("reset a plain text") << true << "plain:velha" << s("Editar pass cxpass=nova cxpass1=nova Guardar")
                                        << QStringList{changed} << "nova"
                                        << "velha"
                                        << "";
    // An empty reset removes the password, with a message of its own.
    QTest::newRow("reset to empty") << true << "hash:velha" << s("Editar pass Guardar")
                                    << QStringList{QStringLiteral("Password removida com sucesso!!")} << ""
                                    << "velha"
                                    << "";
    QTest::newRow("reset, confirmation differs")
        << true << "hash:velha" << s("Editar pass cxpass=nova cxpass1=Nova Guardar")
        << QStringList{QStringLiteral("Password diferente da Confirmação da Password!!")} << "velha"
        << "nova"
        << "cxpass";
}

void TestConfig::passwordSteps()
{
    QFETCH(bool, byAdministrator);
    QFETCH(QString, stored);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QString, opens);
    QFETCH(QString, refused);
    QFETCH(QString, focus);
    steps.removeAll(QString());
    // Rita gets no rights and Admin all three, with no password, so logIn() below works with an
    // empty one.
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), storedForm(stored), 0);
    const int admin = addUser(fixture_->db(), QStringLiteral("Admin"), QVariant(), 1);
    const QString before = password(rita);
    if (byAdministrator) {
        logIn(fixture_->app(), admin);
    } else { // Rita's session as a login makes it (which would also turn a plain text into a hash)
        session().userCode = rita;
        // The session is filled by hand, so the stored form is untouched until the steps run.
        session().fromCatalogue = true;
    }
    open();
    run(steps);

    // The messages must match in number, text and order.
    QCOMPARE(fixture_->boxes().texts(), messages);
    const QString now = password(rita);
    QVERIFY2(verifyPassword(opens, now), qPrintable(now));
    QVERIFY(!verifyPassword(refused, now));
    // A refused step leaves the column as it was, so these checks run only when it changed.
    if (now != before) { // written: a hash, or nothing at all; never anything typed
        QVERIFY2(now.isEmpty() || isPasswordHash(now), qPrintable(now));
        QCOMPARE(users().Qutilizador().state(), Dataset::State::Browse);
        // The caption follows the stored password and who is editing: none gives "Criar", an
        // administrator "Repor", Rita on her own row "Alterar".
        QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(),
                 now.isEmpty()     ? QStringLiteral("Criar Password")
                 : byAdministrator ? QStringLiteral("Repor Password")
                                   : QStringLiteral("Alterar Password"));
        QCOMPARE(users().Qutilizador().value(QStringLiteral("NOME")).toString(), QStringLiteral("Rita"));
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
    // Each box recorded offers only Ok.
    for (const MessageRequest &r : fixture_->boxes().requests)
        QCOMPARE(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestConfig::newUserWithPassword()
{
    logIn(fixture_->app(), addUser(fixture_->db(), QStringLiteral("Admin"), QVariant(), 1));
    QStringList loginList;
    open();
    // Set after open(), so only the save below can call it; the check expects exactly one call.
    form_->userListChanged = [&] { loginList << QStringLiteral("re-read"); };
    run({QStringLiteral("Novo"), QStringLiteral("cxDBTextEdit1=Zé Conceição"), QStringLiteral("pass"),
         QStringLiteral("cxpass=segredo"), QStringLiteral("cxpass1=segredo")});
    test::screenshot(form_.get(), QStringLiteral("config_users_create"));
    run({QStringLiteral("Guardar")});
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Password criada com sucesso!!")});
    // The success notice is recorded as a Question kind request.
    QCOMPARE(fixture_->boxes().requests.front().kind, MessageRequest::Kind::Question);
    // The new user holds the highest key; the administrator is the other of the two rows.
    const int key = fixture_->db().scalar(QStringLiteral("select max(cod_utilizador) from utilizador")).toInt();
    QCOMPARE(rows(QStringLiteral("utilizador")), 2);
    QVERIFY(verifyPassword(QStringLiteral("segredo"), password(key)));
    QCOMPARE(users().Qutilizador().value(QStringLiteral("COD_UTILIZADOR")).toInt(), key);
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QStringLiteral("Zé Conceição"));
    // Another user's password: the administrator sets it anew rather than changes it.
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Repor Password"));
    // Saving a new user calls userListChanged exactly once.
    QCOMPARE(loginList, QStringList{QStringLiteral("re-read")});
}

void TestConfig::typedTextStaysAfterRowChange()
{
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), QVariant(), 1);
    addUser(fixture_->db(), QStringLiteral("Zé"), QVariant(), 1);
    open();
    run({QStringLiteral("Editar"), QStringLiteral("pass"), QStringLiteral("cxpass=segredo"),
         QStringLiteral("cxpass1=segredo"), QStringLiteral("Guardar"), QStringLiteral(">"), QStringLiteral("Editar"),
         QStringLiteral("pass")});
    // The first step sequence saved Rita's password before moving on.
    QVERIFY(verifyPassword(QStringLiteral("segredo"), password(rita)));
    auto *cxpass = find<QLineEdit>(QStringLiteral("cxpass"));
    QVERIFY(cxpass->isVisible());
    // The create box opened on Zé's row still holds the text typed on Rita's.
    QCOMPARE(cxpass->text(), QStringLiteral("segredo"));
    QCOMPARE(cxpass->displayText(), QStringLiteral("*******"));
}

void TestConfig::rights_data()
{
    // rights() writes these with setRights, so all three bits count, unlike addUser.
    QTest::addColumn<int>("ritaRights"); // the logged-in user's flags: insert, edit, remove as bits 4, 2, 1
    QTest::addColumn<int>("adminRights");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("usersLeft");
    QTest::addColumn<bool>("written");
    auto s = [](const char *steps) { return QString::fromUtf8(steps).split(QLatin1Char(' ')); };
    const QString question = QStringLiteral("Deseja eliminar este registo?");
    const QString missing = QStringLiteral("Não tem permissão para alterar utilizadores: ");
    const QString ownOnly = QStringLiteral(". Pode mudar apenas a sua própria password!!");

    // The users page asks one rule at every step, and names what is missing at the first.
    QTest::newRow("only the right to insert: Novo refused at once")
        << 0b100 << 0b111 << s("Novo")
        << QStringList{missing + QStringLiteral("faltam-lhe as permissões de editar e eliminar dados") + ownOnly} << 2
        << false;
    // ">" moves from Rita's own row to Admin's; Editar there needs the edit right.
    QTest::newRow("no right to edit: another user's row")
        << 0b101 << 0b111 << s("> Editar")
        << QStringList{missing + QStringLiteral("falta-lhe a permissão de editar dados") + ownOnly} << 2 << false;
    QTest::newRow("no right to delete: asked before the question")
        << 0b110 << 0b111 << s("> Eliminar")
        << QStringList{missing + QStringLiteral("falta-lhe a permissão de eliminar dados") + ownOnly} << 2 << false;
    QTest::newRow("no rights at all")
        << 0b000 << 0b111 << s("Novo")
        << QStringList{missing + QStringLiteral("faltam-lhe as permissões de inserir, editar e eliminar dados") +
                       ownOnly}
        << 2 << false;
    QTest::newRow("all rights") << 0b111 << 0b111 << s("Editar cxDBTextEdit2=912345678 Guardar") << QStringList{} << 2
                                << true;
    // With nobody holding all three, Rita is not stopped; kLockout is shown once and the table
    // ends changed.
    QTest::newRow("nobody with all rights: open to everyone, someone must get them")
        << 0b000 << 0b000
        << s("Editar cxDBTextEdit2=912345678 Guardar tick:cxDBCheckBox1 tick:cxDBCheckBox2 tick:cxDBCheckBox3 Guardar")
        << QStringList{kLockout} << 2 << true;
    // Unticking Rita's delete right would leave nobody with all three, so the save is refused.
    QTest::newRow("last user with all rights keeps them")
        << 0b111 << 0b000 << s("Editar tick:cxDBCheckBox3 Guardar") << QStringList{kLockout} << 2 << false;
    QTest::newRow("one of two with all rights gives them up")
        << 0b111 << 0b111 << s("Editar tick:cxDBCheckBox3 Guardar") << QStringList{} << 2 << true;
    // Eliminar on Rita's own row: the question is asked, then the deletion of the only full user
    // is refused.
    QTest::newRow("last user with all rights stays")
        << 0b111 << 0b000 << s("Eliminar")
        << QStringList{question, QStringLiteral("Não pode eliminar o único utilizador com as três permissões "
                                                "(inserir, editar e eliminar dados)!!")}
        << 2 << false;
    // ">" moves to Admin, who lacks the rights; after the Yes he is deleted and one user is left.
    QTest::newRow("a user without them goes")
        << 0b111 << 0b000 << s("> Eliminar") << QStringList{question} << 1 << true;
}

void TestConfig::rights()
{
    QFETCH(int, ritaRights);
    QFETCH(int, adminRights);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(int, usersLeft);
    QFETCH(bool, written);
    // Added with no rights and then given the bits, since addUser knows only all or none.
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), QVariant(), 0);
    const int admin = addUser(fixture_->db(), QStringLiteral("Admin"), QVariant(), 0);
    setRights(fixture_->db(), rita, ritaRights);
    setRights(fixture_->db(), admin, adminRights);
    logIn(fixture_->app(), rita);
    // This local shadows the member rows(), hence this->rows() below.
    const QString rows = QStringLiteral("select cod_utilizador, contacto, inserir_dados, editar_dados, "
                                        "eliminar_dados from utilizador order by 1");
    // A snapshot of the rows as "key|contact|insert|edit|delete" strings, compared before and
    // after to tell whether anything was written.
    const auto table = [&] {
        QStringList t;
        for (const db::Row &r : fixture_->db().query(rows).rows) {
            QStringList fields;
            for (const QVariant &v : r)
                fields << v.toString();
            t << fields.join(QLatin1Char('|'));
        }
        return t;
    };
    const QStringList before = table();
    open();
    run(steps);
    QCOMPARE(fixture_->boxes().texts(), messages);
    QCOMPARE(this->rows(QStringLiteral("utilizador")), usersLeft);
    QCOMPARE(table() != before, written);
    const int allThree = fixture_->db()
                             .scalar(QStringLiteral("select count(*) from utilizador where inserir_dados = 1 and "
                                                    "editar_dados = 1 and eliminar_dados = 1"))
                             .toInt();
    // Whenever one of the two held all three rights at the start, at least one still does.
    QVERIFY(allThree >= 1 || (ritaRights != 0b111 && adminRights != 0b111));
}

void TestConfig::ownPasswordOnly()
{
    // Rita holds no right: on her own row she changes her password, and nothing else.
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), hashPassword(QStringLiteral("velha"), 10), 0);
    addUser(fixture_->db(), QStringLiteral("Admin"), QVariant(), 1);
    logIn(fixture_->app(), rita, QStringLiteral("velha"));
    open();
    run({QStringLiteral("Editar")});
    QVERIFY(fixture_->boxes().requests.isEmpty());
    QCOMPARE(users().Qutilizador().state(), Dataset::State::Edit);
    // On her own row without rights the name and both other editors are read-only.
    for (const char *name : {"cxDBTextEdit1", "cxDBTextEdit2", "cxDBTextEdit3"})
        QVERIFY(find<QLineEdit>(QString::fromLatin1(name))->isReadOnly());
    QVERIFY(!find<QCheckBox>(QStringLiteral("cxDBCheckBox1"))->isEnabled());
    test::screenshot(form_.get(), QStringLiteral("config_users_own_password"));
    // Typing into read-only editors and clicking disabled boxes changes nothing; only the password
    // step takes effect.
    run({QStringLiteral("cxDBTextEdit1=Outra"), QStringLiteral("cxDBTextEdit2=912345678"),
         QStringLiteral("tick:cxDBCheckBox1"), QStringLiteral("tick:cxDBCheckBox2"), QStringLiteral("pass"),
         QStringLiteral("cxold_pass=velha"), QStringLiteral("cxnewpass=nova"), QStringLiteral("cxnewpass1=nova"),
         QStringLiteral("Guardar")});
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Password alterada com sucesso!!")});
    const db::Row row = fixture_->db()
                            .query(QStringLiteral("select nome, contacto, inserir_dados, editar_dados, "
                                                  "password_utilizador from utilizador where cod_utilizador = ?"),
                                   {rita})
                            .rows.front();
    QCOMPARE(row.value(0).toString(), QStringLiteral("Rita"));
    // The contact stays null and both rights stay 0, despite the steps above.
    QVERIFY(row.value(1).isNull());
    QCOMPARE(row.value(2).toInt(), 0);
    QCOMPARE(row.value(3).toInt(), 0);
    QVERIFY(verifyPassword(QStringLiteral("nova"), row.value(4).toString()));
    QCOMPARE(users().Qutilizador().state(), Dataset::State::Browse);
    // Back in browse the box is enabled again.
    QVERIFY(find<QCheckBox>(QStringLiteral("cxDBCheckBox1"))->isEnabled());

    // Another user's row stays closed to her, and so do new users.
    fixture_->boxes().clear();
    run({QStringLiteral(">"), QStringLiteral("Editar"), QStringLiteral("Novo")});
    // ">" moves to Admin's row; Editar there and Novo each raise one refusal.
    QCOMPARE(fixture_->boxes().texts().size(), 2);
    QCOMPARE(users().Qutilizador().state(), Dataset::State::Browse);
}

void TestConfig::deletingTheOnlyUserEmptiesTheTable()
{
    addUser(fixture_->db(), QStringLiteral("Admin"), hashPassword(QStringLiteral("x"), 10), 1);
    open();
    run({QStringLiteral("Eliminar")});
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Deseja eliminar este registo?")});
    // The delete question is recorded as a Warning kind request.
    QCOMPARE(fixture_->boxes().requests.front().kind, MessageRequest::Kind::Warning);
    QCOMPARE(rows(QStringLiteral("utilizador")), 0);
    // With the table empty the editors show nothing and the button offers to create a password.
    QCOMPARE(find<QLineEdit>(QStringLiteral("cxDBTextEdit1"))->text(), QString());
    QCOMPARE(find<QPushButton>(QStringLiteral("cxButton_pass"))->text(), QStringLiteral("Criar Password"));
}

void TestConfig::rightsReadAtEachAction()
{
    // Two computers on one catalogue: the administrator changes Rita's rights on his, and hers
    // follows at her next action, without a new login.
    const int admin = addUser(fixture_->db(), QStringLiteral("Admin"), QVariant(), 1);
    const int rita = addUser(fixture_->db(), QStringLiteral("Rita"), QVariant(), 1);
    // A coin of the catalogue's own, so the coin form has a record to edit.
    fixture_->db().execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (0, ?)"),
                           {QStringLiteral("Dobra")});
    // A country, so the lookup grid has a row 0 for Rita to type into.
    addLookup(QStringLiteral("pais"), QStringLiteral("Grécia"));
    const Seat ritas = seat(rita);
    // The second login overwrites the global session; from here on use() decides whose it is.
    const Seat admins = seat(admin);

    use(ritas);
    // The coin form is built over Rita's connection while her session is current.
    TFmoeda coins(*ritas.connection);
    coins.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coins));
    const auto coinBar = [&](const char *name) {
        QTest::mouseClick(coins.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    coinBar("cxButton6"); // Editar
    QCOMPARE(coins.Qmoeda().state(), Dataset::State::Edit);
    coinBar("cxButton9"); // Cancelar
    std::unique_ptr<TFconfig> ritasConfig = openOn(*ritas.connection);
    TFconfig *ritasForm = ritasConfig.get();
    // openOn() set live_ to Rita's form, so load() drives her tables page.
    load(QStringLiteral("País"));

    // The administrator takes away the right to edit.
    use(admins);
    std::unique_ptr<TFconfig> adminsConfig = openOn(*admins.connection);
    TFconfig *adminsForm = adminsConfig.get();
    // The administrator's form opens on his own row; ">" moves to Rita's and the tick takes away
    // her edit right.
    run({QStringLiteral(">"), QStringLiteral("Editar"), QStringLiteral("tick:cxDBCheckBox2"),
         QStringLiteral("Guardar")});
    QCOMPARE(fixture_->boxes().texts(), QStringList{});

    // Rita's next actions: the coin's "Editar", typing into the lookup grid, "Editar" on her users
    // page (her own row: the password only); "Novo" still works.
    use(ritas);
    const QString noEdit = QStringLiteral("Não tem permissão para editar dados!!");
    coinBar("cxButton6");
    // Editar on the coin now stays in browse: the rights are read again at this action.
    QCOMPARE(coins.Qmoeda().state(), Dataset::State::Browse);
    // The helpers go through live_, which still points at the administrator's form.
    live_ = ritasForm;
    QTableView *view = tables().cxGrid1DBTableView1();
    view->setFocus();
    // Column 1 is the country's description; typing there is refused like an edit.
    view->setCurrentIndex(view->model()->index(0, 1));
    typeText(view, QStringLiteral("X"));
    QCOMPARE(tables().Qdados().state(), Dataset::State::Browse);
    click(QStringLiteral("cxButton13")); // Novo
    // Insert is still allowed, so Novo enters insert state.
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
    click(QStringLiteral("cxButton17")); // Cancelar
    // One refusal from the coin form and one from the grid.
    QCOMPARE(fixture_->boxes().texts(), (QStringList{noEdit, noEdit}));

    // Given back, and the right to insert taken instead.
    fixture_->boxes().clear();
    use(admins);
    live_ = adminsForm;
    // Rita's row is still current in the administrator's form: the first tick gives edit back, the
    // second takes insert.
    run({QStringLiteral("Editar"), QStringLiteral("tick:cxDBCheckBox2"), QStringLiteral("tick:cxDBCheckBox1"),
         QStringLiteral("Guardar")});
    use(ritas);
    // cxButton5 is the coin form's Novo, refused now.
    coinBar("cxButton5"); // Novo
    QCOMPARE(coins.Qmoeda().state(), Dataset::State::Browse);
    coinBar("cxButton6");
    QCOMPARE(coins.Qmoeda().state(), Dataset::State::Edit);
    coinBar("cxButton9");
    live_ = ritasForm;
    click(QStringLiteral("cxButton13"));
    QCOMPARE(tables().Qdados().state(), Dataset::State::Browse);
    QCOMPARE(fixture_->boxes().texts(), (QStringList{QStringLiteral("Não tem permissão para inserir dados!!"),
                                                     QStringLiteral("Não tem permissão para inserir dados!!")}));
    // The global session, Rita's after use(), holds the rights read at her last action.
    QCOMPARE(session().rights.insert, false);
    QCOMPARE(session().rights.edit, true);
}

void TestConfig::twoAdministratorsDemoteEachOther_data()
{
    QTest::addColumn<int>("other"); // 0: one save after the other; 1: at the same moment, through the
                                    // program; 2: at the same moment, written plainly
    QTest::newRow("one after the other") << 0;
    QTest::newRow("at the same moment") << 1;
    QTest::newRow("at the same moment, written plainly") << 2;
}

void TestConfig::twoAdministratorsDemoteEachOther()
{
    QFETCH(int, other);
    const int ana = addUser(fixture_->db(), QStringLiteral("Ana"), QVariant(), 1);
    const int bruno = addUser(fixture_->db(), QStringLiteral("Bruno"), QVariant(), 1);
    // The plain write the other thread makes: Ana loses her right to delete.
    const QString demote = QStringLiteral("update utilizador set eliminar_dados = 0 where cod_utilizador = ?");
    const Seat anas = seat(ana);
    const Seat brunos = seat(bruno);

    // Ana, on her computer, takes Bruno's right to delete.
    use(anas);
    std::unique_ptr<TFconfig> anasConfig = openOn(*anas.connection);
    // Ana's form opens on her row; ">" moves to Bruno's and the delete tick is taken, not yet
    // saved.
    run({QStringLiteral(">"), QStringLiteral("Editar"), QStringLiteral("tick:cxDBCheckBox3")});
    QStringList expected;
    if (other == 0) {
        // Bruno does the same to Ana, and saves after her.
        use(brunos);
        std::unique_ptr<TFconfig> brunosConfig = openOn(*brunos.connection);
        run({QStringLiteral("Editar"), QStringLiteral("tick:cxDBCheckBox3")});
        use(anas);
        live_ = anasConfig.get();
        // Ana saves first, so Bruno loses the delete right before his own save.
        run({QStringLiteral("Guardar")});
        use(brunos);
        live_ = brunosConfig.get();
        // Bruno's rights are read again at his save; lacking delete now, he is refused and stays
        // in edit.
        run({QStringLiteral("Guardar")});
        expected << QStringLiteral("Não tem permissão para alterar utilizadores: falta-lhe a permissão de "
                                   "eliminar dados. Pode mudar apenas a sua própria password!!");
        QCOMPARE(users().Qutilizador().state(), Dataset::State::Edit);
    } else {
        // Bruno's save of the same to Ana is under way (written, not yet committed) when Ana saves.
        std::atomic<bool> written = false;
        // A second connection in its own thread; the transaction stays open for 1.5 s after the
        // update, holding it uncommitted.
        std::thread brunosSave([&, path = fixture_->catalogue().path()] {
            db::Connection second;
            second.setDatabase(path);
            second.inTransaction(other == 1 ? QStringList{QStringLiteral("UTILIZADOR")} : QStringList{},
                                 [&](db::Transaction &t) {
                                     t.execute(demote, {ana});
                                     written = true;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                 });
        });
        // Ana saves only once the update is written, so her save meets Bruno's uncommitted change.
        while (!written)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run({QStringLiteral("Guardar")});
        // Joined after Ana's save returns, so Bruno's commit is done before the catalogue is read.
        brunosSave.join();
        // Ana's save is refused, since with Bruno's change Bruno would keep no full user but
        // her... both rights sets would fall below all three.
        expected << kLockout;
        QCOMPARE(users().Qutilizador().state(), Dataset::State::Edit);
    }
    QCOMPARE(fixture_->boxes().texts(), expected);
    // Firebird's list() joins the names into one string; exactly one name is expected.
    const QVariant left = fixture_->db().scalar(
        QStringLiteral("select list(nome) from utilizador where inserir_dados = 1 and editar_dados = 1 and "
                       "eliminar_dados = 1"));
    // One after the other Ana keeps her rights; at the same moment Bruno's committed update wins
    // and Ana's save is refused.
    QCOMPARE(left.toString(), other == 0 ? QStringLiteral("Ana") : QStringLiteral("Bruno"));
}

void TestConfig::loginListShowsSavedUser()
{
    test::TestCatalogue &cat = fixture_->catalogue();
    addUser(cat.connection(), QStringLiteral("Admin"), QVariant(), 1);
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // The main window reads ini.ini from the current directory, so the catalogue's ini is written
    // there.
    QDir::setCurrent(work.path());
    cat.writeIni(work.path());
    {
        TFprincipal w;
        auto *list = w.findChild<QComboBox *>(QStringLiteral("cxutilizador"));
        QCOMPARE(list->count(), 1);
        // The form uses the window's own connection and has the window as parent.
        form_ = std::make_unique<TFconfig>(w.IBODatabase1(), &w);
        live_ = form_.get();
        // Each save that changes users makes the window read its login list again.
        form_->userListChanged = [&w] { w.rerunQutilizador(); };
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        run({QStringLiteral("Novo"), QStringLiteral("cxDBTextEdit1=Bruno"), QStringLiteral("pass"),
             QStringLiteral("cxpass=chave"), QStringLiteral("cxpass1=chave"), QStringLiteral("Guardar")});
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), QStringLiteral("Bruno"));
        // Reset while the window lives: the form is its child, and destroying the window first
        // would delete it under form_.
        form_.reset();

        // Bruno logs in with exactly the password given.
        list->setCurrentIndex(1);
        auto *pw = w.findChild<QLineEdit *>(QStringLiteral("cxpassword"));
        // Wrong letter case must be refused.
        QTest::keyClicks(pw, QStringLiteral("Chave"));
        w.cxButton1Click();
        QVERIFY(!w.loggedIn());
        QTest::keyClicks(pw, QStringLiteral("chave"));
        w.cxButton1Click();
        // The password exactly as given logs Bruno in.
        QVERIFY(w.loggedIn());
        QCOMPARE(session().userName, QStringLiteral("Bruno"));
    }
    // The current directory is put back after the window is gone.
    QDir::setCurrent(previous);
}

// --- lookup tables -----------------------------------------------------------------------------

void TestConfig::load(const QString &table)
{
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    auto *picker = find<QComboBox>(QStringLiteral("cxLookupComboBox1"));
    picker->setFocus();
    // Only the first word is typed; "Moeda Utilizada", for example, may first land on "Moeda de
    // Cunhagem", and a Down key reaches it.
    typeText(picker, table.section(QLatin1Char(' '), 0, 0));               // a blank would open the list
    for (int down = 0; down < 3 && picker->currentText() != table; ++down) // the next ones of that word
        QTest::keyClick(picker, Qt::Key_Down);

    // Fails if three Down keys did not reach the list asked for.
    QCOMPARE(picker->currentText(), table);
}

void TestConfig::typeCell(int row, const QString &column, const QString &text)
{
    QTableView *view = tables().cxGrid1DBTableView1();
    // The column is found by its header text; with no match `c` ends at columnCount and the index
    // is invalid.
    int c = 0;
    while (c < view->model()->columnCount() &&
           view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != column)
        ++c;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, c));
    typeText(view, text.left(1)); // the first key opens the cell's editor
    // Waits until the cell's editor, a child of the viewport, holds the focus before typing the
    // rest into it.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == view->viewport());
    typeText(QApplication::focusWidget(), text.mid(1));
    // Enter closes the editor and commits the text to the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), view); // the cell is committed once the editor closes
}

void TestConfig::tableListAndLoading()
{
    addLookup(QStringLiteral("codigo_pessoal"), QStringLiteral("AB"));
    // Inserted out of order, so the grid's order below comes from the page.
    for (const char *country : {"Portugal", "Zâmbia", "Áustria", "Espanha", "Alemanha", "África do Sul"})
        addLookup(QStringLiteral("pais"), QString::fromUtf8(country));
    open();
    auto *picker = find<QComboBox>(QStringLiteral("cxLookupComboBox1"));
    QStringList listed;
    for (int i = 0; i < picker->count(); ++i)
        listed << picker->itemText(i);
    QCOMPARE(listed, kLookupLists);
    // The statement that lists the tables does not mention a visivel column.
    QVERIFY(!TablesPage::tableListStatement(fixture_->app()).contains(QLatin1String("visivel")));
    QCOMPARE(picker->currentText(), QString());

    // Before any load the bar does nothing.
    for (const char *b : {"cxButton1", "cxButton11", "cxButton13", "cxButton18", "cxButton15", "cxButton16"})
        click(QString::fromLatin1(b));
    // With no list loaded, no bar button changed the dataset from Inactive.
    QCOMPARE(tables().Qdados().state(), Dataset::State::Inactive);

    // "Ok" before any choice loads the first list shown.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Barra_menus_tb")), Qt::LeftButton);
    // cxButton19 loads the first list shown, "Código Pessoal", holding "AB".
    click(QStringLiteral("cxButton19"));
    QTableView *view = tables().cxGrid1DBTableView1();
    QCOMPARE(view->model()->columnCount(), 2);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nº"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("AB"));

    // Choosing another list replaces the grid's rows, in the order of their descriptions, accents
    // taken as a reader takes them.
    load(QStringLiteral("País"));
    view = tables().cxGrid1DBTableView1();
    QStringList shown;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        shown << view->model()->index(r, 1).data().toString();
    // Accents do not count as letters in the order: "Áustria" comes after "Alemanha", "África do
    // Sul" first.
    QCOMPARE(shown, QString::fromUtf8("África do Sul,Alemanha,Áustria,Espanha,Portugal,Zâmbia").split(u','));
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QVERIFY(view->columnWidth(0) < view->columnWidth(1));
    QVERIFY(fixture_->boxes().requests.isEmpty());

    // The arrows move through the rows; the number takes no typing; typing into a description
    // starts editing the row.
    click(QStringLiteral("cxButton12"));
    // cxButton12 moves to the last of the six rows, cxButton1 back to the first.
    QCOMPARE(tables().Qdados().currentIndex(), 5);
    click(QStringLiteral("cxButton1"));
    QCOMPARE(tables().Qdados().currentIndex(), 0);
    const QVariant number = tables().Qdados().value(QStringLiteral("ID"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    typeText(view, QStringLiteral("9"));
    // Typing into the number opened no editor in the viewport.
    QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->parentWidget() != view->viewport());
    QCOMPARE(tables().Qdados().state(), Dataset::State::Browse);
    QCOMPARE(tables().Qdados().value(QStringLiteral("ID")), number);
    typeCell(0, QStringLiteral("Descrição"), QStringLiteral("X"));
    QCOMPARE(tables().Qdados().state(), Dataset::State::Edit);
    test::screenshot(form_.get(), QStringLiteral("config_tables"));
    // The open list is captured only when TALERIUM_SCREENSHOTS is set.
    if (!qEnvironmentVariableIsEmpty("TALERIUM_SCREENSHOTS")) { // the table list open over the page
        picker->showPopup();
        test::screenshot(picker->view()->window(), QStringLiteral("config_tables_list"));
        picker->hidePopup();
    }
}

void TestConfig::newRows_data()
{
    QTest::addColumn<QString>("descricao"); // empty: nothing typed
    QTest::addColumn<QString>("refusal");   // empty: saved
    const QString exists = QStringLiteral("Atenção este registo já existe!!");
    const QString required = QStringLiteral("Descrição é um campo obrigatório!!");
    QTest::newRow("new") << "Japão"
                         << "";
    // The duplicate check ignores letter case; the rows below show it ignores accents as well.
    QTest::newRow("same but for letter case") << "frança" << exists;
    QTest::newRow("same but for the case of an accented letter") << "CÔTE D'IVOIRE" << exists;
    QTest::newRow("same but for an accent") << "Cote d'Ivoire" << exists;
    QTest::newRow("same but for accents and case") << "SAO TOME" << exists;
    QTest::newRow("an apostrophe") << "Guiné-Bissau d'Or"
                                   << "";
    // Nothing typed and blanks only are both refused as an empty description.
    QTest::newRow("nothing typed") << "" << required;
    QTest::newRow("blanks only") << "   " << required;
    // Exactly 150 characters fit and are saved.
    QTest::newRow("as long as the column") << QString(150, QLatin1Char('x')) << "";
}

void TestConfig::newRows()
{
    QFETCH(QString, descricao);
    QFETCH(QString, refusal);
    // Three existing rows, so the new row is row 3 of the grid.
    addLookup(QStringLiteral("pais"), QStringLiteral("França"));
    addLookup(QStringLiteral("pais"), QStringLiteral("Côte d'Ivoire"));
    addLookup(QStringLiteral("pais"), QStringLiteral("São Tomé"));
    open();
    load(QStringLiteral("País"));
    click(QStringLiteral("cxButton13")); // Novo
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
    if (!descricao.isEmpty())
        typeCell(3, QStringLiteral("Descrição"), descricao);
    click(QStringLiteral("cxButton15")); // Guardar

    // Looks for the exact text typed; the row with key 0 would not count, as the key comes from
    // the database.
    const db::ResultSet stored =
        fixture_->db().query(QStringLiteral("select id from pais where descricao = ?"), {descricao});
    if (refusal.isEmpty()) {
        QVERIFY(fixture_->boxes().requests.isEmpty());
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.rows.front().value(0).toInt() > 0); // the database's key
        QCOMPARE(tables().Qdados().state(), Dataset::State::Browse);
        // The grid is read again after the save and shows the four rows.
        QCOMPARE(tables().cxGrid1DBTableView1()->model()->rowCount(), 4); // the table read again
    } else {
        QCOMPARE(fixture_->boxes().texts(), QStringList{refusal});
        QCOMPARE(fixture_->boxes().requests.front().kind, MessageRequest::Kind::Warning);
        // Refused: the three rows stay, and the row stays in insert with what was typed.
        QCOMPARE(rows(QStringLiteral("pais")), 3);
        QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
        QCOMPARE(tables().Qdados().value(QStringLiteral("DESCRICAO")).toString(),
                 descricao.isEmpty() ? QString() : descricao);
    }
}

void TestConfig::descriptionLongerThanItsColumn()
{
    // One character more than the 150 the column holds: refused in the cell and again at the save,
    // with the length; never cut.
    const QString tooLong = QString(150, QLatin1Char('y')) + QStringLiteral("z");
    const QString message =
        QStringLiteral("O campo \"Descrição\" tem 151 caracteres; o catálogo guarda no máximo 150!!");
    open();
    load(QStringLiteral("País"));
    click(QStringLiteral("cxButton13"));
    QTableView *view = tables().cxGrid1DBTableView1();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    // The table is empty, so the new row is row 0.
    typeText(view, tooLong.left(1));
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == view->viewport());
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(cell);
    typeText(cell, tooLong.mid(1));
    QCOMPARE(cell->text(), tooLong);
    QTest::keyClick(cell, Qt::Key_Return);
    // Enter shows the message once, with the length, in the cell.
    QCOMPARE(fixture_->boxes().texts(), QStringList{message});
    QTRY_COMPARE(QApplication::focusWidget(), cell); // still open, with every character typed
    QCOMPARE(cell->text(), tooLong);
    click(QStringLiteral("cxButton15")); // Guardar takes the cell's text, and refuses it
    QCOMPARE(fixture_->boxes().texts(), (QStringList{message, message}));
    // Nothing is written; the whole 151 characters stay in the row.
    QCOMPARE(rows(QStringLiteral("pais")), 0);
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
    QCOMPARE(tables().Qdados().value(QStringLiteral("DESCRICAO")).toString(), tooLong);
}

void TestConfig::editToADuplicateIsWritten()
{
    addLookup(QStringLiteral("cor"), QStringLiteral("Azul"));
    const int verde = addLookup(QStringLiteral("cor"), QStringLiteral("Verde"));
    open();
    load(QStringLiteral("Cor"));
    // cxButton12 moves to the last row, Verde, the grid's row 1.
    click(QStringLiteral("cxButton12"));
    click(QStringLiteral("cxButton18")); // Editar
    tables().cxGrid1DBTableView1()->setFocus();
    typeCell(1, QStringLiteral("Descrição"), QStringLiteral("AZUL"));
    click(QStringLiteral("cxButton15"));
    // An edit that makes a duplicate is written without a box: the check applies to new rows.
    QVERIFY(fixture_->boxes().requests.isEmpty());
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select descricao from cor where id = ?"), {verde}).toString(),
             QStringLiteral("AZUL"));
}

void TestConfig::quotedTableName()
{
    // A table whose quoted name has a blank and a mixed-case column, so the page must quote both.
    fixture_->db().executeImmediate(
        QStringLiteral("create table \"Cores antigas\" (\"ID\" integer not null primary key, \"DESCRICAO\" "
                       "varchar(60), \"Notas\" varchar(20))"));
    open();
    load(QStringLiteral("Cores antigas"));
    QTableView *view = tables().cxGrid1DBTableView1();
    // The third column, "Notas", is shown as well.
    QCOMPARE(view->model()->columnCount(), 3);
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Notas"));
    click(QStringLiteral("cxButton13"));
    typeCell(0, QStringLiteral("Descrição"), QStringLiteral("Ocre"));
    typeCell(0, QStringLiteral("Notas"), QStringLiteral("terra"));
    click(QStringLiteral("cxButton15"));
    QCOMPARE(fixture_->boxes().texts(), QStringList{});
    QCOMPARE(fixture_->db()
                 .scalar(QStringLiteral("select \"Notas\" from \"Cores antigas\" where descricao = 'Ocre'"))
                 .toString(),
             QStringLiteral("terra"));
    // Editing the saved row's mixed-case column writes it too.
    typeCell(0, QStringLiteral("Notas"), QStringLiteral("barro")); // an edit, to a mixed-case column
    click(QStringLiteral("cxButton15"));
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select \"Notas\" from \"Cores antigas\"")).toString(),
             QStringLiteral("barro"));
    click(QStringLiteral("cxButton13"));
    // A second new row as row 1, a duplicate of "Ocre" in other letter case, is refused.
    typeCell(1, QStringLiteral("Descrição"), QStringLiteral("OCRE"));
    click(QStringLiteral("cxButton15"));
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Atenção este registo já existe!!")});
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
    load(QStringLiteral("País"));
    click(QStringLiteral("cxButton13"));
    typeCell(0, QStringLiteral("Descrição"), QStringLiteral("JAPÃO"));

    // The other collector has written "Japão" and not yet committed when this one saves.
    std::atomic<bool> written = false;
    // A second connection inserts "Japão" and holds the transaction open for 1.5 s.
    std::thread other([&, path = fixture_->catalogue().path()] {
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
    // This save meets the other's uncommitted insert.
    click(QStringLiteral("cxButton15"));
    other.join();

    // Only the other collector's row is stored; this one is refused and stays in insert.
    QCOMPARE(rows(QStringLiteral("pais")), 1);
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Atenção este registo já existe!!")});
    QCOMPARE(tables().Qdados().state(), Dataset::State::Insert);
}

void TestConfig::entryInUse_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("uses"); // statements, ":id" standing for the entry's number
    QTest::addColumn<QString>("count");
    // %1 takes the column and %2 the value; ":id" is replaced by the entry's number in
    // entryInUse().
    const QString coin = QStringLiteral("insert into moeda (id, descricao_moeda, %1) values (0, 'm', %2)");
    const QString note = QStringLiteral("insert into nota (id, descricao_nota, %1) values (0, 'n', %2)");
    const QString coinHistory =
        QStringLiteral("insert into historico_moeda (id, cod_moeda, %1) values (0, (select max(id) from moeda), %2)");
    const QString noteHistory =
        QStringLiteral("insert into historico_nota (id, cod_nota, %1) values (0, (select max(id) from nota), %2)");

    // Two coins and one banknote use the country: "2 moedas e 1 nota".
    QTest::newRow("country of coins and a banknote")
        << "pais"
        << "País"
        << QStringList{coin.arg(u"cod_pais"_s, u":id"_s), coin.arg(u"cod_pais"_s, u":id"_s),
                       note.arg(u"cod_pais"_s, u":id"_s)}
        << "2 moedas e 1 nota";
    // ':id' in quotes stores the number as text, as the cor column keeps it.
    QTest::newRow("colour, kept as text") << "cor"
                                          << "Cor" << QStringList{coin.arg(u"cor"_s, u"':id'"_s)} << "1 moeda";
    // One coin with two history rows counts as one coin.
    QTest::newRow("condition, in the histories: each item once")
        << "estado"
        << "Estado"
        << QStringList{coin.arg(u"cod_estado"_s, u"null"_s), coinHistory.arg(u"cod_estado"_s, u":id"_s),
                       coinHistory.arg(u"cod_estado"_s, u":id"_s), note.arg(u"cod_estado"_s, u"null"_s),
                       noteHistory.arg(u"cod_estado"_s, u":id"_s)}
        << "1 moeda e 1 nota";
    // The coins use null in cod_pais only to exist; the currency is used in two different history
    // columns.
    QTest::newRow("currency, in any of three columns")
        << "moeda_utilizada"
        << "Moeda Utilizada"
        << QStringList{coin.arg(u"cod_pais"_s, u"null"_s), coinHistory.arg(u"moeda_compra"_s, u":id"_s),
                       coin.arg(u"cod_pais"_s, u"null"_s), coinHistory.arg(u"moeda_valor_comercial"_s, u":id"_s)}
        << "2 moedas";
    QTest::newRow("storage place of a banknote, kept as text")
        << "localizacao"
        << "Localização"
        << QStringList{note.arg(u"cod_pais"_s, u"null"_s), noteHistory.arg(u"localizacao_nota"_s, u"':id'"_s)}
        << "1 nota";
}

void TestConfig::entryInUse()
{
    QFETCH(QString, table);
    QFETCH(QString, list);
    QFETCH(QStringList, uses);
    QFETCH(QString, count);
    // "Aa em uso" sorts first, so it is the row loaded first; "Zz livre" is the last.
    const int used = addLookup(table, QStringLiteral("Aa em uso"));
    const int free = addLookup(table, QStringLiteral("Zz livre"));
    for (const QString &use : uses)
        fixture_->db().executeImmediate(QString(use).replace(QStringLiteral(":id"), QString::number(used)));
    const QString number = QStringLiteral("select count(*) from ") + table + QStringLiteral(" where id = ?");
    open();
    load(list);
    QCOMPARE(tables().Qdados().value(QStringLiteral("ID")).toInt(), used);

    // Deleting it: refused with how many items use it; the row stays.
    click(QStringLiteral("cxButton16")); // Eliminar, answered Yes
    QCOMPARE(fixture_->boxes().texts(),
             (QStringList{QStringLiteral("Deseja eliminar este registo?"),
                          QStringLiteral("Esta entrada não pode ser eliminada: é usada por ") + count + u"!!"_s}));
    // The refusal is a Warning kind request.
    QCOMPARE(fixture_->boxes().requests[1].kind, MessageRequest::Kind::Warning);
    QCOMPARE(fixture_->db().scalar(number, {used}).toInt(), 1);
    // Both rows are still in the grid.
    QCOMPARE(tables().cxGrid1DBTableView1()->model()->rowCount(), 2);

    // Renumbering it: the grid's number takes no typing, and a new number given to the row
    // otherwise is refused at the save.
    fixture_->boxes().clear();
    click(QStringLiteral("cxButton18")); // Editar
    // Set on the dataset directly, since the grid's number takes no typing.
    tables().Qdados().setValue(QStringLiteral("ID"), 9999);
    click(QStringLiteral("cxButton15")); // Guardar
    QCOMPARE(fixture_->boxes().texts(),
             QStringList{QStringLiteral("O Nº de uma entrada guardada não pode ser alterado: é usada por ") + count +
                         u"!!"_s});
    QCOMPARE(fixture_->db().scalar(number, {used}).toInt(), 1);
    QCOMPARE(fixture_->db().scalar(number, {9999}).toInt(), 0);
    // Refused: the row stays in edit with the new number.
    QCOMPARE(tables().Qdados().state(), Dataset::State::Edit);
    click(QStringLiteral("cxButton17")); // Cancelar

    // An entry nothing uses goes.
    fixture_->boxes().clear();
    // The last row is the entry nothing uses.
    click(QStringLiteral("cxButton12")); // the last row
    QCOMPARE(tables().Qdados().value(QStringLiteral("ID")).toInt(), free);
    click(QStringLiteral("cxButton16"));
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Deseja eliminar este registo?")});
    // It is deleted after the question alone.
    QCOMPARE(fixture_->db().scalar(number, {free}).toInt(), 0);
}

// --- the forms that open it --------------------------------------------------------------------

void TestConfig::itemFormSeesNewEntryAfterClosing()
{
    addLookup(QStringLiteral("cor"), QStringLiteral("Azul"));
    bool added = false;
    ItemFormOpeners openers;
    // The coin form asks this opener for its configuration form, which the test then drives
    // through live_.
    openers.configuration = [&](ItemForm &caller) -> std::unique_ptr<QDialog> {
        auto form = std::make_unique<TFconfig>(fixture_->app(), &caller);
        live_ = form.get();
        // A zero timer runs the steps once the event loop turns again after the form is returned,
        // then accept() closes the form.
        QTimer::singleShot(0, form.get(), [&] {
            live_->activateWindow();
            if (QTest::qWaitForWindowActive(live_)) {
                load(QStringLiteral("Cor"));
                click(QStringLiteral("cxButton13"));
                typeCell(1, QStringLiteral("Descrição"), QStringLiteral("Furta-cor"));
                click(QStringLiteral("cxButton15"));
                // rows() with a filter counts only the new description.
                added = rows(QStringLiteral("cor where descricao = 'Furta-cor'")) == 1;
            }
            live_->accept();
        });
        return form;
    };
    TFmoeda coins(fixture_->app(), openers);
    coins.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coins));
    // cxButton21 opens the configuration form through the openers.
    QTest::mouseClick(test::find<QPushButton>(&coins, "cxButton21"), Qt::LeftButton);
    QVERIFY(added);
    auto *cor = test::find<QComboBox>(&coins, "cxDBLookupComboBox7");
    QVERIFY(cor);
    QCOMPARE(fixture_->boxes().texts(), QStringList{});
    // After the form closes the colour list of the coin form holds the new entry.
    QVERIFY(cor->findText(QStringLiteral("Furta-cor")) >= 0);
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
