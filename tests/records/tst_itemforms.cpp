// The coin and banknote forms driven through their controls, by object name, against real
// catalogues: personal numbers, the delete refusal, the history grid, photos and the opening steps.
// Every test runs once for each kind (the global data of initTestCase_data).
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "records/historygrid.h"
#include "records/photobox.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/rowlock.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace tal;
using tal::test::typeText;
using namespace Qt::StringLiterals;

namespace {

/// Writes a small picture; its format follows the file's extension (PNG when it has none).
void writePicture(const QString &path, QColor colour, QSize size = QSize(40, 20))
{
    // RGB32 carries no alpha, so every pixel gets the same opaque colour, and a lossy format such
    // as JPEG can still store it with only small shifts in the channels.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The lowercased suffix is passed as the format name, so "a.JPG" is written as "jpg" and
    // "c.Jpeg" as "jpeg"; a name with no suffix, such as "digitalizada", falls back to PNG so that
    // a readable picture still exists.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    QVERIFY2(image.save(path, suffix.isEmpty() ? "PNG" : suffix.constData()), qPrintable(path));
}

/// Colours equal but for what a lossy format changes.
bool near(QColor a, QColor b)
{
    // Each of red, green and blue may differ by up to 4 of 255, and alpha is not compared. For
    // example, pure red (255,0,0) read back from a JPEG as (252,3,1) still counts as near.
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}

// The order in which the form's lookup datasets emit rowsReset when the form is first shown. Each
// entry is a name from lookupQueryNames(), and lookupListsOpenAndRereadInOrder compares the
// recorded sequence with this list as it stands.
const char *const kLookupOrder[] = {
    "Qepoca",       "Qformato",        "Qmetal",    "Qestado",          "Qpais",
    "Qcomplemento", "Qcoleccao",       "Qsituacao", "Qlocal_aquisicao", "Qmoeda_utilizada",
    "Qlocalizacao", "Qcodigo_pessoal", "Qcor",      "Qvalor_cunhagem",  "Qmoeda_cunhagem",
};

// The order of the second read, after the configuration dialog: the same fifteen names as
// kLookupOrder, but with Qpais moved from fifth place to first.
const char *const kRereadOrder[] = {
    "Qpais",        "Qepoca",          "Qformato",  "Qmetal",           "Qestado",
    "Qcomplemento", "Qcoleccao",       "Qsituacao", "Qlocal_aquisicao", "Qmoeda_utilizada",
    "Qlocalizacao", "Qcodigo_pessoal", "Qcor",      "Qvalor_cunhagem",  "Qmoeda_cunhagem",
};

} // namespace

// Each private slot is a QtTest test function, run in declaration order. init and cleanup wrap
// every one of them with a fresh fixture, temporary folders and form, and the global rows of
// initTestCase_data run each test once for coins and once for banknotes.
class TestItemForms : public QObject {
    Q_OBJECT

private slots:
    // Global data: every test function, including those with their own _data rows, runs once for
    // each global row, and QFETCH_GLOBAL reads that row's columns.
    void initTestCase_data();
    // Runs before each test function and each data row, so no form, folder or catalogue row is
    // shared between runs.
    void init();
    void cleanup();

    void personalNumbering();
    void numberedByTheFormWithoutTheTrigger();
    void concurrentSavesTakeDistinctNumbers();
    void deleteRefusedWhileHistoryExists();
    void historyFollowsTheItem();
    void historyRowOfANewItemSavesTheItemFirst();
    void historyRowStaysWhenTheItemIsRefused();
    void savingTheItemKeepsItsPendingHistoryRow();
    void historyRowWithoutAnyItemIsRefused();
    void enterInTheGridGoesFromCellToCell();
    // Local rows are combined with each global row, so typedCells runs twelve rows for coins and
    // twelve for banknotes.
    void typedCells_data();
    void typedCells();
    void refusedCellStaysOpen_data();
    void refusedCellStaysOpen();
    void refusedCellUnderQtsOwnBox();
    void passingThroughChangesNothing();
    void textTheCatalogueCannotHold();
    void anotherUsersChangeIsNotOverwritten();
    void rowHeldByAnotherUser();
    void historyOfAnItemDeletedElsewhere();
    void escapeDoesNotClose();
    void photoFileNames_data();
    void photoFileNames();
    void photoOfANewItemCarriesItsKey_data();
    void photoOfANewItemCarriesItsKey();
    void replacingAndForgettingPhotos();
    void failedPhotoCopyKeepsTheOldPhoto();
    void photoActionsInBrowse();
    void lookupListsOpenAndRereadInOrder();
    void searchOpensOnTheCallingForm();
    void openAtPositionsBeforeShowing();
    void focusOrderAndEnter();
    void screenLayout();
    void screenshots();

private:
    // --- the catalogue ---
    QString table() const { return banknote_ ? QStringLiteral("nota") : QStringLiteral("moeda"); }
    // The table of the kind not under test. personalNumbering uses it to show that personal
    // numbers are counted separately for each kind.
    QString otherTable() const { return banknote_ ? QStringLiteral("moeda") : QStringLiteral("nota"); }
    // For coins this gives historico_moeda, and for banknotes historico_nota.
    QString historyTable() const { return QStringLiteral("historico_") + table(); }
    // The history table's column that holds the item's id. Every history insert and query here
    // links or filters by it.
    QString link() const { return banknote_ ? QStringLiteral("COD_NOTA") : QStringLiteral("COD_MOEDA"); }
    QString description() const
    {
        // The item's description column, which the form edits through cxTextEdit1.
        return banknote_ ? QStringLiteral("DESCRICAO_NOTA") : QStringLiteral("DESCRICAO_MOEDA");
    }
    // Adds a row to a lookup table through the fixture and returns its id, which tests pass to
    // setCell or compare with stored codes.
    int addLookup(const QString &table, const QString &text) { return fixture_->addLookup(table, text); }
    // Inserts straight into the catalogue, bypassing the form. With the default id of 0 the
    // catalogue picks the key, and the returning clause reports it; a given id such as 12 or 40 is
    // kept, as the photo tests rely on. The code and number default to invalid variants.
    int addItem(const QString &text, int id = 0, const QVariant &code = {}, const QVariant &number = {})
    {
        return db()
            .execute(QStringLiteral("insert into ") + table() + QStringLiteral(" (id, ") + description() +
                         QStringLiteral(", cod_pessoal, num_cod_pessoal) values (?, ?, ?, ?) returning id"),
                     {id, text, code, number})
            .returning[0]
            .toInt();
    }
    // One history row whose collection value and purchase value are both `value`, with a quantity
    // of 1. Because both columns carry the amount, a footer that sums either one gives the same
    // total.
    void addHistory(int item, double value)
    {
        db().execute(QStringLiteral("insert into ") + historyTable() + QStringLiteral(" (id, ") + link() +
                         QStringLiteral(", valor_comercial, valor_compra, qtd) values (0, ?, ?, ?, 1)"),
                     {item, value, value});
    }
    // Reads one column of one item through the test's own connection. When the row is gone the
    // result is null, which personalNumbering uses to check a delete.
    QVariant itemValue(int id, const QString &column)
    {
        return db().scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") + table() +
                               QStringLiteral(" where id = ?"),
                           {id});
    }
    // `what` is appended after "from" as it is, so it is normally a table name.
    int count(const QString &what) { return db().scalar(QStringLiteral("select count(*) from ") + what).toInt(); }
    db::Connection &db() { return fixture_->db(); }
    test::FakeMessages &boxes() { return fixture_->boxes(); }

    // --- the form ---
    void open(bool show = true, ItemFormOpeners openers = {})
    {
        // Assigning form_ destroys any previous form first, so a test such as
        // openAtPositionsBeforeShowing can open twice. The openers are moved into the new form.
        if (banknote_)
            form_ = std::make_unique<TFnota>(fixture_->app(), std::move(openers));
        else
            form_ = std::make_unique<TFmoeda>(fixture_->app(), std::move(openers));
        // With show false, a test can connect to the datasets or call openAt before showing starts
        // the form's opening reads.
        if (show)
            form_->show();
    }
    template <typename T> T *find(QAnyStringView name) const { return test::find<T>(form_.get(), name); }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    // combo is the lookup list found by object name.
    void choose(const char *box, const QString &text)
    {
        auto *combo = find<QComboBox>(QLatin1String(box));
        // at is the index of the entry whose text matches exactly.
        const int at = combo->findText(text);
        // A text that the list does not hold fails here and ends only this helper.
        QVERIFY2(at >= 0, qPrintable(text));
        combo->setCurrentIndex(at);
        // setCurrentIndex does not emit activated, so it is emitted by hand, as a user's pick
        // would emit it.
        emit combo->activated(at);
    }
    // Delete is how the tests empty a lookup; personalNumbering shows that this leaves cod_pessoal
    // null.
    void clearChoice(const char *box) { QTest::keyClick(find<QComboBox>(QLatin1String(box)), Qt::Key_Delete); }
    void typeInto(const char *editor, const QString &text) { typeText(find<QWidget>(QLatin1String(editor)), text); }
    // Reads a QLineEdit, so it suits only line editors such as the key (cxTextEdit6), the
    // description (cxTextEdit1) and the number (cxDBTextEdit5).
    QString shown(const char *editor) { return find<QLineEdit>(QLatin1String(editor))->text(); }
    void trigger(const char *action) { find<QAction>(QLatin1String(action))->trigger(); }
    /// A new item through the main bar, with a description and (when given) a personal code.
    int newItem(const QString &text, const QString &code = QString())
    {
        // cxButton5 starts a new item and cxButton7 saves it, as the tests' later checks of the
        // stored rows show.
        click("cxButton5");
        typeInto("cxTextEdit1", text);
        if (!code.isEmpty())
            choose("cxDBLookupComboBox3", code);
        click("cxButton7");
        // After the save the main dataset stands on the new row, so its ID field holds the key the
        // catalogue has just given.
        return form_->mainQuery().value(QStringLiteral("ID")).toInt();
    }
    HistoryGrid *grid() const { return find<HistoryGrid>(QStringLiteral("cxGrid1")); }
    int gridColumn(const QString &caption) const
    {
        // Matches a column by the caption its header shows, not by field name. The first column
        // with that caption wins.
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
                return c;
        // An unknown caption stops the whole test run rather than failing one check, so every
        // caller must pass a caption the grid really shows.
        qFatal("no column %s", qPrintable(caption));
    }
    /// Opens the editor of a cell of the history's current row as a collector does (F2 on the cell).
    QWidget *openCell(const QString &caption)
    {
        QTableView *view = grid()->view();
        // The row comes from the history dataset's current row, so the grid and the dataset must
        // agree on which row is current.
        const QModelIndex at = grid()->model()->index(form_->historyQuery().currentIndex(), gridColumn(caption));
        view->setFocus();
        view->setCurrentIndex(at);
        // F2 opens the delegate's editor on the current cell; the view must have focus for the key
        // to reach it.
        QTest::keyClick(view, Qt::Key_F2);
        // An open editor is found as the view's index widget for that cell. If none is there, the
        // run stops.
        QWidget *editor = view->indexWidget(at);
        if (!editor)
            qFatal("the cell %s did not open", qPrintable(caption));
        return editor;
    }
    /// Types `text` over what a history cell holds and commits it with `commit`: a line editor is
    /// emptied first; a list takes the text as keys, as it finds an entry by its first letters.
    QWidget *typeCell(const QString &caption, const QString &text, Qt::Key commit = Qt::Key_Return)
    {
        QWidget *editor = openCell(caption);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // Ctrl+A and then Delete empty the line, so the typed text replaces the old value
            // instead of being added to it.
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(line, Qt::Key_Delete);
        }
        // Any other editor, such as a lookup list, receives the text as keystrokes on top of what
        // it shows.
        typeText(editor, text);
        // The commit key is a parameter so that refusedCellStaysOpen can test both Return and Tab.
        QTest::keyClick(editor, commit);
        return editor;
    }
    /// Types a value into a cell as the collector would write it in the system's locale.
    void setCell(const QString &caption, const QVariant &value)
    {
        // The column's description decides how `value` is written. A lookup column gets the text
        // shown for the id, a QDate gets formatDate, a double gets moneyEditText (so 7.25 appears
        // in the locale's edit format), and anything else, such as the int 3, gets toString ("3").
        const GridColumn &c = grid()->model()->gridColumn(gridColumn(caption));
        QString text;
        if (c.lookup)
            text = lookupText(*c.lookup, value);
        else if (value.typeId() == QMetaType::QDate)
            text = formatDate(value.toDate());
        else if (value.typeId() == QMetaType::Double)
            text = moneyEditText(value.toDouble());
        else
            text = value.toString();
        typeCell(caption, text);
    }
    QString cellText(int row, const QString &caption) const
    {
        // Reads the display role, which is the formatted text the collector sees: for example the
        // lookup's name rather than its id, or formatMoney for amounts.
        return grid()->model()->index(row, gridColumn(caption)).data().toString();
    }
    // PhotoView boxes named Image2 (front) and Image3 (back), as the tests pair them with
    // FOTO_FRENTE and FOTO_VERSO.
    PhotoView *picture(const char *name) const { return find<PhotoView>(QLatin1String(name)); }
    /// The side code in the stored file name of a photo column, for the kind under test.
    static QString sideCode(const QString &column)
    {
        // These are read from the current global row: MF and MV for coins, NF and NV for
        // banknotes.
        QFETCH_GLOBAL(QString, frontCode);
        QFETCH_GLOBAL(QString, backCode);
        // Any column other than FOTO_FRENTE gets the back code.
        return column == QLatin1String("FOTO_FRENTE") ? frontCode : backCode;
    }

    // Held as an optional so that init can build a fresh fixture for every run and cleanup can
    // destroy it after the form.
    std::optional<test::FormFixture> fixture_;
    // Set as the application folder in init; photos are copied into its imagens subfolder, so each
    // run starts with an empty store.
    std::unique_ptr<QTemporaryDir> programFolder_;
    // Holds the source pictures, kept outside the store so that a copy into imagens can be told
    // apart from the original.
    std::unique_ptr<QTemporaryDir> pictures_;
    // Owned here, and reset in cleanup before fixture_, so the form never outlives the fixture it
    // was built with.
    std::unique_ptr<ItemForm> form_;
    // Copied from the global row in init; all table and column helpers choose between the two
    // kinds by this flag.
    bool banknote_ = false;
    // Ids of the personal codes "Código A" and "Código B", added in init. cod_pessoal stores these
    // ids as text.
    int codeA_ = 0;
    int codeB_ = 0;
};

