// The quick search driven through its controls against a real catalogue: what each criterion
// finds, the banknote captions, "Limpar", the checks made before the database, and the double-click
// that moves the record form that opened the search.
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "records/photobox.h"
#include "search/Upesquisa.h"
#include "search/criteriagrid.h"
#include "search/resultsgrid.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"
#include "tests/search/driving.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tal;
using tal::test::typeText;

using namespace tal::test;

namespace {

/// Whole numbers as a grid shows them.
QStringList numbers(std::initializer_list<int> list)
{
    // Numbers are kept in the order given, so a comparison with a grid column checks the order of
    // the rows as well as their content.
    QStringList out;
    for (const int n : list)
        out << QString::number(n);
    return out;
}

} // namespace

// Each test function, and each data row, gets a fresh FormFixture from init and loses it in
// cleanup, so no items, lookups or open windows carry over between tests. search_ holds a search
// opened without a calling form. collection_ holds the key of the collection that every item
// inserted here is given.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // QtTest first calls each _data function to build named rows, then runs the matching test once
    // per row, reading the columns back with QFETCH.
    void criteriaFindWhatTheyAskFor_data();
    void criteriaFindWhatTheyAskFor();
    void rowsAndCaptions_data();
    void rowsAndCaptions();
    void clearingKeepsTheResults();
    void numberThatIsNotWholeIsCaughtBeforeTheDatabase();
    void databaseErrorLeavesTheGridEmpty();
    void resultsArriveAsTheGridScrolls();
    void doubleClickMovesTheCallingForm_data();
    void doubleClickMovesTheCallingForm();
    void refusedPendingChangeKeepsTheSearchOpen();
    void headerClickSorts();
    void countShownUpToALimit();
    void numberColumnHoldsSevenDigits();
    void enterSearchesAndPicks();
    void doubleClickBelowTheRowsPicksTheCurrentOne();
    // This is skipped unless screenshotsWanted says otherwise, so an ordinary test run does
    // nothing here.
    void screenshots();

private:
    // This delegates to the fixture, which exists only between init and cleanup because fixture_
    // is an optional emplaced in init.
    db::Connection &db() { return fixture_->db(); }
    test::FakeMessages &boxes() { return fixture_->boxes(); }
    // The table name also serves as the suffix of the matching history table in addHistory.
    QString table(bool notes) const { return notes ? QStringLiteral("nota") : QStringLiteral("moeda"); }
    // The key of the new lookup row is returned, ready to be stored in an item's list column.
    int addLookup(const QString &table, const QString &text) { return fixture_->addLookup(table, text); }
    /// An item of either kind; list columns get the entry's key as the column keeps it.
    int addItem(bool notes, const QString &text, const QString &year = QString(), const QVariant &country = {},
                const QVariant &value = {}, const QVariant &currency = {})
    {
        // The description column is named after the kind, so a coin and a banknote insert differ
        // in both the table and this column.
        const QString description = notes ? QStringLiteral("descricao_nota") : QStringLiteral("descricao_moeda");
        // Passing id 0 and reading returning[0] takes the key the database assigns. An empty year
        // and a null value or currency become SQL nulls. A value or currency key is stored as its
        // text, and every item is put in collection_.
        return db()
            .execute(QStringLiteral("insert into ") + table(notes) + QStringLiteral(" (id, ") + description +
                         QStringLiteral(", ano, cod_pais, valor_cunhagem, nome_valores_cunhagem, cod_coleccao) "
                                        "values (0, ?, ?, ?, ?, ?, ?) returning id"),
                     {text, year.isEmpty() ? QVariant() : QVariant(year), country,
                      value.isNull() ? QVariant() : QVariant(value.toString()),
                      currency.isNull() ? QVariant() : QVariant(currency.toString()), collection_})
            .returning[0]
            .toInt();
    }
    // One history row with quantity 1 and the given commercial value, linked by the cod_ column of
    // the kind.
    void addHistory(bool notes, int item, double value)
    {
        db().execute(QStringLiteral("insert into historico_") + table(notes) +
                         (notes ? QStringLiteral(" (id, cod_nota") : QStringLiteral(" (id, cod_moeda")) +
                         QStringLiteral(", valor_comercial, qtd) values (0, ?, ?, 1)"),
                     {item, value});
    }

    /// Opens a search form on its own (no calling form), as a search of coins or banknotes.
    void openSearch(bool notes)
    {
        // This search has no caller, so picking a row can only close and accept it; no form is
        // moved.
        search_ = std::make_unique<TFpesquisa>(fixture_->app(), notes ? banknoteKind() : coinKind());
        search_->show();
        search_->activateWindow();
        // On failure QVERIFY returns from this helper only. The test goes on, with the failure
        // already recorded.
        QVERIFY(QTest::qWaitForWindowActive(search_.get()));
    }
    /// As the program wires the item forms: their search is of their kind and moves the form itself.
    ItemFormOpeners searchOpeners()
    {
        // Only the search opener is set. It builds the search from the calling form itself, so the
        // search takes the form's kind and a pick moves that form.
        ItemFormOpeners openers;
        openers.search = [this](ItemForm &caller) -> std::unique_ptr<QDialog> {
            return std::make_unique<TFpesquisa>(fixture_->app(), caller);
        };
        return openers;
    }
    // An optional, so init can build a new fixture for every test and cleanup can destroy it after
    // search_.
    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<TFpesquisa> search_;
    // This is set in init to the key of the "Ibérica" lookup and is read by addItem for
    // cod_coleccao.
    QVariant collection_;
};

