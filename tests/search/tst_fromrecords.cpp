// The quick search and the data filter as the program wires them into the record forms: "Pesquisa"
// and "Filtro de Dados" clicked on a coin or banknote form, their windows then driven with the
// keyboard and the mouse, against a real catalogue.
#include "app/Uprincipal.h"
#include "app/areas.h"
#include "data/auth/session.h"
#include "data/db/valuetext.h"
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "search/Ufiltro_dados.h"
#include "search/Upesquisa.h"
#include "search/resultsmodel.h"
#include "tests/search/driving.h"
#include "tests/support/fakemessages.h"
#include "tests/support/programfolders.h"
#include "tests/support/testcatalogue.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

#include <optional>

using namespace tal;
using namespace tal::test;

class TestFromRecords : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchMovesTheFormItWasOpenedFrom_data();
    void searchMovesTheFormItWasOpenedFrom();
    void filterTotalsEveryRowAndOpensAFormOfItsOwn();

private:
    db::Connection &db() { return cat_->connection(); }
    FakeMessages &boxes() { return **boxes_; }
    int addItem(bool notes, const QString &description)
    {
        const QString table = notes ? QStringLiteral("nota") : QStringLiteral("moeda");
        return db()
            .execute(QStringLiteral("insert into ") + table + QStringLiteral(" (id, descricao_") + table +
                         QStringLiteral(") values (0, ?) returning id"),
                     {description})
            .returning[0]
            .toInt();
    }
    /// The record form of the kind, as the side bar opens it over the main window.
    std::unique_ptr<ItemForm> openForm(bool notes)
    {
        std::unique_ptr<ItemForm> form;
        if (notes)
            form = std::make_unique<TFnota>(window_->IBODatabase1(), itemFormOpenersOf(*window_), &*window_);
        else
            form = std::make_unique<TFmoeda>(window_->IBODatabase1(), itemFormOpenersOf(*window_), &*window_);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the record form did not become active");
        return form;
    }

    std::unique_ptr<TestCatalogue> cat_;
    std::unique_ptr<ProgramFolders> folders_;
    std::unique_ptr<ScopedFakeMessages> boxes_;
    std::optional<TFprincipal> window_;
};

void TestFromRecords::init()
{
    session() = Session{};
    cat_ = std::make_unique<TestCatalogue>();
    folders_ = std::make_unique<ProgramFolders>();
    cat_->writeIni(folders_->work.path());
    boxes_ = std::make_unique<ScopedFakeMessages>();
    window_.emplace();
    wireAreas(*window_);
}

void TestFromRecords::cleanup()
{
    window_.reset();
    boxes_.reset();
    folders_.reset();
    cat_.reset();
}

void TestFromRecords::searchMovesTheFormItWasOpenedFrom_data()
{
    QTest::addColumn<bool>("notes");
    QTest::newRow("moedas") << false;
    QTest::newRow("notas") << true;
}

void TestFromRecords::searchMovesTheFormItWasOpenedFrom()
{
    QFETCH(bool, notes);
    addItem(notes, QStringLiteral("Primeira"));
    const int wanted = addItem(notes, QStringLiteral("Procurada"));
    addItem(notes, QStringLiteral("Terceira"));
    addItem(!notes, QStringLiteral("Procurada do outro lado"));
    std::unique_ptr<ItemForm> form = openForm(notes);

    QStringList seen;
    QTimer::singleShot(0, this, [&] {
        auto *search = qobject_cast<TFpesquisa *>(QApplication::activeModalWidget());
        QVERIFY(search);
        const auto closing = qScopeGuard([search] { search->reject(); }); // also when a check fails
        QVERIFY(QTest::qWaitForWindowActive(search));
        seen << search->criteria().caption(QStringLiteral("cxnum_moeda"));
        // Typed, then Enter: the search runs; Enter on the row found picks it.
        fill(search, {{QStringLiteral("cxmoeda"), QStringLiteral("procur")}});
        QTest::keyClick(find<QWidget>(search, QStringLiteral("cxmoeda")), Qt::Key_Return);
        seen << column(search, 1);
        seen << search->countText();
        QTableView *view = results(search);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!search->isVisible());
    });
    QTest::mouseClick(find<QPushButton>(form.get(), QStringLiteral("cxButton10")), Qt::LeftButton);
    QCOMPARE(seen, (QStringList{notes ? QStringLiteral("Nº Nota") : QStringLiteral("Nº Moeda"),
                                QStringLiteral("Procurada"), QStringLiteral("1 registo")}));
    QCOMPARE(form->mainQuery().value(QStringLiteral("ID")).toInt(), wanted);
    QCOMPARE(find<QLineEdit>(form.get(), QStringLiteral("cxTextEdit1"))->text(), QStringLiteral("Procurada"));
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
}

void TestFromRecords::filterTotalsEveryRowAndOpensAFormOfItsOwn()
{
    // More coins than the grid reads at first, each with a value.
    const int n = 150;
    db().execute(QStringLiteral("execute block (n integer = ?) as declare i integer = 1; declare k integer; begin "
                                "while (i <= n) do begin "
                                "insert into moeda (id, descricao_moeda) values (0, 'Moeda n' || lpad(:i, 3, '0')) "
                                "returning id into :k; "
                                "insert into historico_moeda (id, cod_moeda, valor_comercial, qtd) "
                                "values (0, :k, :i * 1.25, 1); i = i + 1; end end"),
                 {n});
    const double total = 1.25 * n * (n + 1) / 2;
    std::unique_ptr<ItemForm> form = openForm(false);
    const QVariant first = form->mainQuery().value(QStringLiteral("ID"));

    QStringList seen;
    int rowsRead = 0;
    QTimer::singleShot(0, this, [&] {
        auto *filter = qobject_cast<TFfiltro *>(QApplication::activeModalWidget());
        QVERIFY(filter);
        const auto closing = qScopeGuard([filter] { filter->reject(); });
        QVERIFY(QTest::qWaitForWindowActive(filter));
        // The kind chosen, then Enter in its row: the filter runs.
        fill(filter, {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
        QTest::keyClick(find<QWidget>(filter, QStringLiteral("cxfiltro")), Qt::Key_Return);
        rowsRead = filter->Qdados().rowCount();
        seen << filter->countText() << filter->footerText();
        // A double-click on a row opens a coin form of its own on that coin.
        QTimer::singleShot(0, this, [&] {
            auto *opened = qobject_cast<ItemForm *>(QApplication::activeModalWidget());
            QVERIFY(opened);
            seen << find<QLineEdit>(opened, QStringLiteral("cxTextEdit1"))->text();
            static_cast<QDialog *>(opened)->reject();
        });
        doubleClickRow(filter, 2);
    });
    QTest::mouseClick(find<QPushButton>(form.get(), QStringLiteral("cxButton22")), Qt::LeftButton);
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    // The count and the total cover every coin, not only those the grid has read.
    QVERIFY(rowsRead > 0 && rowsRead < n);
    QCOMPARE(seen, (QStringList{QStringLiteral("150 registos"), formatMoney(total), QStringLiteral("Moeda n003")}));
    // The form the filter was opened from stays where it was.
    QCOMPARE(form->mainQuery().value(QStringLiteral("ID")), first);
}

QTEST_MAIN(TestFromRecords)
#include "tst_fromrecords.moc"