// Both kinds go through the same tests; only the values in these columns differ.
void TestItemForms::initTestCase_data()
{
    // Every test runs on both forms. What tells them apart is written out here as the collector
    // sees it, not read back from the forms' own data sheets.
    QTest::addColumn<bool>("banknote");
    QTest::addColumn<QString>("noun");
    QTest::addColumn<QString>("frontCode");
    QTest::addColumn<QString>("backCode");
    // The refusal texts are compared exactly, so any change in a form's wording has to be made
    // here as well.
    QTest::addColumn<QString>("deleteRefusal");
    QTest::addColumn<QString>("historyWithoutItem");
    QTest::addColumn<QStringList>("editors"); // the item's editors in tab order
    // The first four rows are alike on both forms.
    const QStringList firstRows{u"cxTextEdit6"_s,         u"cxTextEdit1"_s,   u"cxDBLookupComboBox7"_s,
                                u"cxDBLookupComboBox2"_s, u"cxDBTextEdit1"_s, u"cxDBLookupComboBox1"_s,
                                u"cxDBLookupComboBox3"_s, u"cxDBTextEdit5"_s, u"cxTextEdit8"_s};
    // Coins list 19 editors in tab order and banknotes 17. The side codes MF and MV become part of
    // the stored photo file names, for example 12MF.png.
    QTest::newRow("moedas") << false << u"Moeda"_s << u"MF"_s << u"MV"_s
                            << u"Atenção para poder eliminar esta ficha da moeda terá primeiro de eliminar os dados "
                               u"do quadro abaixo \"Dados da Moeda\" !!"_s
                            << u"Atenção para poder guardar os dados do quadro \"Dados da Moeda\" terá primeiro de "
                               u"criar a ficha da moeda !!"_s
                            << firstRows + QStringList{u"cxTextEdit3"_s,          u"cxTextEdit4"_s,
                                                       u"cxTextEdit2"_s,          u"cxDBLookupComboBox8"_s,
                                                       u"cxDBLookupComboBox4"_s,  u"cxDBLookupComboBox5"_s,
                                                       u"cxDBLookupComboBox6"_s,  u"cxDBLookupComboBox9"_s,
                                                       u"cxDBLookupComboBox10"_s, u"cxMemo1"_s};
    // The banknote row orders its own editors differently after the shared nine, and puts
    // cxDBLookupComboBox5 first among them.
    QTest::newRow("notas") << true << u"Nota"_s << u"NF"_s << u"NV"_s
                           << u"Atenção para poder eliminar esta ficha da nota terá primeiro de eliminar os dados "
                              u"do quadro abaixo \"Dados da Nota\" !!"_s
                           << u"Atenção para poder guardar os dados do quadro \"Dados da Nota\" terá primeiro de "
                              u"criar a ficha da nota !!"_s
                           << firstRows + QStringList{u"cxDBLookupComboBox5"_s,  u"cxTextEdit2"_s,
                                                      u"cxDBLookupComboBox8"_s,  u"cxDBLookupComboBox4"_s,
                                                      u"cxDBLookupComboBox6"_s,  u"cxDBLookupComboBox9"_s,
                                                      u"cxDBLookupComboBox10"_s, u"cxMemo1"_s};
}

void TestItemForms::init()
{
    // Reads which kind this run is for.
    QFETCH_GLOBAL(bool, banknote);
    // A new fixture for each run. The lookups below are added to it before any form is opened,
    // because a form reads its lists when it is shown.
    fixture_.emplace();
    programFolder_ = std::make_unique<QTemporaryDir>();
    pictures_ = std::make_unique<QTemporaryDir>();
    // Photos are copied under this folder's imagens subfolder, as photoFileNames checks with the
    // full expected path.
    setApplicationFolder(programFolder_->path());
    banknote_ = banknote;
    // Two personal codes, so that numbering can be checked per code: a change from A to B starts
    // again at 1.
    codeA_ = addLookup(QStringLiteral("codigo_pessoal"), QStringLiteral("Código A"));
    codeB_ = addLookup(QStringLiteral("codigo_pessoal"), QStringLiteral("Código B"));
    // One entry each. historyFollowsTheItem reads the ids of local_aquisicao and moeda_utilizada
    // with a bare select, which relies on there being exactly one row.
    addLookup(QStringLiteral("local_aquisicao"), QStringLiteral("Feira da Ladra"));
    addLookup(QStringLiteral("moeda_utilizada"), QStringLiteral("Euro"));
    addLookup(QStringLiteral("estado"), QStringLiteral("Soberba"));
    // The pais list starts with one country; lookupListsOpenAndRereadInOrder adds Andorra while
    // the form is open.
    addLookup(QStringLiteral("pais"), QStringLiteral("Portugal"));
}

void TestItemForms::cleanup()
{
    // The form goes first, then the fixture, then the application folder is cleared, so no later
    // run sees this run's store.
    form_.reset();
    fixture_.reset();
    setApplicationFolder(QString());
}

// --- personal numbers -----------------------------------------------------------------------