void TestSearch::init()
{
    fixture_.emplace();
    collection_ = addLookup(QStringLiteral("coleccao"), QStringLiteral("Ibérica"));
}

void TestSearch::cleanup()
{
    // The search is destroyed before the fixture whose app it was built from.
    search_.reset();
    fixture_.reset();
}

// --- what the criteria find -----------------------------------------------------------------

void TestSearch::criteriaFindWhatTheyAskFor_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<Criteria>("criteria");
    // "In key order" matches the order in which the test inserts the items of the kind under test.
    QTest::addColumn<QStringList>("found"); // descriptions, in key order

    // These are indexed by insertion order, so all[i] is the (i+1)th item of the kind under test.
    const QStringList all = {QStringLiteral("Real de prata"), QStringLiteral("CONCEIÇÃO 1953"),
                             QStringLiteral("Realeza"),       QStringLiteral("Don't -- stop; 'x'"),
                             QStringLiteral("conceicao"),     QStringLiteral("Escudo")};
    // Every case runs once for coins and once for banknotes, with the row name prefixed by the
    // kind.
    for (const bool notes : {false, true}) {
        const QString number = notes ? QStringLiteral("notas ") : QStringLiteral("moedas ");
        // This returns the new row so that the caller can stream its columns onto it.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(number + QLatin1String(name)));
        };
        row("no criterion") << notes << Criteria{} << all;
        // "rEaL" matches "Real de prata" and "Realeza": letter case is ignored, and the word may
        // sit inside a longer one.
        row("word in any case") << notes << Criteria{{QStringLiteral("cxmoeda"), QStringLiteral("rEaL")}}
                                << QStringList{all[0], all[2]};
        // The accented word finds both the upper-case "CONCEIÇÃO 1953" and the plain "conceicao".
        row("accented word") << notes << Criteria{{QStringLiteral("cxmoeda"), QStringLiteral("conceição")}}
                             << QStringList{all[1], all[4]};
        // The check also works the other way: typed without accents, the word still matches the
        // accented description.
        row("word typed without accents") << notes << Criteria{{QStringLiteral("cxmoeda"), QStringLiteral("CONCEICAO")}}
                                          << QStringList{all[1], all[4]};
        // The quote, the dashes and the semicolon must match as characters of the description
        // "Don't -- stop; 'x'" and nothing else.
        row("quote, dashes and semicolon are text")
            << notes << Criteria{{QStringLiteral("cxmoeda"), QStringLiteral("t -- stop; 'x")}} << QStringList{all[3]};
        // all[1] has year "1990-1991" and is not found, so 1990 is not matched as part of a longer
        // year.
        row("year is compared whole") << notes << Criteria{{QStringLiteral("cxano"), QStringLiteral("1990")}}
                                      << QStringList{all[0], all[2]};
        // Two criteria must both hold. "Realeza" is also from 1990 but from Espanha, so only "Real
        // de prata" is left.
        row("country and year") << notes
                                << Criteria{{QStringLiteral("cxano"), QStringLiteral("1990")},
                                            {QStringLiteral("cxpais"), QStringLiteral("Portugal")}}
                                << QStringList{all[0]};
        // The spaces around 3 are ignored. The row expects the third item of its kind, "Realeza",
        // to hold key 3.
        row("number") << notes << Criteria{{QStringLiteral("cxnum_moeda"), QStringLiteral(" 3 ")}}
                      << QStringList{all[2]};
        // Only all[1] and all[5] were given the key of the "100" face value.
        row("face value") << notes << Criteria{{QStringLiteral("cxvalor_cunhagem"), QStringLiteral("100")}}
                          << QStringList{all[1], all[5]};
        // "Escudo" has the Escudos currency, so only all[1] is left.
        row("currency") << notes << Criteria{{QStringLiteral("cxmoeda_cunhagem"), QStringLiteral("Réis")}}
                        << QStringList{all[1]};
        // An empty result must also show no message, because the test checks that boxes() is
        // empty.
        row("nothing found") << notes << Criteria{{QStringLiteral("cxmoeda"), QStringLiteral("dobra")}}
                             << QStringList{};
    }
}

