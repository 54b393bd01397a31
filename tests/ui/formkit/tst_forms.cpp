// The bound editors and the grid over a dataset, against a real catalogue: lookup codes, typing
// refused in browse state and beyond a column's length, the right to edit at the first key, and
// the model's own consistency.
#include "data/auth/session.h"
#include "data/db/dataset.h"
#include "ui/formkit/boundeditors.h"
#include "ui/formkit/datasetgrid.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tal;
using State = Dataset::State;

// Each test gets a fresh catalogue through FormFixture, plus a dataset over contactos that only
// some tests use.
class TestForms : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookupBoxStoresTheCode_data();
    void lookupBoxStoresTheCode();
    void lineEditRefusesBrowseAndOverlength();
    void gridTypingNeedsTheRightToEdit();
    void gridModelIsConsistent();

private:
    // An optional, so that init() can build a new fixture and cleanup() can destroy it between
    // test functions.
    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<Dataset> ds_;
};

void TestForms::init()
{
    fixture_.emplace();
    ds_ = std::make_unique<Dataset>(fixture_->app(), QStringLiteral("contactos"), QStringLiteral("ID"));
}

void TestForms::cleanup()
{
    // The dataset goes first because it holds the fixture's program connection; the fixture, which
    // resets the session, goes last.
    ds_.reset();
    fixture_.reset();
}

void TestForms::lookupBoxStoresTheCode_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("lookupTable");
    QTest::addColumn<bool>("textColumn");
    // Each row names a column of moeda and its lookup list. textColumn marks a column that stores
    // the code as text.
    QTest::newRow("integer column") << QStringLiteral("COD_PAIS") << QStringLiteral("pais") << false;
    QTest::newRow("text column") << QStringLiteral("VALOR_CUNHAGEM") << QStringLiteral("valor_cunhagem") << true;
}

void TestForms::lookupBoxStoresTheCode()
{
    QFETCH(QString, field);
    QFETCH(QString, lookupTable);
    QFETCH(bool, textColumn);
    auto &c = fixture_->db();
    int ids[2];
    int n = 0;
    // Rows go in through the test's own connection with id 0, and the key actually stored comes
    // back through returning.
    for (const char *text : {"Suíça", "Espanha"})
        ids[n++] = c.execute(QStringLiteral("insert into ") + lookupTable +
                                 QStringLiteral(" (id, descricao) values (0, ?) returning id"),
                             {QString::fromUtf8(text)})
                       .returning[0]
                       .toInt();
    // 999 in the column's own type, a code that no list row holds.
    const QVariant unknown = textColumn ? QVariant(QStringLiteral("999")) : QVariant(999);
    // A code whose entry is gone: only a catalogue without the list's foreign key (one made
    // elsewhere, as it was) can hold it in an integer column.
    if (!textColumn)
        c.executeImmediate(QStringLiteral("alter table moeda drop constraint fk_moeda_pais"));
    c.execute(QStringLiteral("insert into moeda (id, ") + field + QStringLiteral(") values (0, ?)"), {unknown});
    Dataset coins(fixture_->app(), QStringLiteral("moeda"), QStringLiteral("ID"));
    Dataset lookup(fixture_->app(), lookupTable, QStringLiteral("ID"));
    coins.openTable();
    // Ordered by descricao, so Espanha (ids[1]) is item 0 and Suíça is item 1.
    lookup.openQuery(QStringLiteral("select * from ") + lookupTable + QStringLiteral(" order by descricao"));
    BoundLookupBox box(coins, field, lookup);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), QStringLiteral("Espanha"));
    QCOMPARE(box.currentIndex(), -1); // a code the list does not hold shows nothing
    QCOMPARE(box.currentText(), QString());

    // The dataset is in browse state, so the key changes neither the box nor the field.
    QTest::keyClick(&box, Qt::Key_Down); // browse: refused
    QCOMPARE(coins.value(field), unknown);
    coins.edit();
    // In edit state, Down moves from no selection to item 0 and stores Espanha's key: as text
    // (e.g. "5") in a text column, as an integer otherwise.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.currentText(), QStringLiteral("Espanha"));
    QCOMPARE(coins.value(field), textColumn ? QVariant(QString::number(ids[1])) : QVariant(ids[1]));
    coins.post();
    // Read back as text from the catalogue, so both kinds of column compare the same way.
    QCOMPARE(c.scalar(QStringLiteral("select ") + field + QStringLiteral(" from moeda")).toString(),
             QString::number(ids[1]));
    QCOMPARE(box.currentText(), QStringLiteral("Espanha"));
}