void TestItemForms::personalNumbering()
{
    // The steps run in sequence, and each one relies on the rows left by the steps before it: new
    // items, deleting the highest number, editing, changing the code, clearing the code and an
    // item with no code.
    const QString a = QStringLiteral("Código A");
    // Items of the other kind already carry code A: each kind numbers on its own.
    for (int n = 1; n <= 3; ++n)
        db().execute(QStringLiteral("insert into ") + otherTable() +
                         QStringLiteral(" (id, cod_pessoal, num_cod_pessoal) values (0, ?, ?)"),
                     {QString::number(codeA_), n});
    // The form opens after the other kind's rows exist, so its first number is read with them
    // already present.
    open();

    // The first item under code A gets 1, even though the other table already reaches 3 for that
    // code.
    const int first = newItem(QStringLiteral("primeira"), a);
    QCOMPARE(itemValue(first, QStringLiteral("num_cod_pessoal")).toInt(), 1);
    QCOMPARE(itemValue(first, QStringLiteral("cod_pessoal")).toString(), QString::number(codeA_));
    // cxDBTextEdit5 shows the personal number as soon as the save ends.
    QCOMPARE(shown("cxDBTextEdit5"), QStringLiteral("1"));
    QCOMPARE(shown("cxTextEdit6"), QString::number(first)); // the new item is current, with its key
    const int second = newItem(QStringLiteral("segunda"), a);
    QCOMPARE(itemValue(second, QStringLiteral("num_cod_pessoal")).toInt(), 2);
    const int third = newItem(QStringLiteral("terceira"), a);
    QCOMPARE(itemValue(third, QStringLiteral("num_cod_pessoal")).toInt(), 3);

    // The highest number, once freed, is given again.
    boxes().defaultAnswer = QMessageBox::Yes;
    // Deletes the current item, which is the third. defaultAnswer Yes confirms the question box.
    click("cxButton8");
    QCOMPARE(count(table()), 2);
    QVERIFY(itemValue(third, QStringLiteral("id")).isNull());
    // With 1 and 2 left under code A, the next number is the highest present plus one, which is 3
    // again. This shows the numbering follows the rows, not a counter that only grows.
    const int fourth = newItem(QStringLiteral("quarta"), a);
    QCOMPARE(itemValue(fourth, QStringLiteral("num_cod_pessoal")).toInt(), 3);

    // Editing without touching the code keeps the number.
    click("cxButton1");
    QCOMPARE(shown("cxTextEdit6"), QString::number(first));
    // cxButton6 opens the item for editing, and typeInto appends " editada" to the text already
    // there.
    click("cxButton6");
    typeInto("cxTextEdit1", QStringLiteral(" editada"));
    click("cxButton7");
    QCOMPARE(itemValue(first, description()).toString(), QStringLiteral("primeira editada"));
    QCOMPARE(itemValue(first, QStringLiteral("num_cod_pessoal")).toInt(), 1);

    // Another code: the next number of that code.
    click("cxButton3");
    QCOMPARE(shown("cxTextEdit6"), QString::number(second));
    click("cxButton6");
    // Code B has no items yet, so the second item gets 1 under B; its old number 2 under A is not
    // carried over.
    choose("cxDBLookupComboBox3", QStringLiteral("Código B"));
    click("cxButton7");
    QCOMPARE(itemValue(second, QStringLiteral("cod_pessoal")).toString(), QString::number(codeB_));
    QCOMPARE(itemValue(second, QStringLiteral("num_cod_pessoal")).toInt(), 1);
    QCOMPARE(shown("cxDBTextEdit5"), QStringLiteral("1"));

    // A cleared code keeps the number it had.
    click("cxButton1");
    click("cxButton6");
    clearChoice("cxDBLookupComboBox3");
    click("cxButton7");
    // An emptied list stores null in cod_pessoal while num_cod_pessoal keeps 1.
    QVERIFY(itemValue(first, QStringLiteral("cod_pessoal")).isNull());
    QCOMPARE(itemValue(first, QStringLiteral("num_cod_pessoal")).toInt(), 1);

    // No code, no number; and the other kind was left alone.
    const int plain = newItem(QStringLiteral("sem código"));
    QVERIFY(itemValue(plain, QStringLiteral("num_cod_pessoal")).isNull());
    // The other kind's highest number is still 3, so nothing in this test wrote to that table.
    QCOMPARE(db().scalar(QStringLiteral("select max(num_cod_pessoal) from ") + otherTable()).toInt(), 3);
    // No error box at any step; if one appears, the joined texts show in the failure message.
    QVERIFY2(boxes().count(MessageRequest::Kind::Error) == 0, qPrintable(boxes().texts().join(u'\n')));
}

void TestItemForms::numberedByTheFormWithoutTheTrigger()
{
    // A catalogue made elsewhere, without the numbering trigger: the form numbers the items itself.
    db().executeImmediate(QStringLiteral("drop trigger ") + table() + QStringLiteral("_num_cod_pessoal"));
    open();
    const int first = newItem(QStringLiteral("primeira"), QStringLiteral("Código A"));
    const int second = newItem(QStringLiteral("segunda"), QStringLiteral("Código A"));
    const int other = newItem(QStringLiteral("outra"), QStringLiteral("Código B"));
    // The same results as with the trigger: 1 and 2 under A, and 1 under B.
    QCOMPARE(itemValue(first, QStringLiteral("num_cod_pessoal")).toInt(), 1);
    QCOMPARE(itemValue(second, QStringLiteral("num_cod_pessoal")).toInt(), 2);
    QCOMPARE(itemValue(other, QStringLiteral("num_cod_pessoal")).toInt(), 1);
    // The form shows 1 because the current item is the last one saved, the one under code B.
    QCOMPARE(shown("cxDBTextEdit5"), QStringLiteral("1"));
}

void TestItemForms::concurrentSavesTakeDistinctNumbers()
{
    // The generator serves as a flag between connections. Firebird generators are not bound to
    // transactions, so this connection sees the other one's increment while that insert is still
    // uncommitted.
    db().executeImmediate(QStringLiteral("create generator test_inserted"));
    open();

    // Another collector's program saves an item with code A and holds its transaction open for a
    // moment; this form saves one with the same code meanwhile. Its number is not read before the
    // other save has ended, so the two cannot share a number.
    const QString code = QString::number(codeA_);
    // A second connection to the same catalogue, standing for another collector's program.
    std::unique_ptr<db::Connection> other = fixture_->catalogue().connect();
    other->connect();
    // The block inserts an item with code A, bumps the generator, then spins until 1500 ms have
    // passed on the clock. cast('now' as timestamp) is read again on each pass, so its transaction
    // stays open for that long.
    std::thread otherCollector([&] {
        try {
            other->execute(
                QStringLiteral("execute block (code varchar(80) = ?) as declare t timestamp; declare n bigint; begin "
                               "insert into ") +
                    table() +
                    QStringLiteral(" (id, cod_pessoal) values (0, :code); "
                                   "n = gen_id(test_inserted, 1); t = cast('now' as timestamp); "
                                   "while (datediff(millisecond from t to cast('now' as timestamp)) < 1500) "
                                   "do t = t; end"),
                {code});
        } catch (const db::DbError &e) {
            qWarning("other collector: %s", qPrintable(e.text()));
        }
    });
    // Waits until the other insert has happened; yield keeps the loop from holding the core.
    while (db().scalar(QStringLiteral("select gen_id(test_inserted, 0) from rdb$database")).toInt() == 0)
        std::this_thread::yield();
    // This connection cannot see the uncommitted row, so a count of 0 shows that the other
    // transaction was still open when the form began its save.
    const bool stillOpen = db().scalar(QStringLiteral("select count(*) from ") + table()).toInt() == 0;
    // The form's save has to wait for the other insert before it picks a number. Once that insert
    // commits with 1, the form takes 2.
    const int mine = newItem(QStringLiteral("minha"), QStringLiteral("Código A"));
    otherCollector.join();

    // This is checked only after join, so the thread is always joined before a failure returns
    // from the test.
    QVERIFY2(stillOpen, "the other save was over before this one began");
    // Both rows under code A, ordered by number: they must be 1 and 2, with no number given twice.
    const auto rows = db().query(QStringLiteral("select num_cod_pessoal from ") + table() +
                                     QStringLiteral(" where cod_pessoal = ? order by num_cod_pessoal"),
                                 {code});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.rows[0][0].toInt(), 1);
    QCOMPARE(rows.rows[1][0].toInt(), 2);
    QCOMPARE(itemValue(mine, QStringLiteral("num_cod_pessoal")).toInt(), 2);
    // The number shown is the one the catalogue holds after the wait, not one the form read
    // earlier.
    QCOMPARE(shown("cxDBTextEdit5"), QStringLiteral("2")); // the form shows the number written
}

// --- delete refusal -------------------------------------------------------------------------

void TestItemForms::deleteRefusedWhileHistoryExists()
{
    QFETCH_GLOBAL(QString, deleteRefusal);
    // Added directly, so the item already has a history row when the form opens.
    const int item = addItem(QStringLiteral("com história"));
    addHistory(item, 10);
    open();
    test::FakeMessages &fake = boxes();
    // Yes answers the confirmation question, so the refusal check is reached.
    fake.defaultAnswer = QMessageBox::Yes;

    // Two boxes appear: the confirmation and then the refusal with OK only, and both are warnings.
    // The item stays.
    click("cxButton8");
    QCOMPARE(fake.texts(), (QStringList{QStringLiteral("Deseja eliminar este registo?"), deleteRefusal}));
    QCOMPARE(fake.requests[0].kind, MessageRequest::Kind::Warning);
    QCOMPARE(fake.requests[1].kind, MessageRequest::Kind::Warning);
    QCOMPARE(fake.requests[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(count(table()), 1);

    // The history row goes through the history bar; then the item can go.
    fake.clear();
    // cxButton18 deletes the current history row. It asks once, and only the history row goes.
    click("cxButton18");
    QCOMPARE(fake.texts(), QStringList{QStringLiteral("Deseja eliminar este registo?")});
    QCOMPARE(count(historyTable()), 0);
    QCOMPARE(count(table()), 1);
    // With no history left, the same delete button now removes the item.
    click("cxButton8");
    QCOMPARE(count(table()), 0);
    // With the table empty, the key editor shows nothing.
    QCOMPARE(shown("cxTextEdit6"), QString());
}

// --- history --------------------------------------------------------------------------------

void TestItemForms::historyFollowsTheItem()
{
    // The front is a PNG and the back a JPEG, so both formats are loaded into the photo boxes.
    const QString front = pictures_->filePath(QStringLiteral("frente.png"));
    const QString back = pictures_->filePath(QStringLiteral("verso.jpg"));
    writePicture(front, Qt::red);
    writePicture(back, Qt::blue);
    const int first = addItem(QStringLiteral("primeira"));
    const int second = addItem(QStringLiteral("segunda"));
    // The first item has only a front photo and the second only a back photo, so each move between
    // items must change both boxes.
    db().execute(QStringLiteral("update ") + table() + QStringLiteral(" set foto_frente = ? where id = ?"),
                 {front, first});
    db().execute(QStringLiteral("update ") + table() + QStringLiteral(" set foto_verso = ? where id = ?"),
                 {back, second});
    // The first item totals 10.5 + 1234 = 1244.5, and the second has −5.
    addHistory(first, 10.5);
    addHistory(first, 1234);
    addHistory(second, -5);
    open();

    auto *model = grid()->model();
    QCOMPARE(model->rowCount(), 2);
    // The footer shows the total of the current item's rows, formatted like the cells.
    QCOMPARE(grid()->footerText(), formatMoney(1244.5));
    QCOMPARE(cellText(1, QStringLiteral("Valor Colecção")), formatMoney(1234));
    // The formatted 1234 must contain the locale's group separator, so amounts are shown with
    // thousands grouped.
    QVERIFY(formatMoney(1234).contains(QLocale::system().groupSeparator()));
    // Image2 holds the front and Image3 the back; only the first item's front was set.
    QVERIFY(!picture("Image2")->picture().isNull());
    QVERIFY(picture("Image3")->picture().isNull());

    // Moving to the other item re-reads its history, its total and its photos.
    click("cxButton3");
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(grid()->footerText(), formatMoney(-5));
    // A negative purchase value is shown starting with the locale's minus sign.
    QVERIFY(cellText(0, QStringLiteral("Valor Compra")).startsWith(QLocale::system().negativeSign()));
    QVERIFY(picture("Image2")->picture().isNull());
    QVERIFY(!picture("Image3")->picture().isNull());

    // A history row added under the saved item is linked to it and counted in the footer.
    const int local = db().scalar(QStringLiteral("select id from local_aquisicao")).toInt();
    const int euro = db().scalar(QStringLiteral("select id from moeda_utilizada")).toInt();
    // cxButton16 starts a new history row under the current item, which is the second one.
    click("cxButton16");
    setCell(QStringLiteral("Local Aquisição"), local);
    setCell(QStringLiteral("Data Aquisição"), QDate(2023, 5, 17));
    setCell(QStringLiteral("Valor Colecção"), 7.25);
    setCell(QStringLiteral("Qtd"), 3);
    // The currency of the collection value: the "Moeda" column right after it.
    const QModelIndex currency =
        model->index(form_->historyQuery().currentIndex(), gridColumn(QStringLiteral("Valor Colecção")) + 1);
    QTableView *view = grid()->view();
    view->setCurrentIndex(currency);
    // The same steps as openCell: focus on the view, set the current cell, and press F2 to open
    // the editor.
    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->indexWidget(currency));
    // The euro's shown text is typed into the list, which finds the entry by its first letters.
    typeText(view->indexWidget(currency), lookupText(*model->gridColumn(currency.column()).lookup, euro));
    QTest::keyClick(view->indexWidget(currency), Qt::Key_Return);
    // cxButton17 saves the history row.
    click("cxButton17");
    // A state other than Browse means the save was refused; the texts of any boxes go into the
    // failure message.
    QVERIFY2(form_->historyQuery().state() == Dataset::State::Browse,
             qPrintable(boxes().texts().join(QLatin1Char('|'))));
    QCOMPARE(model->rowCount(), 2);
    // The footer is now −5 + 7.25 = 2.25.
    QCOMPARE(grid()->footerText(), formatMoney(2.25));
    // The new row is found by its collection value, which no other row has.
    const auto saved = db().query(QStringLiteral("select ") + link() + QStringLiteral(", local_aquisicao, qtd from ") +
                                  historyTable() + QStringLiteral(" where valor_comercial = 7.25"));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.rows[0][0].toInt(), second);
    QCOMPARE(saved.rows[0][1].toInt(), local);
    QCOMPARE(saved.rows[0][2].toInt(), 3);
    // The grid shows the lookup's text, not the stored id.
    QCOMPARE(cellText(1, QStringLiteral("Local Aquisição")), QStringLiteral("Feira da Ladra"));
    QCOMPARE(model->index(1, gridColumn(QStringLiteral("Valor Colecção")) + 1).data().toString(),
             QStringLiteral("Euro"));
    QCOMPARE(cellText(1, QStringLiteral("Data Aquisição")), formatDate(QDate(2023, 5, 17)));

    // Editing a history row keeps it with its item.
    click("cxButton12");
    click("cxButton20");
    setCell(QStringLiteral("Qtd"), 4);
    click("cxButton17");
    // The edited row still points to the second item, and its quantity is now 4.
    const auto edited = db().query(QStringLiteral("select ") + link() + QStringLiteral(", qtd from ") + historyTable() +
                                   QStringLiteral(" where valor_comercial = -5"));
    QCOMPARE(edited.rows[0][0].toInt(), second);
    QCOMPARE(edited.rows[0][1].toInt(), 4);

    // And back to the first item.
    click("cxButton1");
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(grid()->footerText(), formatMoney(1244.5));
    QVERIFY(!picture("Image2")->picture().isNull());
    // No box of any kind appeared during the whole test.
    QCOMPARE(boxes().requests.size(), 0);
}