void TestSearch::criteriaFindWhatTheyAskFor()
{
    QFETCH(bool, notes);
    QFETCH(Criteria, criteria);
    QFETCH(QStringList, found);

    // The lookups are shared by both kinds; the items of each kind refer to them by key.
    const int portugal = addLookup(QStringLiteral("pais"), QStringLiteral("Portugal"));
    const int spain = addLookup(QStringLiteral("pais"), QStringLiteral("Espanha"));
    const int hundred = addLookup(QStringLiteral("valor_cunhagem"), QStringLiteral("100"));
    // The "50" entry is never used by an item, so the face value list holds more than the entry
    // being matched.
    addLookup(QStringLiteral("valor_cunhagem"), QStringLiteral("50"));
    const int reis = addLookup(QStringLiteral("moeda_cunhagem"), QStringLiteral("Réis"));
    const int escudos = addLookup(QStringLiteral("moeda_cunhagem"), QStringLiteral("Escudos"));
    // The other kind holds look-alikes that must never be listed.
    addItem(!notes, QStringLiteral("Real do outro lado"), QStringLiteral("1990"), portugal);
    // The item of the other kind was inserted just before this, so any result from the wrong table
    // would show up in the descriptions.
    addItem(notes, QStringLiteral("Real de prata"), QStringLiteral("1990"), portugal);
    // The year is stored exactly as given, range text included.
    addItem(notes, QStringLiteral("CONCEIÇÃO 1953"), QStringLiteral("1990-1991"), portugal, hundred, reis);
    addItem(notes, QStringLiteral("Realeza"), QStringLiteral("1990"), spain);
    addItem(notes, QStringLiteral("Don't -- stop; 'x'"), QStringLiteral("2000"));
    addItem(notes, QStringLiteral("conceicao"));
    addItem(notes, QStringLiteral("Escudo"), QString(), {}, hundred, escudos);

    openSearch(notes);
    fill(search_.get(), criteria);
    // cxButton2 runs the search with the criteria filled in.
    click(search_.get(), "cxButton2");
    // FakeMessages records message requests instead of showing them; the joined texts become the
    // failure message.
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QCOMPARE(column(search_.get(), 1), found);
    // Keys ascending, and the collection's description beside each.
    const QStringList keys = column(search_.get(), 0);
    // The keys must be strictly ascending, so no row may appear twice.
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(keys[i - 1].toInt() < keys[i].toInt());
    // Column 2 shows the description of the collection, not its key.
    for (const QString &c : column(search_.get(), 2))
        QCOMPARE(c, QStringLiteral("Ibérica"));
}

