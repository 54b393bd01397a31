// The contacts book driven through its widgets, by object name, against a real catalogue.
#include "contacts/Ucontactos.h"
#include "data/auth/session.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>

using namespace tal;
using tal::test::typeText;

// Drives the contacts form through its widgets, found by object name, and checks the result in the
// message-box log and in the database. QtTest calls init before and cleanup after every test
// function and every data row, so each case starts with a newly built fixture and no form.
class TestContacts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnTheFirstContact();
    void newContactIsSavedAndCurrent();
    void emptyNameIsRefused();
    void erasedNameKeepsTheStoredOne();
    void movingSavesWithoutTheSuccessMessage();
    void enterMovesOnButNotInTheNotes();
    void typingIsRefusedInBrowse();
    void deleteAsksAnInformationQuestion();
    void rightsAreEnforced_data();
    void rightsAreEnforced();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();

private:
    void open();
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Looks up a child of form_ by object name, so it needs open() to have run first; before that
    // form_ is null.
    template <typename T> T *find(QAnyStringView name) const { return test::find<T>(form_.get(), name); }
    QLineEdit *nome() const { return find<QLineEdit>("cxDBTextEdit2"); }
    int count() { return fixture_->db().scalar(QStringLiteral("select count(*) from contactos")).toInt(); }
    // Passes 0 as the id and reads back the key from the returning clause. Tests compare the
    // form's ID box against this returned value, not against 0.
    int add(const QString &name)
    {
        return fixture_->db()
            .execute(QStringLiteral("insert into contactos (id, nome) values (0, ?) returning id"), {name})
            .returning[0]
            .toInt();
    }

    // Held in an optional so that init and cleanup can build and destroy it once per case.
    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<TFcontactos> form_;
};

void TestContacts::init()
{
    fixture_.emplace();
}

void TestContacts::cleanup()
{
    // The form goes first: it was created from the fixture's app, so it must not outlive the
    // fixture.
    form_.reset();
    fixture_.reset();
}

// Tests add their rows before calling this, so the form sees them when it opens. Waiting for
// exposure and activating the window lets the clicks and the QApplication::focusWidget checks act
// on a visible, active window.
void TestContacts::open()
{
    form_ = std::make_unique<TFcontactos>(fixture_->app());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
}

// With two rows added, the form opens on the first one. Its key appears in the read-only ID box,
// and size, field length and tooltip are fixed.
void TestContacts::opensOnTheFirstContact()
{
    const int first = add(QStringLiteral("Ana Sousa"));
    add(QStringLiteral("Bruno"));
    open();
    QCOMPARE(nome()->text(), QStringLiteral("Ana Sousa"));
    QCOMPARE(find<QLineEdit>("cxDBTextEdit1")->text(), QString::number(first));
    QVERIFY(find<QLineEdit>("cxDBTextEdit1")->isReadOnly());
    QCOMPARE(form_->size(), QSize(610, 384));
    QCOMPARE(find<QLineEdit>("cxDBTextEdit9")->maxLength(), 50);
    QCOMPARE(find<QPushButton>("cxButton12")->toolTip(), QStringLiteral("Primeiro Registo"));
}

// Novo, typing, then Guardar gives exactly one Information box and a return to Browse. The ID box
// then shows the largest key in the table, which is the new row.
void TestContacts::newContactIsSavedAndCurrent()
{
    add(QStringLiteral("Ana"));
    open();
    click("cxButton16"); // Novo
    typeText(nome(), QStringLiteral("Zé Conceição"));
    QTest::keyClicks(find<QLineEdit>("cxDBTextEdit3"), QStringLiteral("Rua das Flores, 3"));
    click("cxButton17"); // Guardar
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Registo guardado com sucesso!!")});
    QCOMPARE(fixture_->boxes().requests[0].kind, MessageRequest::Kind::Information);
    QCOMPARE(form_->Qcontactos().state(), Dataset::State::Browse);
    const int key = fixture_->db().scalar(QStringLiteral("select max(id) from contactos")).toInt();
    QCOMPARE(find<QLineEdit>("cxDBTextEdit1")->text(), QString::number(key));
    QCOMPARE(nome()->text(), QStringLiteral("Zé Conceição"));
    test::screenshot(form_.get(), QStringLiteral("contacts"));
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select nome from contactos where id = ?"), {key}).toString(),
             QStringLiteral("Zé Conceição"));
}