void TestItemForms::historyRowOfANewItemSavesTheItemFirst()
{
    // An older item, so the new one is not the table's only row.
    addItem(QStringLiteral("antiga"));
    open();

    // A new item that is typed but not saved, with code A so that its number can be checked
    // afterwards.
    click("cxButton5");
    typeInto("cxTextEdit1", QStringLiteral("nova"));
    choose("cxDBLookupComboBox3", QStringLiteral("Código A"));
    // The history bar looks only at the history's state: it starts a row while the item is new.
    click("cxButton16");
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    setCell(QStringLiteral("Valor Colecção"), 12.5);
    // Saving the history row first saves the pending item, then links the row to the key that item
    // received.
    click("cxButton17");

    // The new item is found by its description, which no other row shares.
    const int item = db().scalar(QStringLiteral("select id from ") + table() + QStringLiteral(" where ") +
                                 description() + QStringLiteral(" = 'nova'"))
                         .toInt();
    QVERIFY(item > 0);
    QCOMPARE(itemValue(item, QStringLiteral("num_cod_pessoal")).toInt(), 1); // through the full saving path
    // Both datasets end in Browse, and the form shows the new key.
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(shown("cxTextEdit6"), QString::number(item));
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Browse);
    QCOMPARE(db().scalar(QStringLiteral("select ") + link() + QStringLiteral(" from ") + historyTable()).toInt(), item);
    // One history row, linked to the new item and counted in its footer.
    QCOMPARE(count(historyTable()), 1);
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(grid()->footerText(), formatMoney(12.5));
}

void TestItemForms::historyRowStaysWhenTheItemIsRefused()
{
    open();
    // A before-post hook that shows a warning and throws Refusal, standing for any refusal of the
    // item's save.
    form_->mainQuery().addBeforePost([this](Dataset &) {
        warn(form_.get(), QStringLiteral("recusado"));
        throw Refusal{};
    });
    click("cxButton5");
    typeInto("cxTextEdit1", QStringLiteral("nova"));
    click("cxButton16");
    setCell(QStringLiteral("Valor Colecção"), 3);
    // Saving the history row tries the item first. The refusal stops both saves and leaves each
    // dataset in Insert with what was typed.
    click("cxButton17");

    // The only box is the hook's own, so the history save raised none of its own.
    QCOMPARE(boxes().texts(), QStringList{QStringLiteral("recusado")});
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Insert);
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    QCOMPARE(form_->historyQuery().value(QStringLiteral("VALOR_COMERCIAL")).toDouble(), 3.0);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("nova"));
    // Neither table was written.
    QCOMPARE(count(table()), 0);
    QCOMPARE(count(historyTable()), 0);
}

void TestItemForms::savingTheItemKeepsItsPendingHistoryRow()
{
    open();
    click("cxButton5");
    typeInto("cxTextEdit1", QStringLiteral("nova"));
    click("cxButton16");
    setCell(QStringLiteral("Valor Colecção"), 4);
    click("cxButton7"); // the item's Guardar, the history row still being typed

    // The only item, so max(id) is its key.
    const int item = db().scalar(QStringLiteral("select max(id) from ") + table()).toInt();
    // The pending history row was saved with the new key rather than dropped.
    QCOMPARE(db().scalar(QStringLiteral("select ") + link() + QStringLiteral(" from ") + historyTable()).toInt(), item);
    // The history left Insert, so the row counts in the grid and in the footer.
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Browse);
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(grid()->footerText(), formatMoney(4));
}

void TestItemForms::historyRowWithoutAnyItemIsRefused()
{
    QFETCH_GLOBAL(QString, historyWithoutItem);
    open(); // an empty table: no item the row could belong to
    // cxButton16 starts a row even with no item, and the refusal comes at save.
    click("cxButton16");
    setCell(QStringLiteral("Valor Colecção"), 3);
    click("cxButton17");
    // One box with this kind's text from the global row. The row stays in Insert and nothing is
    // written.
    QCOMPARE(boxes().texts(), QStringList{historyWithoutItem});
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    QCOMPARE(count(historyTable()), 0);
}