void TestSearch::rowsAndCaptions_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("column");
    QTest::newRow("moedas") << false
                            << QStringList{QStringLiteral("Nº Moeda"),
                                           QStringLiteral("Moeda"),
                                           QStringLiteral("Ano"),
                                           QStringLiteral("País"),
                                           QStringLiteral("Valor de Cunhagem"),
                                           QStringLiteral("Moeda de Cunhagem")}
                            << QStringLiteral("Moeda");
    QTest::newRow("notas") << true
                           << QStringList{QStringLiteral("Nº Nota"),
                                          QStringLiteral("Nota"),
                                          QStringLiteral("Ano"),
                                          QStringLiteral("País"),
                                          QStringLiteral("Valor de Cunhagem"),
                                          QStringLiteral("Moeda de Cunhagem")}
                           << QStringLiteral("Nota");
}

void TestSearch::rowsAndCaptions()
{
    QFETCH(bool, notes);
    QFETCH(QStringList, captions);
    QFETCH(QString, column);
    addLookup(QStringLiteral("pais"), QStringLiteral("Suíça"));
    addLookup(QStringLiteral("pais"), QStringLiteral("Alemanha"));
    openSearch(notes);
    // The window opens at a fixed 691 by 268 size.
    QCOMPARE(search_->size(), QSize(691, 268));
    CriteriaGrid &grid = search_->criteria();
    const QStringList names = {
        QStringLiteral("cxnum_moeda"), QStringLiteral("cxmoeda"),          QStringLiteral("cxano"),
        QStringLiteral("cxpais"),      QStringLiteral("cxvalor_cunhagem"), QStringLiteral("cxmoeda_cunhagem")};
    // The criteria rows have the same names for both kinds; only their captions differ.
    QCOMPARE(grid.rowNames(), names);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(grid.caption(names[i]), captions[i]);
    // Lists in their query's order, descriptions only; nothing chosen at first.
    CriteriaListBox *countries = grid.list(QStringLiteral("cxpais"));
    QCOMPARE(countries->count(), 2);
    // "Suíça" was added before "Alemanha" yet comes second, so the list does not follow insertion
    // order.
    QCOMPARE(countries->itemText(0), QStringLiteral("Alemanha"));
    // A list shows entries but has no value until the user chooses one.
    QVERIFY(!countries->hasValue());
    // Tab walks the rows in order.
    grid.editor(names[0])->setFocus();
    for (int i = 1; i < names.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), names[i]);
    }
    QTableView *view = results(search_.get());
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), column);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nº"));
    // The column headers are set before any query runs, since the model is still empty here.
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Código Pessoal"));
    QCOMPARE(view->model()->rowCount(), 0); // nothing is listed before "Ver Dados"
    // The search query stays closed until the first run.
    QVERIFY(!search_->Qpesquisa().isOpen());
}

void TestSearch::clearingKeepsTheResults()
{
    const int portugal = addLookup(QStringLiteral("pais"), QStringLiteral("Portugal"));
    addItem(false, QStringLiteral("Real"), QStringLiteral("1990"), portugal);
    addItem(false, QStringLiteral("Escudo"));
    openSearch(false);
    // All four criteria match the first item: key 1, "Real", 1990 and Portugal.
    fill(search_.get(), {{QStringLiteral("cxnum_moeda"), QStringLiteral("1")},
                         {QStringLiteral("cxmoeda"), QStringLiteral("Real")},
                         {QStringLiteral("cxano"), QStringLiteral("1990")},
                         {QStringLiteral("cxpais"), QStringLiteral("Portugal")}});
    click(search_.get(), "cxButton2");
    QCOMPARE(column(search_.get(), 1), QStringList{QStringLiteral("Real")});
    // cxButton1 empties every criteria row but leaves the results grid alone.
    click(search_.get(), "cxButton1");
    for (const QString &row : search_->criteria().rowNames())
        QVERIFY2(!search_->criteria().filled(row), qPrintable(row));
    // The grid still shows the result of the earlier run.
    QCOMPARE(column(search_.get(), 1), QStringList{QStringLiteral("Real")});
    click(search_.get(), "cxButton2");
    // With every criterion empty, the next run finds both items in key order.
    QCOMPARE(column(search_.get(), 1), (QStringList{QStringLiteral("Real"), QStringLiteral("Escudo")}));
}