// Saving an insert with an empty name raises one Warning with only Ok. The dataset stays in
// Insert, the other typed field keeps "Lisboa", and no row is written.
void TestContacts::emptyNameIsRefused()
{
    open();
    click("cxButton16");
    QTest::keyClicks(find<QLineEdit>("cxDBTextEdit5"), QStringLiteral("Lisboa"));
    click("cxButton17");
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("O Nome é um campo obrigatório!!")});
    QCOMPARE(fixture_->boxes().requests[0].kind, MessageRequest::Kind::Warning);
    QCOMPARE(fixture_->boxes().requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(form_->Qcontactos().state(), Dataset::State::Insert);
    QCOMPARE(find<QLineEdit>("cxDBTextEdit5")->text(), QStringLiteral("Lisboa"));
    // QTRY_COMPARE because focus may only move back to the name box after pending events are
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), nome());
    QCOMPARE(count(), 0);
}

// Clearing the name of a stored contact is refused with the same warning, and the database still
// holds "Ana". Cancelar then restores the field and returns to Browse.
void TestContacts::erasedNameKeepsTheStoredOne()
{
    const int a = add(QStringLiteral("Ana"));
    open();
    click("cxButton20"); // Editar
    nome()->setFocus();
    nome()->selectAll();
    QTest::keyClick(nome(), Qt::Key_Delete);
    click("cxButton17");
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("O Nome é um campo obrigatório!!")});
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select nome from contactos where id = ?"), {a}).toString(),
             QStringLiteral("Ana"));
    click("cxButton19"); // Cancelar
    QCOMPARE(nome()->text(), QStringLiteral("Ana"));
    QCOMPARE(form_->Qcontactos().state(), Dataset::State::Browse);
}

// Editing the first row and pressing ">" stores the email with no message box at all, and the form
// moves on to "Bruno".
void TestContacts::movingSavesWithoutTheSuccessMessage()
{
    const int a = add(QStringLiteral("Ana"));
    add(QStringLiteral("Bruno"));
    open();
    click("cxButton20");
    QTest::keyClicks(find<QLineEdit>("cxDBTextEdit8"), QStringLiteral("ana@exemplo.pt"));
    click("cxButton14"); // >
    QVERIFY(fixture_->boxes().texts().isEmpty());
    QCOMPARE(nome()->text(), QStringLiteral("Bruno"));
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select email from contactos where id = ?"), {a}).toString(),
             QStringLiteral("ana@exemplo.pt"));

    // "Novo", nothing typed, "<": the empty row goes without a save and without a message.
    click("cxButton16");
    // After this "<", count stays 2, so the blank new row is never inserted.
    click("cxButton13");
    QVERIFY(fixture_->boxes().texts().isEmpty());
    QCOMPARE(count(), 2);
}

// Return on the last line edit moves focus to the memo. Inside the memo, Return inserts a newline
// instead, so the text becomes "linha 1\nlinha 2" and focus stays put.
void TestContacts::enterMovesOnButNotInTheNotes()
{
    add(QStringLiteral("Ana"));
    open();
    click("cxButton20");
    auto *contacto3 = find<QLineEdit>("cxDBTextEdit11");
    auto *notes = find<QPlainTextEdit>("cxDBMemo1");
    contacto3->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), contacto3);
    QTest::keyClick(contacto3, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), notes);
    QTest::keyClicks(notes, QStringLiteral("linha 1"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("linha 2"));
    QCOMPARE(QApplication::focusWidget(), notes);
    QCOMPARE(notes->toPlainText(), QStringLiteral("linha 1\nlinha 2"));

    // Enter on the ID box goes to the name, the next control in tab order.
    auto *id = find<QLineEdit>("cxDBTextEdit1");
    id->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), id);
    // Key_Enter (keypad) is used here, where Return was used above, so both keys are covered.
    QTest::keyClick(id, Qt::Key_Enter);
    QTRY_COMPARE(QApplication::focusWidget(), nome());
}

// In Browse, keystrokes leave the name unchanged. Guardar and Cancelar do nothing and show no
// message.
void TestContacts::typingIsRefusedInBrowse()
{
    add(QStringLiteral("Ana"));
    open();
    QTest::keyClicks(nome(), QStringLiteral("xyz"));
    QCOMPARE(nome()->text(), QStringLiteral("Ana"));
    click("cxButton17"); // Guardar in browse: nothing, no message
    click("cxButton19");
    QVERIFY(fixture_->boxes().texts().isEmpty());
    QCOMPARE(form_->Qcontactos().state(), Dataset::State::Browse);
}