void TestItemForms::enterInTheGridGoesFromCellToCell()
{
    const int item = addItem(QStringLiteral("uma"));
    addHistory(item, 1);
    addHistory(item, 2);
    open();
    // Focus checks need an active window; without one, focusWidget() can stay null.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTableView *view = grid()->view();
    // The index of the grid's last column.
    const int last = grid()->model()->columnCount() - 1;
    view->setFocus();
    // The start is the next-to-last cell of row 0, so one Return reaches the end of the row.
    view->setCurrentIndex(grid()->model()->index(0, last - 1));
    // Return moves one cell to the right without opening an editor.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), grid()->model()->index(0, last));
    QTest::keyClick(view, Qt::Key_Return); // from the row's last cell to the next row's first
    QCOMPARE(view->currentIndex(), grid()->model()->index(1, 0));
    // The history dataset's current row follows the grid's row, from 0 to 1.
    QCOMPARE(form_->historyQuery().currentIndex(), 1);
    // The view keeps the focus, so no editor was opened on the way.
    QCOMPARE(QApplication::focusWidget(), view);

    // Typing a new row: Enter in a cell's editor commits it and opens the next cell; from the
    // last cell of the last row it goes nowhere, and the row stays unsaved until Guardar.
    click("cxButton16");
    view->setFocus();
    // The new row's Qtd cell is opened by hand with edit().
    view->setCurrentIndex(grid()->model()->index(2, gridColumn(QStringLiteral("Qtd"))));
    view->edit(view->currentIndex());
    // The cell's editor took the focus away from the view.
    QVERIFY(QApplication::focusWidget() != view);
    typeText(QApplication::focusWidget(), QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return wrote 4 into the dataset's QTD field before moving on.
    QCOMPARE(form_->historyQuery().value(QStringLiteral("QTD")).toInt(), 4);
    // Qtd is the next-to-last column, so the move lands on the last one.
    QCOMPARE(view->currentIndex(), grid()->model()->index(2, last));
    QVERIFY(QApplication::focusWidget() != view); // "Estado"'s list, open for typing
    // Return in the last cell of the last row leaves the current cell where it is and saves
    // nothing. The table still holds the two original rows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(view->currentIndex(), grid()->model()->index(2, last));
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    QCOMPARE(count(historyTable()), 2);
}

// --- what is typed is what is kept ----------------------------------------------------------

void TestItemForms::typedCells_data()
{
    // Typed as a collector writes them, in whichever locale the test runs (C, pt_PT).
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // invalid: refused with a warning naming the column
    // Wraps a double in a QVariant, so that the stored value compares as a number.
    const auto amount = [](double v) { return QVariant(v); };
    // The same amount with a comma as the decimal mark.
    QTest::newRow("decimal comma") << "Valor Compra"
                                   << "VALOR_COMPRA"
                                   << "12,50" << amount(12.5);
    // A point is also accepted as the decimal mark: "12.50" gives 12.5.
    QTest::newRow("decimal point") << "Valor Compra"
                                   << "VALOR_COMPRA"
                                   << "12.50" << amount(12.5);
    // A space as the group mark with a comma as the decimal mark: "1 234,50" gives 1234.5.
    QTest::newRow("spaced thousands") << "Valor Venda"
                                      << "VALOR_VENDA"
                                      << "1 234,50" << amount(1234.5);
    // A point as the group mark when a comma follows as the decimal mark: "1.234,50" gives 1234.5.
    QTest::newRow("pointed thousands") << "Valor Venda"
                                       << "VALOR_VENDA"
                                       << "1.234,50" << amount(1234.5);
    // Seven whole digits with no grouping must come back exactly as 1234567.89.
    QTest::newRow("millions in full") << "Valor Colecção"
                                      << "VALOR_COMERCIAL"
                                      << "1234567,89" << amount(1234567.89);
    // Words are refused with a warning that names the column.
    QTest::newRow("not an amount") << "Valor Compra"
                                   << "VALOR_COMPRA"
                                   << "doze euros" << QVariant();
    // A year before 2000, typed in the locale's own date format.
    QTest::newRow("date before 2000") << "Data Aquisição"
                                      << "DATA_AQUISICAO" << formatDate(QDate(1985, 3, 7))
                                      << QVariant(QDate(1985, 3, 7));
    // The same day as formatDate gives it, with the slashes taken out.
    QTest::newRow("date in digits") << "Data Aquisição"
                                    << "DATA_AQUISICAO" << formatDate(QDate(1985, 3, 7)).remove(QLatin1Char('/'))
                                    << QVariant(QDate(1985, 3, 7));
    // The same day in six digits: a two-digit year is refused rather than assigned a century.
    QTest::newRow("two-digit year") << "Data Aquisição"
                                    << "DATA_AQUISICAO"
                                    << "070385" << QVariant();
    // A day that does not exist in that month is refused, not moved to a nearby day.
    QTest::newRow("no such day") << "Data Aquisição"
                                 << "DATA_AQUISICAO"
                                 << "31/02/2020" << QVariant();
    // A whole number is stored as that number.
    QTest::newRow("quantity") << "Qtd"
                              << "QTD"
                              << "3" << QVariant(3);
    // A number written in words is refused.
    QTest::newRow("quantity in words") << "Qtd"
                                       << "QTD"
                                       << "três" << QVariant();
}

void TestItemForms::typedCells()
{
    QFETCH(QString, caption);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    // The item the new history row belongs to; its key also finds the saved row.
    const int item = addItem(QStringLiteral("uma"));
    open();
    click("cxButton16");
    // The editor is kept so that the refused case can check it is still open with the typed text.
    QWidget *editor = typeCell(caption, typed);
    // An accepted value: the row is saved with no box, and the catalogue holds the expected value.
    if (stored.isValid()) {
        click("cxButton17");
        QCOMPARE(boxes().requests.size(), 0);
        const QVariant saved =
            db().scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") + historyTable() +
                            QStringLiteral(" where ") + link() + QStringLiteral(" = ?"),
                        {item});
        QCOMPARE(saved, stored);
        return;
    }
    // Refused where it was typed: a warning naming the column, the cell still open with the text.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QVERIFY2(boxes().texts().first().contains(caption), qPrintable(boxes().texts().first()));
    // The same editor still sits in the current cell.
    QCOMPARE(grid()->view()->indexWidget(grid()->view()->currentIndex()), editor);
    QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), typed);
    // "Guardar" refuses it too, and nothing is written; the row keeps what was typed.
    click("cxButton17");
    // The count rises to 2: the first warning plus the one from Guardar.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 2);
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    // The dataset's field keeps the refused text as typed.
    QCOMPARE(form_->historyQuery().value(column).toString(), typed);
    QCOMPARE(count(historyTable()), 0);
}

void TestItemForms::refusedCellStaysOpen_data()
{
    // What the history grid refuses, committed as a collector does; the box is answered from
    // inside its own event loop, as a real one is, while the cell's editor has lost the focus.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("commit");
    // The corrected date, written the way the locale formats it.
    const QString date = formatDate(QDate(1985, 3, 7));
    // Each entry gives a text the cell refuses, a correction, and the value that correction
    // stores. For example, "12,34,5" has two commas and is refused, while "12,34" stores 12.34.
    const struct {
        const char *name, *caption, *column, *refused;
        QString corrected;
        QVariant stored;
    } cells[] = {
        {"date", "Data Aquisição", "DATA_AQUISICAO", "070385", date, QDate(1985, 3, 7)},
        {"amount", "Valor Compra", "VALOR_COMPRA", "12,34,5", QStringLiteral("12,34"), 12.34},
        {"quantity", "Qtd", "QTD", "abc", QStringLiteral("2"), 2},
    };
    // Three cells, each with Return and with Tab, give six rows, named for example "date, Tab".
    for (const auto &c : cells)
        for (const auto &[key, keyName] : {std::pair{Qt::Key_Return, "Enter"}, std::pair{Qt::Key_Tab, "Tab"}})
            QTest::addRow("%s, %s", c.name, keyName)
                << QString::fromUtf8(c.caption) << QString::fromLatin1(c.column) << QString::fromLatin1(c.refused)
                << c.corrected << c.stored << int(key);
}

void TestItemForms::refusedCellStaysOpen()
{
    QFETCH(QString, caption);
    QFETCH(QString, column);
    QFETCH(QString, refused);
    QFETCH(QString, corrected);
    QFETCH(QVariant, stored);
    QFETCH(int, commit);
    const int item = addItem(QStringLiteral("uma"));
    open();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    click("cxButton16");
    // Records which widget had the focus while the box was up.
    QWidget *focusInBox = nullptr;
    // Runs while the box is up and answers OK, recording the focused widget at that moment.
    boxes().responder = [&](const MessageRequest &) {
        focusInBox = QApplication::focusWidget();
        return QMessageBox::Ok;
    };
    // The QPointer turns null if the grid deletes the editor, which the check on editor then
    // catches.
    const QPointer<QWidget> editor = typeCell(caption, refused, Qt::Key(commit));

    // The warning, then the same cell open again with what was typed, the focus in it.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    // The warning quotes both the refused text and the column's caption.
    QVERIFY2(boxes().texts().first().contains(refused), qPrintable(boxes().texts().first()));
    QVERIFY2(boxes().texts().first().contains(caption), qPrintable(boxes().texts().first()));
    QVERIFY(focusInBox != editor.data()); // the box really had the focus
    QVERIFY(editor);
    const QModelIndex cell = grid()->model()->index(form_->historyQuery().currentIndex(), gridColumn(caption));
    // The current cell is still the one that was refused.
    QCOMPARE(grid()->view()->currentIndex(), cell);
    QCOMPARE(grid()->view()->indexWidget(cell), editor.data());
    QCOMPARE(qobject_cast<QLineEdit *>(editor.data())->text(), refused);
    // The focus may come back only after pending events run, so the comparison is retried for a
    // while instead of checked once.
    QTRY_COMPARE(QApplication::focusWidget(), editor.data());
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);

    // The form goes on: the collector mends the cell and saves.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeText(editor, corrected);
    QTest::keyClick(editor, Qt::Key_Return);
    click("cxButton17");
    // Still only the first box: the corrected save raised none.
    QCOMPARE(boxes().requests.size(), 1);
    QCOMPARE(db().scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") + historyTable() +
                             QStringLiteral(" where ") + link() + QStringLiteral(" = ?"),
                         {item}),
             stored);
}

void TestItemForms::refusedCellUnderQtsOwnBox()
{
    // Qt's own box, not the test double: closed from a timer by Enter, as the collector presses OK.
    addItem(QStringLiteral("uma"));
    open();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Without the test double, the form shows real QMessageBox dialogs, as the timer's cast
    // checks.
    setMessages(nullptr);
    QStringList shown;
    QTimer answer;
    // Every 20 ms, if a visible modal message box is up, records its text and presses Return. This
    // runs inside the box's own event loop.
    connect(&answer, &QTimer::timeout, &answer, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            shown << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(20);
    click("cxButton16");
    // The six-digit date is refused, as in typedCells.
    const QPointer<QWidget> editor = typeCell(QStringLiteral("Data Aquisição"), QStringLiteral("070385"));
    // Exactly one box, and its text contains what was typed.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("070385")), qPrintable(shown.first()));
    QVERIFY(editor);
    QCOMPARE(qobject_cast<QLineEdit *>(editor.data())->text(), QStringLiteral("070385"));
    form_->activateWindow(); // as the window manager does when the box closes
    // After the box closes, the focus must return to the same editor.
    QTRY_COMPARE(QApplication::focusWidget(), editor.data());
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
}

void TestItemForms::passingThroughChangesNothing()
{
    const int item = addItem(QStringLiteral("uma"));
    // Large amounts and a date just before 2000, so that any rounding or century change made while
    // walking through the row would show.
    db().execute(QStringLiteral("insert into ") + historyTable() + QStringLiteral(" (id, ") + link() +
                     QStringLiteral(", valor_compra, valor_comercial, data_aquisicao) values (0, ?, ?, ?, ?)"),
                 {item, 12345.67, 1234567.89, QDate(1999, 12, 31)});
    open();
    // cxButton20 opens the history row for editing.
    click("cxButton20");
    // Every cell opened and closed again with Enter, as a collector walks through a row.
    const int columns = grid()->model()->columnCount();
    // Each cell is opened by its header caption, in the order of the columns.
    for (int c = 0; c < columns; ++c) {
        QWidget *editor = openCell(grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // The editors show the full amounts through moneyEditText, with every decimal, not the
        // rounded display.
        if (c == gridColumn(QStringLiteral("Valor Compra")))
            QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), moneyEditText(12345.67));
        if (c == gridColumn(QStringLiteral("Valor Colecção")))
            QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), moneyEditText(1234567.89));
        // Return commits each editor unchanged.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // No editor changed a value, so the dataset is not marked modified.
    QVERIFY(!form_->historyQuery().isModified());
    // Saving the row raises no box and writes the values back exactly.
    click("cxButton17");
    QCOMPARE(boxes().requests.size(), 0);
    const auto row = db().query(QStringLiteral("select valor_compra, valor_comercial, data_aquisicao, qtd, "
                                               "valor_venda from ") +
                                historyTable());
    QCOMPARE(row.rows[0][0].toDouble(), 12345.67);
    QCOMPARE(row.rows[0][1].toDouble(), 1234567.89);
    QCOMPARE(row.rows[0][2].toDate(), QDate(1999, 12, 31));
    QVERIFY(row.rows[0][3].isNull()); // an empty quantity stays empty
    QVERIFY(row.rows[0][4].isNull());
    QCOMPARE(cellText(0, QStringLiteral("Valor Colecção")), formatMoney(1234567.89));

    // A date and an amount can be cleared.
    click("cxButton20");
    // An emptied date and an emptied amount are committed as empty, and the save stores null.
    typeCell(QStringLiteral("Data Aquisição"), QString());
    typeCell(QStringLiteral("Valor Compra"), QString());
    click("cxButton17");
    const auto cleared = db().query(QStringLiteral("select data_aquisicao, valor_compra from ") + historyTable());
    QVERIFY(cleared.rows[0][0].isNull());
    QVERIFY(cleared.rows[0][1].isNull());
}