void TestSearch::numberThatIsNotWholeIsCaughtBeforeTheDatabase()
{
    addItem(false, QStringLiteral("Real"));
    openSearch(false);
    // A first run puts one row in the grid, so the later check proves that the grid was emptied.
    click(search_.get(), "cxButton2");
    QCOMPARE(column(search_.get(), 1).size(), 1);
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("Real")},
                         {QStringLiteral("cxnum_moeda"), QStringLiteral("1' or '1'='1")}});
    click(search_.get(), "cxButton2");
    // The one warning names the offending criterion by its caption in quotes.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QVERIFY(boxes().texts().constFirst().contains(QStringLiteral("\"Nº Moeda\"")));
    // The focus is sent back to the number editor so the user can correct it.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxnum_moeda"));
    QCOMPARE(results(search_.get())->model()->rowCount(), 0);
    // The text typed is kept in its editor as typed, and the other criteria are kept too.
    QCOMPARE(search_->criteria().value(QStringLiteral("cxnum_moeda")).toString(), QStringLiteral("1' or '1'='1"));
    QCOMPARE(search_->criteria().value(QStringLiteral("cxmoeda")).toString(), QStringLiteral("Real"));
}

void TestSearch::databaseErrorLeavesTheGridEmpty()
{
    addItem(false, QStringLiteral("Real"));
    openSearch(false);
    click(search_.get(), "cxButton2");
    QCOMPARE(column(search_.get(), 1).size(), 1);
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("Real")}});
    // executeImmediate runs the DDL statement, and renaming the description column makes the next
    // search query fail.
    fixture_->db().executeImmediate(QStringLiteral("alter table moeda alter column descricao_moeda to descricao"));
    click(search_.get(), "cxButton2");
    // The failure surfaces as one error message, not a warning.
    QCOMPARE(boxes().count(MessageRequest::Kind::Error), 1);
    QCOMPARE(results(search_.get())->model()->rowCount(), 0);
    // The criteria survive the failure, so the user can run the search again.
    QCOMPARE(search_->criteria().value(QStringLiteral("cxmoeda")).toString(), QStringLiteral("Real"));
}

void TestSearch::resultsArriveAsTheGridScrolls()
{
    // The count text checked below, "607 registos", means this comes to 607 items.
    const int n = ResultsModel::kBatch * 3 + 7;
    for (int i = 0; i < n; ++i)
        addItem(false, QStringLiteral("Moeda %1").arg(i));
    openSearch(false);
    click(search_.get(), "cxButton2");
    QTableView *view = results(search_.get());
    const int screenful = view->model()->rowCount();
    // The first read brings fewer rows than kFirstBatch, yet enough to reach the last pixel of the
    // viewport.
    QVERIFY(screenful > 0 && screenful < ResultsModel::kFirstBatch); // a screenful, no more
    QVERIFY(view->rowAt(view->viewport()->height() - 1) >= 0);       // and it fills the screen
    view->scrollToBottom();
    // Scrolling to the bottom makes the model read more rows; QTRY_VERIFY waits for them.
    QTRY_VERIFY(view->model()->rowCount() > screenful);
    QVERIFY(view->model()->rowCount() < n);
    // column still returns all n descriptions, while the model's row count was below n just
    // before.
    QCOMPARE(column(search_.get(), 1).size(), n);
    // The count covers every row found, not only the rows already read.
    QCOMPARE(search_->countText(), QStringLiteral("607 registos"));

    // "Exportar para CSV…" writes every row found, also those not fetched yet.
    search_->close();
    // A fresh search, so the grid holds only its first read when the export starts.
    openSearch(false);
    click(search_.get(), "cxButton2");
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("pesquisa.csv"));
    // The fake answers the save-file prompt with this path.
    boxes().fileName = file;
    QAction *exportCsv = results(search_.get())->findChild<QAction *>(QStringLiteral("acExportarCsv"));
    QVERIFY(exportCsv);
    exportCsv->trigger();
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Each description contains "Moeda " exactly once, so the count equals the number of rows
    // written.
    QCOMPARE(csv.readAll().count("Moeda "), n);
    QVERIFY(results(search_.get())->model()->rowCount() < n); // written as read, not gathered into the grid
}

// --- the double-click -----------------------------------------------------------------------

void TestSearch::doubleClickMovesTheCallingForm_data()
{
    QTest::addColumn<bool>("notes");
    QTest::newRow("moedas") << false;
    QTest::newRow("notas") << true;
}