void TestContacts::deleteAsksAnInformationQuestion()
{
    open();
    click("cxButton18"); // an empty book: nothing at all
    QVERIFY(fixture_->boxes().texts().isEmpty());
    // The form is closed and reopened so that it sees the two rows added below.
    form_.reset();

    add(QStringLiteral("Ana"));
    add(QStringLiteral("Bruno"));
    open();
    // Answers are handed out in order: the first delete gets No and leaves 2 rows; the second gets
    // Yes and leaves 1, with "Bruno" becoming current.
    fixture_->boxes().answers = {QMessageBox::No, QMessageBox::Yes};
    click("cxButton18");
    QCOMPARE(count(), 2);
    QCOMPARE(fixture_->boxes().requests[0].text, QStringLiteral("Deseja eliminar este registo?"));
    QCOMPARE(fixture_->boxes().requests[0].kind, MessageRequest::Kind::Information);
    QCOMPARE(fixture_->boxes().requests[0].buttons, QMessageBox::Yes | QMessageBox::No);
    click("cxButton18");
    QCOMPARE(count(), 1);
    QCOMPARE(nome()->text(), QStringLiteral("Bruno"));
}

// Each row clears one AccessRights flag. The expected warning shows the order: the first flag is
// insert, the second edit, the third delete.
void TestContacts::rightsAreEnforced_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("emptyBook");
    QTest::addColumn<AccessRights>("rights");
    QTest::addColumn<QString>("warning");
    const QString insert = QStringLiteral("Não tem permissão para inserir dados!!");
    const QString edit = QStringLiteral("Não tem permissão para editar dados!!");
    QTest::newRow("Novo") << QByteArray("cxButton16") << false << AccessRights{false, true, true} << insert;
    QTest::newRow("Editar") << QByteArray("cxButton20") << false << AccessRights{true, false, true} << edit;
    QTest::newRow("Eliminar") << QByteArray("cxButton18") << false << AccessRights{true, true, false}
                              << QStringLiteral("Não tem permissão para eliminar dados!!");
    // On an empty book "Editar" starts a new row: it needs both rights.
    QTest::newRow("Editar, empty, no edit")
        << QByteArray("cxButton20") << true << AccessRights{true, false, true} << edit;
    QTest::newRow("Editar, empty, no insert")
        << QByteArray("cxButton20") << true << AccessRights{false, true, true} << insert;
}

void TestContacts::rightsAreEnforced()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, emptyBook);
    QFETCH(AccessRights, rights);
    QFETCH(QString, warning);
    if (!emptyBook)
        add(QStringLiteral("Ana"));
    // Rights go on the session before the form opens and before the click.
    session().rights = rights;
    open();
    click(button.constData());
    // A refused action shows one Ok-only warning, stays in Browse and leaves the row count as it
    // was: 0 for an empty book, 1 otherwise.
    QCOMPARE(fixture_->boxes().texts(), QStringList{warning});
    QCOMPARE(fixture_->boxes().requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(form_->Qcontactos().state(), Dataset::State::Browse);
    QCOMPARE(count(), emptyBook ? 0 : 1);
}

// The answer is stored as an int and cast back to StandardButton, where it is queued for the close
// question.
void TestContacts::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("stored");
    // Yes saves "Ana Maria" and closes; No closes and keeps "Ana"; Cancel keeps the form open with
    // the edit still shown.
    QTest::newRow("Yes saves") << int(QMessageBox::Yes) << false << QStringLiteral("Ana Maria");
    QTest::newRow("No abandons") << int(QMessageBox::No) << false << QStringLiteral("Ana");
    QTest::newRow("Cancel keeps the form") << int(QMessageBox::Cancel) << true << QStringLiteral("Ana");
}

void TestContacts::closingAsksAboutUnsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, staysOpen);
    QFETCH(QString, stored);
    const int a = add(QStringLiteral("Ana"));
    open();
    click("cxButton20");
    nome()->setFocus();
    // The cursor moves to the end without selecting, so " Maria" is appended, giving "Ana Maria".
    nome()->end(false);
    QTest::keyClicks(nome(), QStringLiteral(" Maria"));
    fixture_->boxes().answers = {QMessageBox::StandardButton(answer)};
    // Closing with an unsaved edit asks exactly one question, answered by the queued button.
    form_->close();
    QCOMPARE(fixture_->boxes().texts(), QStringList{QStringLiteral("Deseja guardar as alterações?")});
    QCOMPARE(form_->isVisible(), staysOpen);
    QCOMPARE(fixture_->db().scalar(QStringLiteral("select nome from contactos where id = ?"), {a}).toString(), stored);
    if (staysOpen)
        QCOMPARE(nome()->text(), QStringLiteral("Ana Maria"));
}

// QTEST_MAIN builds the application object and runs every private slot as a test.
QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