void TestItemForms::textTheCatalogueCannotHold()
{
    QFETCH_GLOBAL(QString, noun);
    open();
    click("cxButton5");
    // Greek letters and an emoji, which the catalogue cannot hold. The save is refused with a
    // warning that quotes the caption and the characters.
    typeInto("cxTextEdit1", QStringLiteral("Dracma Ελληνική 🙂"));
    click("cxButton7");
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    const QString text = boxes().texts().first();
    QVERIFY2(text.contains(u'"' + noun + u'"'), qPrintable(text)); // the editor's caption
    QVERIFY2(text.contains(QStringLiteral("Ε")) && text.contains(QStringLiteral("🙂")), qPrintable(text));
    // The item stays in Insert with the text as typed, and nothing is written.
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Insert);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("Dracma Ελληνική 🙂"));
    QCOMPARE(count(table()), 0);
    // Accents that Windows-1252 holds go in and come back as typed.
    find<QLineEdit>(QStringLiteral("cxTextEdit1"))->clear();
    // Characters that Windows-1252 holds — the en dash, guillemets, ç, € and Ž — are stored and
    // read back unchanged.
    typeInto("cxTextEdit1", QStringLiteral("Dracma grega – «ç€Ž»"));
    click("cxButton7");
    // No second warning: the count is still the one from the refused save.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QCOMPARE(db().scalar(QStringLiteral("select ") + description() + QStringLiteral(" from ") + table()).toString(),
             QStringLiteral("Dracma grega – «ç€Ž»"));
}

void TestItemForms::anotherUsersChangeIsNotOverwritten()
{
    const int item = addItem(QStringLiteral("antes"));
    open();
    // A second connection. Its update is visible to the form's connection, as the itemValue check
    // after the save shows.
    std::unique_ptr<db::Connection> other = fixture_->catalogue().connect();
    // Both collectors change the description; the other one saves first.
    click("cxButton6");
    typeInto("cxTextEdit1", QStringLiteral(" minha"));
    other->execute(QStringLiteral("update ") + table() + QStringLiteral(" set ") + description() +
                       QStringLiteral(" = 'do outro' where id = ?"),
                   {item});
    // The warning asks a question. No keeps the form in Edit with its own text, and the other
    // user's value stays in the catalogue.
    boxes().answers = {QMessageBox::No};
    click("cxButton7");
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Edit);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("antes minha"));
    QCOMPARE(itemValue(item, description()).toString(), QStringLiteral("do outro"));
    // The collector asks to see the row as it is now.
    boxes().answers = {QMessageBox::Yes};
    click("cxButton7");
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("do outro"));

    // Changes to different fields of one row both stay.
    click("cxButton6");
    typeInto("cxDBTextEdit1", QStringLiteral("1953"));
    other->execute(QStringLiteral("update ") + table() + QStringLiteral(" set peso = '5 g' where id = ?"), {item});
    click("cxButton7");
    // A warning is raised again, yet the save ends with both columns written.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 2);
    QCOMPARE(itemValue(item, QStringLiteral("ano")).toString(), QStringLiteral("1953"));
    QCOMPARE(itemValue(item, QStringLiteral("peso")).toString(), QStringLiteral("5 g"));
}

void TestItemForms::rowHeldByAnotherUser()
{
    const int item = addItem(QStringLiteral("antes"));
    open();
    click("cxButton6");
    typeInto("cxTextEdit1", QStringLiteral(" minha"));
    // Times the save, so that it can be shown to give up instead of waiting on the lock.
    QElapsedTimer waited;
    {
        // Another program holds the row in an open transaction.
        test::RowLock lock(fixture_->catalogue().path(),
                           QStringLiteral("update ") + table() + QStringLiteral(" set ") + description() +
                               QStringLiteral(" = 'preso' where id = ") + QString::number(item),
                           {});
        waited.start();
        // Saves while the other program still holds the row; the lock is released when this block
        // ends.
        click("cxButton7");
    }
    // The save must give up within 10 s; the elapsed time shows in the failure message.
    QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
    // One error box, naming another user.
    QCOMPARE(boxes().count(MessageRequest::Kind::Error), 1);
    QVERIFY2(boxes().texts().first().contains(QStringLiteral("outro utilizador")), qPrintable(boxes().texts().first()));
    // The form stays in Edit with what was typed, so the save can be tried again.
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Edit);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("antes minha"));
    // Once the other program has let go, "Guardar" saves what was typed.
    click("cxButton7");
    QCOMPARE(itemValue(item, description()).toString(), QStringLiteral("antes minha"));
}

void TestItemForms::historyOfAnItemDeletedElsewhere()
{
    const int item = addItem(QStringLiteral("uma"));
    open();
    click("cxButton16");
    // A history row being typed under the item.
    typeCell(QStringLiteral("Qtd"), QStringLiteral("2"));
    // A temporary second connection deletes the item while the row is still unsaved.
    fixture_->catalogue().connect()->execute(QStringLiteral("delete from ") + table() + QStringLiteral(" where id = ?"),
                                             {item});
    // The history save is refused with a warning and stays in Insert, and no row is written.
    click("cxButton17");
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert);
    QCOMPARE(count(historyTable()), 0);
    // The catalogue itself refuses a row whose item is gone.
    QVERIFY_THROWS_EXCEPTION(db::DbError,
                             db().execute(QStringLiteral("insert into ") + historyTable() + QStringLiteral(" (id, ") +
                                              link() + QStringLiteral(") values (0, ?)"),
                                          {item}));
}

void TestItemForms::escapeDoesNotClose()
{
    open();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Escape goes to the form itself.
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    QVERIFY(form_->isVisible());
    // The form stays visible, and its result is still 0.
    QCOMPARE(form_->result(), 0);
}

// --- photos ---------------------------------------------------------------------------------

void TestItemForms::photoFileNames_data()
{
    // Stored as the item's number, the side code and the chosen file's own extension.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    // The extension keeps its case: a.JPG is stored as "12", the side code and ".JPG".
    QTest::newRow("frente") << u"AbrirImagem1"_s << u"FOTO_FRENTE"_s << u"a.JPG"_s << u".JPG"_s;
    QTest::newRow("verso") << u"MenuItem11"_s << u"FOTO_VERSO"_s << u"b.png"_s << u".png"_s;
    QTest::newRow("mixed case") << u"AbrirImagem1"_s << u"FOTO_FRENTE"_s << u"c.Jpeg"_s << u".Jpeg"_s;
    // No extension: the stored name is just the number and the side code.
    QTest::newRow("no extension") << u"MenuItem11"_s << u"FOTO_VERSO"_s << u"digitalizada"_s << QString();
    // Only the file's last dot counts, and the dot in the folder name pasta.v2 is ignored, so
    // moeda.2023.bmp gives .bmp.
    QTest::newRow("dois pontos") << u"AbrirImagem1"_s << u"FOTO_FRENTE"_s << u"moeda.2023.bmp"_s << u".bmp"_s;
}

void TestItemForms::photoFileNames()
{
    QFETCH(QString, action);
    QFETCH(QString, column);
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    // For a coin's front chosen as a.JPG this is "12MF.JPG".
    const QString stored = u"12"_s + sideCode(column) + extension;
    // Key 12, so the expected file name can be written out in advance.
    addItem(QStringLiteral("doze"), 12);
    // A folder with a dot in its name, so that the extension is taken from the file and not from
    // the path.
    QDir(pictures_->path()).mkpath(QStringLiteral("pasta.v2"));
    const QString source = pictures_->filePath(QStringLiteral("pasta.v2/") + chosen);
    writePicture(source, Qt::darkGreen);
    open();

    // The path the file dialog double returns when asked.
    boxes().fileName = source;
    // The photo actions work only in Edit; photoActionsInBrowse shows that they do nothing in
    // Browse.
    click("cxButton6");
    trigger(qPrintable(action));
    const QString expected = programFolder_->path() + QStringLiteral("/imagens/") + stored;
    QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
    // The dataset holds the full path of the copy in the store, not the chosen file's path.
    QCOMPARE(form_->mainQuery().value(column).toString(), expected);
    const char *view = column == QLatin1String("FOTO_FRENTE") ? "Image2" : "Image3";
    QVERIFY(!picture(view)->picture().isNull());
    // JPEG may shift the colour slightly, hence near rather than exact equality.
    QVERIFY(near(picture(view)->picture().pixelColor(0, 0), QColor(Qt::darkGreen)));

    // Guardar writes the same path to the catalogue.
    click("cxButton7");
    QCOMPARE(itemValue(12, column).toString(), expected);
    QCOMPARE(boxes().fileDialogs, QStringList{QString()}); // no title of its own
    QCOMPARE(boxes().requests.size(), 0);
}

void TestItemForms::photoOfANewItemCarriesItsKey_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("column");
    QTest::newRow("frente") << u"AbrirImagem1"_s << u"FOTO_FRENTE"_s;
    QTest::newRow("verso") << u"MenuItem11"_s << u"FOTO_VERSO"_s;
}

void TestItemForms::photoOfANewItemCarriesItsKey()
{
    QFETCH(QString, action);
    QFETCH(QString, column);
    // A key of 40 written by hand: the next key the database gives is 1, not the greatest plus one.
    addItem(QStringLiteral("quarenta"), 40);
    // A PNG, so the stored name ends in .png.
    const QString source = pictures_->filePath(QStringLiteral("foto.png"));
    writePicture(source, Qt::yellow);
    open();

    // A new item with code A, so that its number can be checked once it is saved.
    click("cxButton5");
    typeInto("cxTextEdit1", QStringLiteral("nova"));
    choose("cxDBLookupComboBox3", QStringLiteral("Código A"));
    // A cancelled dialog: the new item is saved all the same and stays in edit state.
    trigger(qPrintable(action));
    const int item = form_->mainQuery().value(QStringLiteral("ID")).toInt();
    // The key the database gave is 1, and it is the one the photo's file name uses.
    QCOMPARE(item, 1);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Edit);
    // The item went through the full save, numbering included, before the dialog.
    QCOMPARE(itemValue(item, QStringLiteral("num_cod_pessoal")).toInt(), 1);
    // The cancelled dialog left the photo column empty.
    QVERIFY(form_->mainQuery().value(column).isNull());

    boxes().fileName = source;
    // This time the dialog returns a file, which is copied as the new item's photo.
    trigger(qPrintable(action));
    // For a coin's front this is imagens/1MF.png.
    const QString expected =
        programFolder_->path() + QStringLiteral("/imagens/1") + sideCode(column) + QStringLiteral(".png");
    QCOMPARE(form_->mainQuery().value(column).toString(), expected);
    QVERIFY(QFileInfo::exists(expected));
    click("cxButton7");
    QCOMPARE(itemValue(item, column).toString(), expected);
    // Two items: the one from addItem and the new one. Saving twice did not add a third.
    QCOMPARE(count(table()), 2);
}