void TestSearch::doubleClickMovesTheCallingForm()
{
    QFETCH(bool, notes);
    addItem(notes, QStringLiteral("Primeira"));
    const int wanted = addItem(notes, QStringLiteral("Procurada"));
    addItem(notes, QStringLiteral("Terceira"));
    // Two history rows, so a count of 2 after the move shows the history was reloaded for the item
    // picked.
    addHistory(notes, wanted, 12.5);
    addHistory(notes, wanted, 1);
    // The item sought has a front photo; the first one none.
    QTemporaryDir pictures;
    const QString photo = pictures.filePath(QStringLiteral("frente.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(photo));
    db().execute(QStringLiteral("update ") + table(notes) + QStringLiteral(" set foto_frente = ? where id = ?"),
                 {photo, wanted});

    // The form is built with searchOpeners, so its search button opens a search tied to this form.
    std::unique_ptr<ItemForm> form;
    if (notes)
        form = std::make_unique<TFnota>(fixture_->app(), searchOpeners());
    else
        form = std::make_unique<TFmoeda>(fixture_->app(), searchOpeners());
    form->show();
    // The form starts on the first item, which has no photo.
    QVERIFY(test::find<PhotoView>(form.get(), "Image2")->picture().isNull());
    bool seen = false;
    // The search is modal, so the click below blocks inside its event loop. This zero timer fires
    // within that loop and drives the dialog, and seen shows afterwards that it really ran.
    QTimer::singleShot(0, this, [&] {
        auto *search = qobject_cast<TFpesquisa *>(QApplication::activeModalWidget());
        QVERIFY(search);
        seen = true;
        // The description criterion takes the caption of the form's kind.
        QCOMPARE(search->criteria().caption(QStringLiteral("cxmoeda")),
                 notes ? QStringLiteral("Nota") : QStringLiteral("Moeda"));
        fill(search, {{QStringLiteral("cxmoeda"), QStringLiteral("procur")}});
        click(search, "cxButton2");
        QCOMPARE(column(search, 1), QStringList{QStringLiteral("Procurada")});
        doubleClickRow(search, 0);
        // The double-click closes the search asynchronously, so the check polls until it is
        // hidden.
        QTRY_VERIFY(!search->isVisible());
    });
    QTest::mouseClick(find<QPushButton>(form.get(), QStringLiteral("cxButton10")), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(form->mainQuery().value(QStringLiteral("ID")).toInt(), wanted);
    QCOMPARE(find<QLineEdit>(form.get(), QStringLiteral("cxTextEdit1"))->text(), QStringLiteral("Procurada"));
    // Two history rows and a loaded photo show that the whole record followed the move, not only
    // the main query.
    QCOMPARE(form->historyQuery().rowCount(), 2); // the history and the photos follow the item
    QVERIFY(!test::find<PhotoView>(form.get(), "Image2")->picture().isNull());
    QCOMPARE(boxes().texts(), QStringList());
}

void TestSearch::refusedPendingChangeKeepsTheSearchOpen()
{
    addItem(false, QStringLiteral("Primeira"));
    const int wanted = addItem(false, QStringLiteral("Procurada"));
    TFmoeda form(fixture_->app(), searchOpeners());
    form.show();
    // A rule of the form that refuses the pending row, with its own message.
    bool refuse = true;
    // The rule warns with its own text, then throws Refusal, and so stops every post while refuse
    // is true.
    form.mainQuery().addBeforePost([&](Dataset &) {
        if (refuse) {
            warn(&form, QStringLiteral("Recusado!!"));
            throw Refusal{};
        }
    });
    // After cxButton6 and the typing, the first record holds a pending change that has not been
    // posted.
    QTest::mouseClick(find<QPushButton>(&form, QStringLiteral("cxButton6")), Qt::LeftButton);
    typeText(find<QLineEdit>(&form, QStringLiteral("cxTextEdit1")), QStringLiteral(" mudada"));

    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
        auto *search = qobject_cast<TFpesquisa *>(QApplication::activeModalWidget());
        QVERIFY(search);
        click(search, "cxButton2");
        doubleClickRow(search, 1);
        // The short wait lets queued events run before the search's visibility is read.
        QTest::qWait(20);
        stayedOpen = search->isVisible();
        // Only the rule's message appears; the search adds none of its own.
        QCOMPARE(boxes().texts(), QStringList{QStringLiteral("Recusado!!")});
        // Once the rule lets the row go, the same double-click saves it and moves the form.
        refuse = false;
        // With refuse false, the same gesture posts the pending row and then moves the form.
        doubleClickRow(search, 1);
        QTRY_VERIFY(!search->isVisible());
    });
    QTest::mouseClick(find<QPushButton>(&form, QStringLiteral("cxButton10")), Qt::LeftButton);
    QVERIFY(stayedOpen);
    QCOMPARE(form.mainQuery().value(QStringLiteral("ID")).toInt(), wanted);
    // The other item now reads "Primeira mudada", so the change was saved rather than thrown away.
    QCOMPARE(
        db().scalar(QStringLiteral("select descricao_moeda from moeda where id <> ? order by id"), {wanted}).toString(),
        QStringLiteral("Primeira mudada"));
}

void TestSearch::headerClickSorts()
{
    // Keys 1 to 5 go to écu, Cruzado, ásper, Dobra and cruzado, in that order.
    for (const char *name : {"écu", "Cruzado", "ásper", "Dobra", "cruzado"})
        addItem(false, QString::fromUtf8(name));
    openSearch(false);
    click(search_.get(), "cxButton2");
    QHeaderView *header = results(search_.get())->horizontalHeader();
    // The click lands in the middle of section c, measured in the header's viewport.
    const auto clickHeader = [&](int c) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
    };
    // By key at first; by name, letter case and accents aside (equal names by key); again: reversed.
    QCOMPARE(column(search_.get(), 0), numbers({1, 2, 3, 4, 5}));
    // A first click sorts ascending: ásper, Cruzado (2), cruzado (5), Dobra, écu. The equal names
    // keep key order.
    clickHeader(1);
    QCOMPARE(column(search_.get(), 1),
             (QStringList{QStringLiteral("ásper"), QStringLiteral("Cruzado"), QStringLiteral("cruzado"),
                          QStringLiteral("Dobra"), QStringLiteral("écu")}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    // A second click on the same section reverses the whole order, ties included: cruzado (5) now
    // comes before Cruzado (2).
    clickHeader(1);
    QCOMPARE(column(search_.get(), 1),
             (QStringList{QStringLiteral("écu"), QStringLiteral("Dobra"), QStringLiteral("cruzado"),
                          QStringLiteral("Cruzado"), QStringLiteral("ásper")}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(0);
    QCOMPARE(column(search_.get(), 0), numbers({1, 2, 3, 4, 5}));
    // Two clicks on the key column give ascending and then descending keys, as with the names.
    clickHeader(0);
    QCOMPARE(column(search_.get(), 0), numbers({5, 4, 3, 2, 1}));
    // The next "Ver Dados" keeps the order chosen.
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("cruzado")}});
    click(search_.get(), "cxButton2");
    // "cruzado" matches keys 2 and 5, listed 5 then 2 in the descending order chosen before.
    QCOMPARE(column(search_.get(), 0), numbers({5, 2}));
}

void TestSearch::countShownUpToALimit()
{
    openSearch(false);
    // The item is added after the search opens, which works because the query runs only on the
    // click.
    addItem(false, QStringLiteral("Única"));
    click(search_.get(), "cxButton2");
    QCOMPARE(search_->countText(), QStringLiteral("1 registo"));
    // Past ten thousand, the footer says so rather than count on.
    db().execute(
        QStringLiteral("execute block as declare i integer = 0; begin while (i < 10000) do begin "
                       "insert into moeda (id, descricao_moeda) values (0, 'Moeda ' || :i); i = i + 1; end end"));
    // There are now 10001 coins; the count stops at 10000 and shows it with a plus sign, in the
    // locale's number format.
    click(search_.get(), "cxButton2");
    QCOMPARE(search_->countText(), QLocale().toString(10000) + QStringLiteral("+ registos"));
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("Moeda 99")}}); // 99, 990-999, 9900-9999
    click(search_.get(), "cxButton2");
    // Under the limit the count is exact again: 1 + 10 + 100 = 111.
    QCOMPARE(search_->countText(), QStringLiteral("111 registos"));
}