void TestForms::lineEditRefusesBrowseAndOverlength()
{
    ds_->openTable(); // an empty book still knows its columns
    BoundLineEdit edit(*ds_, QStringLiteral("CONTACTO1"));
    // The limit comes from the length of the CONTACTO1 column, known even with no rows.
    QCOMPARE(edit.maxLength(), 50);
    // Still in browse state: the keys are dropped and typing does not start an edit.
    QTest::keyClicks(&edit, QStringLiteral("123"));
    QCOMPARE(edit.text(), QString());
    QCOMPARE(ds_->state(), State::Browse);
    ds_->append();
    // After append, the editor accepts only the first 50 of the 60 nines.
    QTest::keyClicks(&edit, QString(60, QLatin1Char('9')));
    QCOMPARE(ds_->value(QStringLiteral("CONTACTO1")).toString().size(), 50);
}

void TestForms::gridTypingNeedsTheRightToEdit()
{
    test::FakeMessages &boxes = fixture_->boxes();
    auto &c = fixture_->db();
    c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"), {QStringLiteral("Portugal")});
    Dataset rows(fixture_->app(), QStringLiteral("pais"), QStringLiteral("ID"));
    rows.setAfterPost(Dataset::AfterPost::Rerun);
    rows.openQuery(QStringLiteral("select * from pais order by id"));
    QTableView view;
    // The view owns the model. With autoEdit, a key typed over a cell is meant to start editing,
    // as the second half of the test checks.
    auto *model = new DatasetModel(rows, {{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}}, &view);
    model->setAutoEdit(true);
    bindGrid(&view, model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    view.setCurrentIndex(model->index(0, 0));

    // With the second of the three rights off, the key is refused: one message box, no editor, and
    // the row stays in browse.
    session().rights = {true, false, true};
    QTest::keyClick(&view, Qt::Key_X);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Não tem permissão para editar dados!!")});
    QVERIFY(!view.findChild<QLineEdit *>()); // no cell editor to type into
    QCOMPARE(rows.state(), State::Browse);

    // With the rights back to their defaults, Shift+E opens the cell editor with E already in it,
    // so the typed spanha completes Espanha.
    session().rights = {};
    boxes.clear();
    QTest::keyClick(&view, 'E', Qt::ShiftModifier);
    // The editor opens through the event loop, so the test waits for the focus to move rather than
    // checking it once.
    QTRY_VERIFY(QApplication::focusWidget() != &view);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("spanha"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(rows.state(), State::Edit); // the editor hands its text over once Enter is through
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(rows.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Espanha"));
}

void TestForms::gridModelIsConsistent()
{
    // Qt's own checker watches the model through opening, typing, inserting, saving and deleting.
    auto &c = fixture_->db();
    for (const char *text : {"Portugal", "Espanha"})
        c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"), {QString::fromUtf8(text)});
    Dataset rows(fixture_->app(), QStringLiteral("pais"), QStringLiteral("ID"));
    rows.setAfterPost(Dataset::AfterPost::Rerun);
    QTableView view;
    // The model lives its whole life under QAbstractItemModelTester, so every signal caused by the
    // steps below is checked.
    auto *model = new DatasetModel(rows,
                                   {{QStringLiteral("ID"), QStringLiteral("Nº"), GridColumn::Kind::Integer},
                                    {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}},
                                   &view);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    bindGrid(&view, model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    // A description typed over a cell's text and committed with Enter, as a collector does.
    const auto typeDescription = [&](int row, const QString &text) {
        const QModelIndex at = model->index(row, 1);
        view.setCurrentIndex(at);
        // F2 opens the editor on the current cell; Ctrl+A and Delete clear its old text before
        // typeText().
        QTest::keyClick(&view, Qt::Key_F2);
        QWidget *editor = view.indexWidget(at);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        test::typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };

    rows.openQuery(QStringLiteral("select * from pais order by id"));
    QCOMPARE(model->rowCount(), 2);
    rows.edit();
    // The dataset is put in edit state before the editor opens on row 0.
    typeDescription(0, QStringLiteral("Portugal continental"));
    // the editor hands its text over once Enter is through
    QTRY_COMPARE(rows.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Portugal continental"));
    rows.post();
    // append adds an empty third row to the model before anything is saved.
    rows.append();
    QCOMPARE(model->rowCount(), 3);
    typeDescription(2, QStringLiteral("França"));
    QTRY_COMPARE(rows.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("França"));
    rows.post();
    // After post the query is rerun (AfterPost::Rerun) and still gives three rows, ordered by id.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pais where descricao in (?, ?)"),
                      {QStringLiteral("Portugal continental"), QStringLiteral("França")})
                 .toInt(),
             2);
    // remove drops the current row, leaving two; close then empties the model.
    rows.remove();
    QCOMPARE(model->rowCount(), 2);
    rows.close();
    QCOMPARE(model->rowCount(), 0);
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