void TestItemForms::replacingAndForgettingPhotos()
{
    // The item is created with key 12, so the store's file names start with 12.
    addItem(QStringLiteral("doze"), 12);
    const QString red = pictures_->filePath(QStringLiteral("vermelha.png"));
    const QString blue = pictures_->filePath(QStringLiteral("azul.png"));
    const QString tiff = pictures_->filePath(QStringLiteral("verde.tif"));
    writePicture(red, Qt::red);
    writePicture(blue, Qt::blue);
    // Three pictures: two PNGs that share a stored name, and a TIFF that gets a name of its own.
    writePicture(tiff, Qt::green);
    open();
    const QString store = programFolder_->path() + QStringLiteral("/imagens/");
    const QString front = store + u"12"_s + sideCode(u"FOTO_FRENTE"_s); // the front photo, but for its extension

    click("cxButton6");
    boxes().fileName = red;
    trigger("AbrirImagem1");
    boxes().fileName = blue;
    trigger("AbrirImagem1"); // same name in the store: the file is replaced
    // The stored PNG now holds the blue picture, and the box shows it.
    QCOMPARE(QImage(front + u".png"_s).pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(picture("Image2")->picture().pixelColor(0, 0), QColor(Qt::blue));
    boxes().fileName = tiff;
    trigger("AbrirImagem1"); // another extension: a second file, the first one stays
    QVERIFY(QFileInfo::exists(front + u".png"_s));
    QVERIFY(QFileInfo::exists(front + u".tif"_s));
    // Choosing the very file the store holds keeps it.
    boxes().fileName = front + u".tif"_s;
    trigger("AbrirImagem1");
    // Copying the stored file onto itself leaves it whole, still green.
    QCOMPARE(QImage(front + u".tif"_s).pixelColor(0, 0), QColor(Qt::green));
    click("cxButton7");
    // The column holds the TIFF copy, the last one chosen.
    QCOMPARE(itemValue(12, QStringLiteral("foto_frente")).toString(), front + u".tif"_s);

    // Forgetting: the box empties, Guardar empties the column, the file stays.
    click("cxButton6");
    // ApagarImagem1 forgets the front photo.
    trigger("ApagarImagem1");
    QVERIFY(picture("Image2")->picture().isNull());
    click("cxButton7");
    // The column reads back empty.
    QVERIFY(itemValue(12, QStringLiteral("foto_frente")).toString().isEmpty());
    // The file in the store is left in place.
    QVERIFY(QFileInfo::exists(front + u".tif"_s));

    // A missing file and a file that is no picture show empty boxes, without a word.
    QFile junk(store + QStringLiteral("lixo.jpg"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // Updated directly in the catalogue; refresh re-reads the row and loads both photos again.
    db().execute(QStringLiteral("update ") + table() +
                     QStringLiteral(" set foto_frente = ?, foto_verso = ? where id = 12"),
                 {QString(store + QStringLiteral("lixo.jpg")), QString(store + QStringLiteral("desaparecida.png"))});
    form_->mainQuery().refresh();
    QVERIFY(picture("Image2")->picture().isNull());
    QVERIFY(picture("Image3")->picture().isNull());
    // No box for either broken photo.
    QCOMPARE(boxes().requests.size(), 0);
}

void TestItemForms::failedPhotoCopyKeepsTheOldPhoto()
{
    addItem(QStringLiteral("doze"), 12);
    const QString red = pictures_->filePath(QStringLiteral("vermelha.png"));
    writePicture(red, Qt::red);
    open();
    // The path that the first, successful copy takes.
    const QString stored =
        programFolder_->path() + QStringLiteral("/imagens/12") + sideCode(u"FOTO_FRENTE"_s) + u".png"_s;
    click("cxButton6");
    boxes().fileName = red;
    trigger("AbrirImagem1");
    click("cxButton7");
    // The first photo is saved, and its path is in the catalogue.
    QCOMPARE(itemValue(12, QStringLiteral("foto_frente")).toString(), stored);

    // A picture that cannot be read (here a folder under a picture's name): the copy fails.
    const QString broken = pictures_->filePath(QStringLiteral("estragada.png"));
    // A folder named like a picture, so that copying it fails.
    QVERIFY(QDir().mkpath(broken));
    click("cxButton6");
    boxes().fileName = broken;
    trigger("AbrirImagem1");
    // One warning, saying that the previous photo is kept.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QVERIFY(boxes().texts().first().contains(QStringLiteral("anterior mantém-se")));
    click("cxButton7");
    // The column and the stored picture are unchanged.
    QCOMPARE(itemValue(12, QStringLiteral("foto_frente")).toString(), stored);
    QCOMPARE(QImage(stored).pixelColor(0, 0), QColor(Qt::red));
    // The store still has exactly one file, so the failed copy left nothing behind.
    QCOMPARE(QDir(programFolder_->path() + QStringLiteral("/imagens")).entryList(QDir::Files).size(), 1);
}

void TestItemForms::photoActionsInBrowse()
{
    const QString front = pictures_->filePath(QStringLiteral("frente.png"));
    writePicture(front, Qt::red);
    const int item = addItem(QStringLiteral("uma"));
    db().execute(QStringLiteral("update ") + table() + QStringLiteral(" set foto_frente = ? where id = ?"),
                 {front, item});
    open();
    test::FakeMessages &fake = boxes();
    // Set so that a dialog, if one were shown, would return a file.
    fake.fileName = front;

    // All four photo actions are triggered while the item is in Browse.
    for (const char *action : {"AbrirImagem1", "ApagarImagem1", "MenuItem11", "MenuItem22"})
        trigger(action);
    // No file dialog was asked for.
    QVERIFY(fake.fileDialogs.isEmpty());
    // The item is still in Browse, with its front path and picture unchanged.
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(form_->mainQuery().value(QStringLiteral("FOTO_FRENTE")).toString(), front);
    QVERIFY(!picture("Image2")->picture().isNull());
    // The imagens folder was not even created.
    QVERIFY(!QDir(programFolder_->path() + QStringLiteral("/imagens")).exists());

    // A double-click opens the stored file in the desktop's viewer, in any state; an empty side opens nothing.
    QTest::mouseDClick(picture("Image2"), Qt::LeftButton);
    QTest::mouseDClick(picture("Image3"), Qt::LeftButton);
    // Only the front's file was opened, as a local-file URL; Image3 had no photo to open.
    QCOMPARE(fake.opened, QList<QUrl>{QUrl::fromLocalFile(front)});
    QCOMPARE(fake.requests.size(), 0);
}

// --- opening, lookups and the areas of the bar ----------------------------------------------

void TestItemForms::lookupListsOpenAndRereadInOrder()
{
    addItem(QStringLiteral("uma"));
    // The configuration changes a list; the data filter is shown and gone.
    bool configShown = false;
    // Set when the filter dialog has actually run.
    bool filtered = false;
    // The dialog openers the form is given; the tests replace them with their own.
    ItemFormOpeners openers;
    // Returns a dialog that has not been shown yet. When the form runs it, the single shot fires,
    // adds Andorra to pais and accepts.
    openers.configuration = [&](ItemForm &caller) {
        // QCOMPARE returns from the function it is in, so it sits in a lambda returning void that
        // is called at once, since the opener itself must return a dialog.
        [&] { QCOMPARE(&caller, form_.get()); }();
        auto dialog = std::make_unique<QDialog>();
        // The timer is tied to the dialog and fires in the dialog's own event loop.
        QTimer::singleShot(0, dialog.get(), [&, d = dialog.get()] {
            configShown = true;
            addLookup(QStringLiteral("pais"), QStringLiteral("Andorra"));
            d->accept();
        });
        return dialog;
    };
    // A filter dialog that accepts at once. Its only effect is the flag.
    openers.filter = [&](ItemForm &) {
        auto dialog = std::make_unique<QDialog>();
        QTimer::singleShot(0, dialog.get(), [&, d = dialog.get()] {
            filtered = true;
            d->accept();
        });
        return dialog;
    };
    // Not shown yet, so the connections below are in place before the opening reads.
    open(false, openers);
    QStringList order;
    // Records the name of each lookup dataset as it resets.
    for (const QString &name : form_->lookupQueryNames()) {
        Dataset *ds = form_->lookupQuery(name);
        connect(ds, &Dataset::rowsReset, this, [&order, name] { order << name; });
    }
    QStringList events;
    // Records resets of the item and the history datasets, to check their order and that nothing
    // else resets them.
    connect(&form_->mainQuery(), &Dataset::rowsReset, this, [&] { events << QStringLiteral("main"); });
    connect(&form_->historyQuery(), &Dataset::rowsReset, this, [&] { events << QStringLiteral("history"); });
    // Showing the form starts its opening reads.
    form_->show();
    QStringList expected;
    for (const char *name : kLookupOrder)
        expected << QLatin1String(name);
    QCOMPARE(order, expected);
    // The item is read before its history, and each is read once.
    QCOMPARE(events, (QStringList{QStringLiteral("main"), QStringLiteral("history")}));

    // After the configuration every list is read again, the item untouched.
    click("cxButton6");
    typeInto("cxTextEdit1", QStringLiteral(" mais"));
    order.clear();
    events.clear();
    // cxButton21 opens the configuration dialog.
    click("cxButton21");
    QVERIFY(configShown);
    expected.clear();
    for (const char *name : kRereadOrder)
        expected << QLatin1String(name);
    QCOMPARE(order, expected);
    // Neither the item nor the history was reset, so the typed text survives.
    QVERIFY(events.isEmpty());
    // The country list now holds the entry the dialog added.
    QVERIFY(find<QComboBox>(QStringLiteral("cxDBLookupComboBox4"))->findText(QStringLiteral("Andorra")) >= 0);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Edit);
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("uma mais"));

    // After the data filter nothing is read again.
    order.clear();
    // cxButton22 opens the data filter, after which no list is read again.
    click("cxButton22");
    QVERIFY(filtered);
    QVERIFY(order.isEmpty());
}

void TestItemForms::searchOpensOnTheCallingForm()
{
    QFETCH_GLOBAL(QString, noun);
    const int first = addItem(QStringLiteral("uma"));
    const int second = addItem(QStringLiteral("outra"));
    // Only the second item has history, so the footer shows which item is current.
    addHistory(second, 9);
    // The search is made for the form itself, which tells it its kind, and is shown modally.
    ItemForm *calledBy = nullptr;
    bool shownModally = false;
    ItemFormOpeners openers;
    // The search opener records which form called it.
    openers.search = [&](ItemForm &caller) {
        calledBy = &caller;
        auto dialog = std::make_unique<QDialog>();
        QTimer::singleShot(0, dialog.get(), [&, d = dialog.get()] {
            // Inside the dialog's own event loop, the active modal widget is the dialog itself
            // only when it was shown modally.
            shownModally = QApplication::activeModalWidget() == d;
            caller.mainQuery().locate(second); // the pick moves the form that opened the search
            d->accept();
        });
        return dialog;
    };
    open(true, openers);
    QCOMPARE(shown("cxTextEdit6"), QString::number(first));
    // cxButton10 opens the search.
    click("cxButton10");
    QCOMPARE(calledBy, form_.get());
    // The caller's kind carries the same noun as the global row.
    QCOMPARE(calledBy->kind().screen.noun, noun);
    QVERIFY(shownModally);
    QCOMPARE(shown("cxTextEdit6"), QString::number(second));
    // The footer shows the second item's 9, so its history was read after the move.
    QCOMPARE(grid()->footerText(), formatMoney(9));
}

void TestItemForms::openAtPositionsBeforeShowing()
{
    addItem(QStringLiteral("uma"));
    const int second = addItem(QStringLiteral("outra"));
    addItem(QStringLiteral("terceira"));
    addHistory(second, 2.5);

    open(false);
    // openAt finds the key and positions the form before it is shown.
    QVERIFY(form_->openAt(second));
    form_->show();
    QCOMPARE(shown("cxTextEdit6"), QString::number(second));
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("outra"));
    // The history and footer belong to the item openAt chose.
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(grid()->footerText(), formatMoney(2.5));
    // The code list holds the two codes added in init.
    QVERIFY(find<QComboBox>(QStringLiteral("cxDBLookupComboBox3"))->count() == 2);

    open(false);
    // A key that does not exist: openAt returns false, and the form opens on its first item, uma.
    QVERIFY(!form_->openAt(999));
    form_->show();
    QCOMPARE(shown("cxTextEdit1"), QStringLiteral("uma"));
}