void TestSearch::numberColumnHoldsSevenDigits()
{
    // An explicit key is given instead of 0, so the insert takes the seven-digit key as it is.
    db().execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (9876543, 'Sete algarismos')"));
    openSearch(false);
    click(search_.get(), "cxButton2");
    QTableView *view = results(search_.get());
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("9876543"));
    // Room for the number and the cell's margins on both sides.
    QVERIFY2(view->columnWidth(0) >= view->fontMetrics().horizontalAdvance(QStringLiteral("9876543")) + 8,
             qPrintable(QString::number(view->columnWidth(0))));
    // The other columns still fill the rest.
    int width = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        width += view->columnWidth(c);
    // The columns together must fit the viewport, with one pixel of tolerance, so no horizontal
    // scrolling appears.
    QVERIFY(width <= view->viewport()->width() + 1);
}

void TestSearch::enterSearchesAndPicks()
{
    addItem(false, QStringLiteral("Real de prata"));
    addItem(false, QStringLiteral("Escudo"));
    openSearch(false);
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("escudo")}});
    // Return goes to the widget that holds focus after fill; it runs the search and leaves the
    // window open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(column(search_.get(), 1), QStringList{QStringLiteral("Escudo")});
    QVERIFY(search_->isVisible());
    // Enter on the row found picks it.
    QTableView *view = results(search_.get());
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    // The keypad Enter key is used here, while the other test uses Return.
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(!search_->isVisible());
    // The pick accepts the dialog instead of only hiding it.
    QCOMPARE(search_->result(), int(QDialog::Accepted));
}

// A single click selects the second row; the double-click then lands below both rows, yet picks
// the selected item.
void TestSearch::doubleClickBelowTheRowsPicksTheCurrentOne()
{
    addItem(false, QStringLiteral("Primeira"));
    const int wanted = addItem(false, QStringLiteral("Procurada"));
    TFmoeda form(fixture_->app(), searchOpeners());
    form.show();
    QTimer::singleShot(0, this, [&] {
        auto *search = qobject_cast<TFpesquisa *>(QApplication::activeModalWidget());
        QVERIFY(search);
        click(search, "cxButton2");
        QTableView *view = results(search);
        // Nothing chosen yet: a double-click in the empty part moves nothing.
        const QRect row = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        // With only two rows, a point three pixels above the bottom of the viewport lies in the
        // empty area.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           QPoint(row.center().x(), view->viewport()->height() - 3));
        QTRY_VERIFY(!search->isVisible());
    });
    QTest::mouseClick(find<QPushButton>(&form, QStringLiteral("cxButton10")), Qt::LeftButton);
    QCOMPARE(form.mainQuery().value(QStringLiteral("ID")).toInt(), wanted);
}

void TestSearch::screenshots()
{
    // A tool rather than a test: scripts/screenshots runs it with TALERIUM_SCREENSHOTS set.
    if (!test::screenshotsWanted())
        QSKIP("pictures of the screens: run scripts/screenshots");
    // Every item shares the Portugal key and the personal code "PT-A", so the picture shows those
    // columns filled.
    const int portugal = addLookup(QStringLiteral("pais"), QStringLiteral("Portugal"));
    const int code = addLookup(QStringLiteral("codigo_pessoal"), QStringLiteral("PT-A"));
    for (int i = 0; i < 12; ++i) {
        const int id = addItem(false, QStringLiteral("Cinco réis %1").arg(1900 + i), QStringLiteral("1900"), portugal);
        // cod_pessoal takes the code key as text.
        db().execute(QStringLiteral("update moeda set cod_pessoal = ? where id = ?"), {QString::number(code), id});
    }
    openSearch(false);
    // "réis" matches all twelve "Cinco réis" descriptions, so the grid shows a full list.
    fill(search_.get(), {{QStringLiteral("cxmoeda"), QStringLiteral("réis")}});
    click(search_.get(), "cxButton2");
    test::screenshot(search_.get(), QStringLiteral("pesquisa"));
}

// QTEST_MAIN builds the application and runs every private slot above in order, with init and
// cleanup around each.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