void TestItemForms::focusOrderAndEnter()
{
    QFETCH_GLOBAL(QStringList, editors);
    addItem(QStringLiteral("uma"));
    open();
    QStringList expected = editors;
    // The photos follow the last row beside them.
    const qsizetype photos = expected.indexOf(banknote_ ? u"cxDBLookupComboBox10"_s : u"cxTextEdit2"_s) + 1;
    expected.insert(photos, u"Image3"_s);
    expected.insert(photos, u"Image2"_s);
    // The bar buttons and the grid follow the editors. cxButton9 comes before cxButton8.
    expected << QStringList{
        u"cxButton1"_s,  u"cxButton2"_s,           u"cxButton3"_s,  u"cxButton4"_s,  u"cxButton5"_s,  u"cxButton6"_s,
        u"cxButton7"_s,  u"cxButton9"_s,           u"cxButton8"_s,  u"cxButton10"_s, u"cxButton21"_s, u"cxButton22"_s,
        u"btImportar"_s, u"cxGrid1DBTableView1"_s, u"cxButton12"_s, u"cxButton13"_s, u"cxButton14"_s, u"cxButton15"_s,
        u"cxButton16"_s, u"cxButton20"_s,          u"cxButton17"_s, u"cxButton19"_s, u"cxButton18"_s};

    QStringList order;
    // The walk starts at the key editor and follows nextInFocusChain.
    QWidget *w = find<QWidget>(QStringLiteral("cxTextEdit6"));
    do {
        // Only widgets that Tab reaches, that are visible within the form and that have a name are
        // counted.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form_.get()) && !w->objectName().isEmpty())
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != find<QWidget>(QStringLiteral("cxTextEdit6")) && order.size() < 100);
    // Only the expected first part is compared; whatever follows it in the chain is ignored.
    QCOMPARE(order.mid(0, expected.size()), expected);

    // Enter moves on from every control, the notes included.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    find<QWidget>(QStringLiteral("cxMemo1"))->setFocus();
    // Return in the notes moves on to cxButton1, the next widget after cxMemo1 in the expected
    // order.
    QTest::keyClick(find<QWidget>(QStringLiteral("cxMemo1")), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>(QStringLiteral("cxButton1")));
    find<QWidget>(QStringLiteral("cxTextEdit6"))->setFocus();
    // The keypad's Enter key moves on as well.
    QTest::keyClick(find<QWidget>(QStringLiteral("cxTextEdit6")), Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>(QStringLiteral("cxTextEdit1")));
}

void TestItemForms::screenLayout()
{
    QFETCH_GLOBAL(QStringList, editors);
    const QString green = pictures_->filePath(QStringLiteral("verde.png"));
    // A large green picture, so the photo's area can be found by its colour.
    writePicture(green, Qt::green, QSize(400, 400));
    const int item = addItem(QStringLiteral("uma"));
    db().execute(QStringLiteral("update ") + table() +
                     QStringLiteral(" set foto_frente = ?, foto_verso = ? where id = ?"),
                 {green, green, item});
    addHistory(item, 1);
    open();
    // The form must be exposed before grab and the geometry checks can be trusted.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

    // Every control in its own place on the form: none hides part of another.
    QStringList names = editors;
    names << QStringList{u"cxGroupBox1"_s, u"cxGroupBox2"_s, u"Panel1"_s, u"Panel34"_s,
                         u"LabelSeccao"_s, u"cxGrid1"_s,     u"Panel48"_s};
    QList<QRect> places;
    for (const QString &name : names) {
        QWidget *w = find<QWidget>(name);
        // Each rectangle, in form coordinates, must lie inside the form.
        places << QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
        QVERIFY2(form_->rect().contains(places.last()), qPrintable(name));
    }
    // Every pair is checked once, which makes n(n−1)/2 checks. Rectangles that only share an edge
    // do not intersect.
    for (qsizetype a = 0; a < places.size(); ++a)
        for (qsizetype b = a + 1; b < places.size(); ++b)
            QVERIFY2(!places[a].intersects(places[b]), qPrintable(names[a] + u" / "_s + names[b]));

    // Each photo shows inside its box's frame, below the caption.
    for (const char *name : {"cxGroupBox1", "cxGroupBox2"}) {
        // A picture of the box as it is painted.
        const QImage box = find<QWidget>(QLatin1String(name))->grab().toImage();
        QRect photo;
        bool caption = false;
        // The bounding box of the pure green pixels is the photo. A dark pixel (gray below 100)
        // found before any green, or above the photo's top, counts as the caption.
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QColor c = box.pixelColor(x, y);
                if (c == QColor(Qt::green))
                    photo |= QRect(x, y, 1, 1);
                else if (qGray(c.rgb()) < 100 && (photo.isNull() || y < photo.top()))
                    caption = true;
            }
        QVERIFY2(!photo.isNull(), name);
        QVERIFY2(caption, name);
        // The photo must not touch the box's left, right or bottom edge.
        QVERIFY2(photo.left() > 0 && photo.right() < box.width() - 1 && photo.bottom() < box.height() - 1, name);
        QVERIFY2(box.pixelColor(box.width() / 2, box.height() - 1) != QColor(Qt::white), name); // the frame's line
    }

    // The history's captions read whole; a larger font widens the columns and the grid scrolls sideways.
    QHeaderView *header = grid()->view()->horizontalHeader();
    // Each section is at least as wide as its size hint, so no caption is cut.
    for (int c = 0; c < header->count(); ++c)
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    // At the default font there is no horizontal scrolling.
    QCOMPARE(grid()->view()->horizontalScrollBar()->maximum(), 0);
    QFont large = header->font();
    // A 20-pixel header font, to force wider columns.
    large.setPixelSize(20);
    header->setFont(large);
    for (int c = 0; c < header->count(); ++c)
        QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
    // The scroll range updates after layout, so the check is retried.
    QTRY_VERIFY(grid()->view()->horizontalScrollBar()->maximum() > 0);
}

void TestItemForms::screenshots()
{
    // A tool rather than a test: scripts/screenshots runs it with TALERIUM_SCREENSHOTS set.
    if (!test::screenshotsWanted())
        QSKIP("pictures of the screens: run scripts/screenshots");
    // A picture of the form with an item, its photos and history rows, and one while typing a cell.
    const QString front = pictures_->filePath(QStringLiteral("frente.png"));
    // The back picture is the same size as the front for banknotes and narrower for coins.
    const QString back = pictures_->filePath(QStringLiteral("verso.png"));
    writePicture(front, QColor(200, 160, 60), banknote_ ? QSize(300, 140) : QSize(200, 200));
    writePicture(back, QColor(120, 120, 130), banknote_ ? QSize(300, 140) : QSize(180, 200));
    // The item gets code A and number 1 directly, bypassing the form.
    const int item =
        addItem(banknote_ ? QStringLiteral("500 Escudos Gago Coutinho") : QStringLiteral("1 Escudo 1927 Bronze"), 0,
                QString::number(codeA_), 1);
    db().execute(QStringLiteral("update ") + table() +
                     QStringLiteral(" set foto_frente = ?, foto_verso = ?, ano = '1927', obs = ? where id = ?"),
                 {front, back, QStringLiteral("Comprada numa feira, bom estado."), item});
    addHistory(item, 12.5);
    addHistory(item, 1500);
    // Every history row gets the first place, the first condition and a date.
    db().execute(QStringLiteral("update ") + historyTable() +
                 QStringLiteral(" set local_aquisicao = (select min(id) from local_aquisicao), "
                                "data_aquisicao = '2023-05-17', cod_estado = (select min(id) from estado)"));
    open();
    const QString name = banknote_ ? QStringLiteral("Fnota") : QStringLiteral("Fmoeda");
    // Lets pending paints finish before the picture is taken.
    QTest::qWait(20);
    test::screenshot(form_.get(), name);
    // A collection value open for typing, in full with two decimals.
    click("cxButton20");
    openCell(QStringLiteral("Valor Colecção"));
    QTest::qWait(20);
    test::screenshot(form_.get(), name + QStringLiteral("_editing"));
    click("cxButton19");
}

// Provides main(), creating the application object that widget tests need and running every test
// function.
QTEST_MAIN(TestItemForms)
#include "tst_itemforms.moc"
