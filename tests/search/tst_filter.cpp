// The data filter driven through its controls against a real catalogue: what each criterion lists
// and sums, the kind warning, "Limpar", the checks made before the database, the double-click that
// opens a record form, and the printout's criteria summary and pages read back from a PDF.
#include "ui/formkit/datasetgrid.h"
#include "records/itemform.h"
#include "search/Ufiltro_dados.h"
#include "search/printout.h"
#include "search/resultsgrid.h"
#include "tests/search/driving.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace tal;
using namespace tal::test;

namespace {

/// One acquisition of the fixture: where bought, its situação, where kept, its commercial value.
struct Acquisition {
    const char *place;
    const char *situation;
    const char *location;
    double value;
};

/// One item of the fixture, its list columns named by their entries' descriptions.
struct Item {
    const char *description;
    const char *year;
    const char *format;
    const char *country;
    const char *material;
    std::vector<Acquisition> history;
    bool full = false; ///< period, collection, complement, face value, currency and personal code too
};

const std::vector<Item> &fixture()
{
    static const std::vector<Item> items = {
        {"Cinco réis",
         "1899",
         "Redonda",
         "Portugal",
         "Prata",
         {{"Feira", "Em colecção", "Cofre", 4}, {"Leilão", "Vendida", "Gaveta", 6}},
         true},
        {"Dez réis", "1990", "Quadrada", "Espanha", "Ouro", {{"Feira", "Vendida", "Cofre", 2.5}}},
        {"O'Brien", "999", nullptr, nullptr, nullptr, {}},
        {"Euro",
         "2000",
         "Redonda",
         nullptr,
         nullptr,
         {{"Leilão", "Em colecção", "Gaveta", 7}, {"Feira", "Em colecção", "Cofre", 3}}},
    };
    return items;
}

/// Every criterion filled, kind aside: the summary breaks at its three line checks.
Criteria everyCriterion()
{
    return Criteria{{QStringLiteral("cxformato"), QStringLiteral("Redonda")},
                    {QStringLiteral("cxepoca"), QStringLiteral("Monarquia")},
                    {QStringLiteral("cxmetal"), QStringLiteral("Prata")},
                    {QStringLiteral("cxpais"), QStringLiteral("Portugal")},
                    {QStringLiteral("cxcoleccao"), QStringLiteral("Ibérica")},
                    {QStringLiteral("cxcomplemento"), QStringLiteral("Comemorativa")},
                    {QStringLiteral("cxdo_ano"), QStringLiteral("1800")},
                    {QStringLiteral("cxao_ano"), QStringLiteral("1999")},
                    {QStringLiteral("cxvalor_cunhagem"), QStringLiteral("100")},
                    {QStringLiteral("cxmoeda_cunhagem"), QStringLiteral("Réis")},
                    {QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Leilão")},
                    {QStringLiteral("cxsituacao"), QStringLiteral("Vendida")},
                    {QStringLiteral("cxlocalizacao"), QStringLiteral("Gaveta")},
                    {QStringLiteral("cxcodigo_pessoal"), QStringLiteral("PT")},
                    {QStringLiteral("cxvalor_coleccao"), QStringLiteral("6")}};
}

} // namespace

class TestFilter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statements_data();
    void statements();
    void screenAndLists();
    void kindIsRequired();
    void clearingKeepsKindAndList();
    void amountThatIsNotANumberIsCaughtBeforeTheDatabase();
    void doubleClickOpensAFormOfTheKindChosenNow();
    void summary_data();
    void summary();
    void printedListing();
    void printedSummaryLines();
    void printingStopsWhenTheListStops();
    void screenshots();

private:
    db::Connection &db() { return fixture_->db(); }
    FakeMessages &boxes() { return fixture_->boxes(); }
    int lookup(const QString &table, const char *text)
    {
        if (!text)
            return 0;
        const QString t = QString::fromUtf8(text);
        const QVariant id =
            db().scalar(QStringLiteral("select id from ") + table + QStringLiteral(" where descricao = ?"), {t});
        if (!id.isNull())
            return id.toInt();
        return fixture_->addLookup(table, t);
    }
    static QVariant orNull(int key) { return key ? QVariant(key) : QVariant(); }
    static QVariant textOrNull(int key) { return key ? QVariant(QString::number(key)) : QVariant(); }
    /// The fixture's items in the table of one kind, with their histories.
    void addFixture(bool notes, const QString &prefix = QString())
    {
        const QString item = notes ? QStringLiteral("nota") : QStringLiteral("moeda");
        for (const Item &it : fixture()) {
            const int id =
                db().execute(QStringLiteral("insert into ") + item + QStringLiteral(" (id, descricao_") + item +
                                 QStringLiteral(", ano, cod_formato, cod_pais, metal, cod_epoca, cod_coleccao, "
                                                "cod_complemento, valor_cunhagem, nome_valores_cunhagem, cod_pessoal) "
                                                "values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning id"),
                             QVariantList{QVariant(prefix + QString::fromUtf8(it.description)),
                                          QVariant(QString::fromUtf8(it.year)),
                                          orNull(lookup(QStringLiteral("formato"), it.format)),
                                          orNull(lookup(QStringLiteral("pais"), it.country)),
                                          textOrNull(lookup(QStringLiteral("material"), it.material)),
                                          orNull(it.full ? lookup(QStringLiteral("epoca"), "Monarquia") : 0),
                                          orNull(it.full ? lookup(QStringLiteral("coleccao"), "Ibérica") : 0),
                                          orNull(it.full ? lookup(QStringLiteral("complemento"), "Comemorativa") : 0),
                                          textOrNull(it.full ? lookup(QStringLiteral("valor_cunhagem"), "100") : 0),
                                          textOrNull(it.full ? lookup(QStringLiteral("moeda_cunhagem"), "Réis") : 0),
                                          textOrNull(it.full ? lookup(QStringLiteral("codigo_pessoal"), "PT") : 0)})
                    .returning[0]
                    .toInt();
            for (const Acquisition &a : it.history)
                db().execute(QStringLiteral("insert into historico_") + item + QStringLiteral(" (id, cod_") + item +
                                 QStringLiteral(", local_aquisicao, cod_situacao, localizacao_") + item +
                                 QStringLiteral(", valor_comercial, qtd) values (0, ?, ?, ?, ?, ?, 1)"),
                             {id, lookup(QStringLiteral("local_aquisicao"), a.place),
                              lookup(QStringLiteral("situacao"), a.situation),
                              QString::number(lookup(QStringLiteral("localizacao"), a.location)), a.value});
        }
    }
    void openFilter(ItemFormOpeners openers = {})
    {
        filter_ = std::make_unique<TFfiltro>(fixture_->app(), std::move(openers));
        filter_->show();
        filter_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(filter_.get()));
    }
    /// The listed items as "description=value", sorted (the database's order is its own).
    QStringList listed()
    {
        QStringList out;
        ResultsModel &m = filter_->Qdados();
        while (m.canFetchMore({}))
            m.fetchMore({});
        for (int r = 0; r < m.rowCount(); ++r) {
            const QVariant v = m.value(r, QStringLiteral("VALOR_COLECCAO"));
            out << m.value(r, QStringLiteral("DESCRICAO")).toString() + QLatin1Char('=') +
                       (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    /// Runs pdftotext on a PDF; the text of its pages, separated by form feeds.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    /// "Imprimir" with the preview replaced by a PDF written to `pdf`; the number of pages.
    int printToPdf(const QString &pdf)
    {
        int pages = -1;
        printPreviewHook() = [&](FilterPrintout &printout, QWidget *) {
            QPrinter printer(QPrinter::HighResolution);
            FilterPrintout::setUpPrinter(printer);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printout.setPrintDate(QDate(2026, 3, 7));
            pages = printout.print(printer);
        };
        click(filter_.get(), "cxButton2");
        return pages;
    }

    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<TFfiltro> filter_;
};

void TestFilter::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: run scripts/install (it installs poppler-utils)");
}

void TestFilter::init()
{
    fixture_.emplace();
}

void TestFilter::cleanup()
{
    filter_.reset();
    fixture_.reset();
    printPreviewHook() = nullptr;
}

// --- what the statement lists and sums -------------------------------------------------------

void TestFilter::statements_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QStringList>("found");

    const QString a = QStringLiteral("Cinco réis=");
    const QString b = QStringLiteral("Dez réis=");
    const QString c = QStringLiteral("O'Brien=");
    const QString d = QStringLiteral("Euro=");
    const auto row = [](const QString &name) { return Criteria{{QStringLiteral("cxfiltro"), name}}; };
    for (const bool notes : {false, true}) {
        const QString kind = notes ? QStringLiteral("Notas") : QStringLiteral("Moedas");
        const auto with = [&](std::initializer_list<QPair<QString, QString>> more) {
            Criteria cr = row(kind);
            for (const auto &m : more)
                cr << m;
            return cr;
        };
        const auto add = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name)));
        };
        add("kind only, an item without history has no value")
            << notes << with({})
            << QStringList{a + QStringLiteral("10"), b + QStringLiteral("2.5"), c + QStringLiteral("-"),
                           d + QStringLiteral("10")};
        add("format") << notes << with({{QStringLiteral("cxformato"), QStringLiteral("Redonda")}})
                      << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        add("period") << notes << with({{QStringLiteral("cxepoca"), QStringLiteral("Monarquia")}})
                      << QStringList{a + QStringLiteral("10")};
        add("material, kept as text") << notes << with({{QStringLiteral("cxmetal"), QStringLiteral("Ouro")}})
                                      << QStringList{b + QStringLiteral("2.5")};
        add("country") << notes << with({{QStringLiteral("cxpais"), QStringLiteral("Espanha")}})
                       << QStringList{b + QStringLiteral("2.5")};
        add("collection, complement, face value, currency, personal code")
            << notes
            << with({{QStringLiteral("cxcoleccao"), QStringLiteral("Ibérica")},
                     {QStringLiteral("cxcomplemento"), QStringLiteral("Comemorativa")},
                     {QStringLiteral("cxvalor_cunhagem"), QStringLiteral("100")},
                     {QStringLiteral("cxmoeda_cunhagem"), QStringLiteral("Réis")},
                     {QStringLiteral("cxcodigo_pessoal"), QStringLiteral("PT")}})
            << QStringList{a + QStringLiteral("10")};
        add("from the year, as text") << notes << with({{QStringLiteral("cxdo_ano"), QStringLiteral("1990")}})
                                      << QStringList{b + QStringLiteral("2.5"), c + QStringLiteral("-"),
                                                     d + QStringLiteral("10")};
        add("to the year, as text") << notes << with({{QStringLiteral("cxao_ano"), QStringLiteral("1990")}})
                                    << QStringList{a + QStringLiteral("10"), b + QStringLiteral("2.5")};
        add("a quote in a year bound is text")
            << notes << with({{QStringLiteral("cxdo_ano"), QStringLiteral("19'9")}})
            << QStringList{b + QStringLiteral("2.5"), c + QStringLiteral("-"), d + QStringLiteral("10")};
        add("place of purchase sums its rows only")
            << notes << with({{QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Feira")}})
            << QStringList{a + QStringLiteral("4"), b + QStringLiteral("2.5"), d + QStringLiteral("3")};
        add("situação sums its rows only")
            << notes << with({{QStringLiteral("cxsituacao"), QStringLiteral("Em colecção")}})
            << QStringList{a + QStringLiteral("4"), d + QStringLiteral("10")};
        add("location, in the kind's own column")
            << notes << with({{QStringLiteral("cxlocalizacao"), QStringLiteral("Gaveta")}})
            << QStringList{a + QStringLiteral("6"), d + QStringLiteral("7")};
        add("history rows must match every history criterion")
            << notes
            << with({{QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Feira")},
                     {QStringLiteral("cxsituacao"), QStringLiteral("Em colecção")}})
            << QStringList{a + QStringLiteral("4"), d + QStringLiteral("3")};
        add("collection value") << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10")}})
                                << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        add("collection value with a decimal comma")
            << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10,0")}})
            << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        add("collection value with a decimal point")
            << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("2.5")}})
            << QStringList{b + QStringLiteral("2.5")};
        add("collection value of the retained rows")
            << notes
            << with({{QStringLiteral("cxsituacao"), QStringLiteral("Em colecção")},
                     {QStringLiteral("cxvalor_coleccao"), QStringLiteral("4")}})
            << QStringList{a + QStringLiteral("4")};
    }
}

void TestFilter::statements()
{
    QFETCH(bool, notes);
    QFETCH(Criteria, criteria);
    QFETCH(QStringList, found);
    std::sort(found.begin(), found.end());
    addFixture(notes);
    addFixture(!notes, QStringLiteral("outro "));
    openFilter();
    fill(filter_.get(), criteria);
    click(filter_.get(), "cxButton1");
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QCOMPARE(listed(), found);
    double total = 0;
    for (const QString &f : found)
        total += f.section(QLatin1Char('='), 1).toDouble();
    QCOMPARE(filter_->footerText(), formatMoney(total));
}

// --- the screen -----------------------------------------------------------------------------

void TestFilter::screenAndLists()
{
    lookup(QStringLiteral("pais"), "Suíça");
    lookup(QStringLiteral("pais"), "Alemanha");
    openFilter();
    QCOMPARE(filter_->size(), QSize(910, 620));
    QCOMPARE(filter_->listQueryNames(),
             (QStringList{QStringLiteral("Qepoca"), QStringLiteral("Qformato"), QStringLiteral("Qmetal"),
                          QStringLiteral("Qpais"), QStringLiteral("Qcoleccao"), QStringLiteral("Qcomplemento"),
                          QStringLiteral("Qlocal_aquisicao"), QStringLiteral("Qsituacao"),
                          QStringLiteral("Qlocalizacao"), QStringLiteral("Qcodigo_pessoal"),
                          QStringLiteral("Qvalor_cunhagem"), QStringLiteral("Qmoeda_cunhagem")}));
    CriteriaGrid &g = filter_->criteria();
    const QStringList rows = {QStringLiteral("cxfiltro"),
                              QStringLiteral("cxformato"),
                              QStringLiteral("cxepoca"),
                              QStringLiteral("cxmetal"),
                              QStringLiteral("cxpais"),
                              QStringLiteral("cxcoleccao"),
                              QStringLiteral("cxcomplemento"),
                              QStringLiteral("cxano"),
                              QStringLiteral("cxdo_ano"),
                              QStringLiteral("cxao_ano"),
                              QStringLiteral("cxvalor_cunhagem"),
                              QStringLiteral("cxmoeda_cunhagem"),
                              QStringLiteral("cxlocal_aquisicao"),
                              QStringLiteral("cxsituacao"),
                              QStringLiteral("cxlocalizacao"),
                              QStringLiteral("cxvalor_coleccao"),
                              QStringLiteral("cxcodigo_pessoal")};
    QCOMPARE(g.rowNames(), rows);
    QCOMPARE(g.caption(QStringLiteral("cxmoeda_cunhagem")), QStringLiteral("Moeda de cunhagem"));
    CriteriaListBox *kind = g.list(QStringLiteral("cxfiltro"));
    QCOMPARE(kind->count(), 2);
    QCOMPARE(kind->itemText(0), QStringLiteral("Moedas"));
    QCOMPARE(kind->itemText(1), QStringLiteral("Notas"));
    QCOMPARE(g.list(QStringLiteral("cxpais"))->itemText(0), QStringLiteral("Alemanha"));
    // The children of "Ano" stand indented under it.
    QVERIFY(g.editor(QStringLiteral("cxdo_ano"))->mapTo(&g, QPoint()).x() ==
            g.editor(QStringLiteral("cxpais"))->mapTo(&g, QPoint()).x());
    // Tab walks the editors in row order ("Ano" has none).
    g.editor(rows[0])->setFocus();
    for (int i = 1; i < rows.size(); ++i) {
        if (rows[i] == QLatin1String("cxano"))
            continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), rows[i]);
    }
    QAbstractItemModel *m = results(filter_.get())->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição "));
    QVERIFY(results(filter_.get())->isColumnHidden(0));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, int(Qt::AlignHCenter));
    QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Valor Colecção"));
    QCOMPARE(m->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, 0);
    QCOMPARE(m->rowCount(), 0);
}

void TestFilter::kindIsRequired()
{
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxdo_ano"), QStringLiteral("1990")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(boxes().texts(),
             QStringList{QStringLiteral("Atenção o campo \"Filtrar Dados Por\" é um campo obrigatório!!")});
    QCOMPARE(boxes().requests.constFirst().kind, MessageRequest::Kind::Warning);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxfiltro"));
    QCOMPARE(filter_->Qdados().rowCount(), 0);
    QCOMPARE(filter_->criteria().value(QStringLiteral("cxdo_ano")).toString(), QStringLiteral("1990"));

    // After a list, the warning empties it.
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(filter_->Qdados().rowCount(), 3);
    filter_->criteria().clear(QStringLiteral("cxfiltro"));
    click(filter_.get(), "cxButton1");
    QCOMPARE(boxes().requests.size(), 2);
    QCOMPARE(filter_->Qdados().rowCount(), 0);
}

void TestFilter::clearingKeepsKindAndList()
{
    addFixture(true);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Notas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Espanha")},
                         {QStringLiteral("cxdo_ano"), QStringLiteral("1000")},
                         {QStringLiteral("cxvalor_coleccao"), QStringLiteral("2,5")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});
    click(filter_.get(), "cxButton11");
    CriteriaGrid &g = filter_->criteria();
    for (const QString &row : g.rowNames())
        QCOMPARE(g.filled(row), row == QLatin1String("cxfiltro"));
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});
    click(filter_.get(), "cxButton1");
    QCOMPARE(listed().size(), 4);
}

void TestFilter::amountThatIsNotANumberIsCaughtBeforeTheDatabase()
{
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(listed().size(), 4);
    fill(filter_.get(), {{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10 or 1=1")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QVERIFY(boxes().texts().constFirst().contains(QStringLiteral("\"Valor de Colecção\"")));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxvalor_coleccao"));
    QCOMPARE(filter_->Qdados().rowCount(), 0);
    QCOMPARE(filter_->criteria().value(QStringLiteral("cxvalor_coleccao")).toString(), QStringLiteral("10 or 1=1"));
}

void TestFilter::doubleClickOpensAFormOfTheKindChosenNow()
{
    addFixture(false);
    addFixture(true, QStringLiteral("Nota "));
    // What the filter was given to open from an item form's bar, the forms it opens open too.
    ItemForm *searchedFrom = nullptr;
    ItemFormOpeners openers;
    openers.search = [&](ItemForm &caller) -> std::unique_ptr<QDialog> {
        searchedFrom = &caller;
        return nullptr;
    };
    openFilter(openers);
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Espanha")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});

    // Opens a coin form on the coin, shown over the filter; closing it leaves the list as it was.
    QStringList seen;
    const auto look = [&] {
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<ItemForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            seen << form->objectName() + QLatin1Char(':') +
                        find<QLineEdit>(form, QStringLiteral("cxTextEdit1"))->text();
            searchedFrom = nullptr;
            click(form, "cxButton10");
            QCOMPARE(searchedFrom, form);
            static_cast<QDialog *>(form)->reject();
        });
    };
    look();
    doubleClickRow(filter_.get(), 0);
    QCOMPARE(seen, QStringList{QStringLiteral("Fmoeda:Dez réis")});
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});

    // The kind switched without a new list: a banknote form, the same key looked up among banknotes.
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Notas")}});
    look();
    doubleClickRow(filter_.get(), 0);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), QStringLiteral("Fnota:Nota Dez réis"));
}

// --- the printout ---------------------------------------------------------------------------

void TestFilter::summary_data()
{
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QString>("summary");
    const QString start = QStringLiteral("Talerium\r\r\r\rFiltro Dados | ");
    const Criteria coins{{QStringLiteral("cxfiltro"), QStringLiteral("Notas")}};
    QTest::newRow("kind only") << coins << start;
    QTest::newRow("format and country") << (coins + Criteria{{QStringLiteral("cxformato"), QStringLiteral("Redonda")},
                                                             {QStringLiteral("cxpais"), QStringLiteral("Portugal")}})
                                        << start + QStringLiteral(" Formato : Redonda |  País : Portugal | ");
    QTest::newRow("situação shows its key, the location its label for coins")
        << (coins + Criteria{{QStringLiteral("cxsituacao"), QStringLiteral("Vendida")},
                             {QStringLiteral("cxlocalizacao"), QStringLiteral("Cofre")}})
        << start + QStringLiteral(" Situação : %1 |  Localização Moeda : Cofre | ");
    QTest::newRow("collection value ends it")
        << (coins + Criteria{{QStringLiteral("cxcodigo_pessoal"), QStringLiteral("PT")},
                             {QStringLiteral("cxvalor_coleccao"), QStringLiteral("10,0")}})
        << start + QStringLiteral(" Código Pessoal : PT |  Valor de Colecção : 10,0");
    QTest::newRow("many criteria break at the three checks")
        << (coins + everyCriterion())
        << start + QStringLiteral(" Formato : Redonda |  Época : Monarquia |  Metal : Prata |  País : Portugal | "
                                  " Colecção : Ibérica |  Complemento : Comemorativa | \r"
                                  " Do Ano : 1800 |  Ao Ano : 1999 |  Valor Cunhagem : 100 |  Moeda Cunhagem : Réis | "
                                  " Local Aquisição : Leilão | \r"
                                  " Situação : %1 |  Localização Moeda : Gaveta | "
                                  " Código Pessoal : PT |  Valor de Colecção : 6");
    QTest::newRow("a long line between two checks is not broken")
        << (coins + Criteria{{QStringLiteral("cxformato"), QStringLiteral("Redonda")},
                             {QStringLiteral("cxdo_ano"), QStringLiteral("1800")},
                             {QStringLiteral("cxao_ano"), QStringLiteral("1999")},
                             {QStringLiteral("cxvalor_cunhagem"), QStringLiteral("100")},
                             {QStringLiteral("cxmoeda_cunhagem"), QStringLiteral("Réis")},
                             {QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Leilão")}})
        << start + QStringLiteral(" Formato : Redonda |  Do Ano : 1800 |  Ao Ano : 1999 |  Valor Cunhagem : 100 | "
                                  " Moeda Cunhagem : Réis |  Local Aquisição : Leilão | ");
}

void TestFilter::summary()
{
    QFETCH(Criteria, criteria);
    QFETCH(QString, summary);
    addFixture(true);
    openFilter();
    fill(filter_.get(), criteria);
    const QString expected =
        summary.contains(QLatin1String("%1")) ? summary.arg(lookup(QStringLiteral("situacao"), "Vendida")) : summary;
    QString printed;
    printPreviewHook() = [&](FilterPrintout &printout, QWidget *) { printed = printout.summary(); };
    click(filter_.get(), "cxButton2");
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QCOMPARE(printed, expected);
    QCOMPARE(filter_->criteriaSummary(), expected);
}

void TestFilter::printedListing()
{
    // Enough items for three pages; the values are known so the total is too.
    const int n = 130;
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        const int id =
            db().execute(QStringLiteral("insert into moeda (id, descricao_moeda, ano) values (0, ?, ?) "
                                        "returning id"),
                         {QStringLiteral("Moeda n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1950")})
                .returning[0]
                .toInt();
        db().execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial) values (0, ?, ?)"),
                     {id, 1000.5 * i});
        total += 1000.5 * i;
    }
    const int portugal = lookup(QStringLiteral("pais"), "Portugal");
    db().execute(QStringLiteral("update moeda set cod_pais = ?"), {portugal});
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Portugal")}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    const int pages = printToPdf(pdf);
    test::keepForLooking(pdf, QStringLiteral("listagem.pdf"));
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QVERIFY(pages >= 2);
    QCOMPARE(filter_->Qdados().rowCount() > 0, true); // the list on screen shows what was printed

    // Grouped thousands may come back as any kind of blank.
    QString text = pdfText(pdf);
    text.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
        const QString &page = pageTexts[p];
        // The header: "Talerium", three empty lines, then the summary proper.
        QVERIFY2(page.contains(QLatin1String("07/03/2026")), qPrintable(page));
        QVERIFY(page.contains(QLatin1String("Listagem de Filtro de Dados")));
        // (pdftotext reads a run of blanks as one)
        QVERIFY2(page.simplified().contains(QStringLiteral("Filtro Dados | País : Portugal |")), qPrintable(page));
        // Captions on every page, the hidden number nowhere.
        QVERIFY2(page.contains(QStringLiteral("Descrição")) && page.contains(QStringLiteral("Valor Colecção")),
                 qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("Nº")));
        QVERIFY2(page.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages)), qPrintable(page));
    }
    // The header's fifth line is the summary: the three between hold nothing of it.
    {
        // The date stands higher, at the top of the header: the summary starts with the product name.
        QStringList lines = pageTexts[0].split(QLatin1Char('\n'));
        while (!lines.isEmpty() && !lines.first().trimmed().startsWith(QLatin1String("Talerium")))
            lines.removeFirst();
        QVERIFY2(!lines.isEmpty(), qPrintable(pageTexts[0]));
        int summaryLine = -1;
        for (int i = 0; i < lines.size() && summaryLine < 0; ++i)
            if (lines[i].contains(QLatin1String("Filtro Dados |")))
                summaryLine = i;
        QVERIFY(summaryLine >= 4);
        for (int i = 1; i < summaryLine; ++i)
            QVERIFY2(!lines[i].contains(QLatin1String("Talerium")) && !lines[i].contains(QLatin1Char('|')),
                     qPrintable(lines[i]));
    }
    // Every item once, in the order listed; the total once, after the last row.
    for (int i = 1; i <= n; ++i)
        QCOMPARE(text.count(QStringLiteral("Moeda n%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
    const QString totalText =
        formatMoney(total).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    QCOMPARE(text.count(totalText), 1);
    QVERIFY(text.indexOf(totalText) > text.indexOf(QStringLiteral("Moeda n%1").arg(n)));
    QVERIFY(pageTexts.last().contains(totalText));
    QVERIFY(text.contains(
        formatMoney(1000.5 * 7).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '))));
}

void TestFilter::printedSummaryLines()
{
    // Many criteria: the header's summary lines break where the program breaks them, and only there.
    addFixture(false);
    openFilter();
    fill(filter_.get(), Criteria{{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}} + everyCriterion());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("resumo.pdf"));
    QCOMPARE(printToPdf(pdf), 1);
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QStringList lines;
    for (const QString &line : pdfText(pdf).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('|')))
            lines << line.simplified();
    const QString key = QString::number(lookup(QStringLiteral("situacao"), "Vendida"));
    QCOMPARE(lines,
             (QStringList{
                 QStringLiteral("Filtro Dados | Formato : Redonda | Época : Monarquia | Metal : Prata | País : "
                                "Portugal | Colecção : Ibérica | Complemento : Comemorativa |"),
                 QStringLiteral("Do Ano : 1800 | Ao Ano : 1999 | Valor Cunhagem : 100 | Moeda Cunhagem : Réis | "
                                "Local Aquisição : Leilão |"),
                 QStringLiteral("Situação : ") + key +
                     QStringLiteral(" | Localização Moeda : Gaveta | Código Pessoal : PT | Valor de Colecção : 6"),
             }));
    // One acquisition matches them all, and the listing printed is the list on screen.
    QCOMPARE(listed(), QStringList{QStringLiteral("Cinco réis=6")});
}

void TestFilter::printingStopsWhenTheListStops()
{
    addFixture(false);
    openFilter();
    bool previewed = false;
    printPreviewHook() = [&](FilterPrintout &, QWidget *) { previewed = true; };
    click(filter_.get(), "cxButton2");
    QCOMPARE(boxes().texts(),
             QStringList{QStringLiteral("Atenção o campo \"Filtrar Dados Por\" é um campo obrigatório!!")});
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxfiltro"));
    QVERIFY(!previewed);

    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    db().executeImmediate(QStringLiteral("alter table historico_moeda alter column valor_comercial to valor"));
    click(filter_.get(), "cxButton2");
    QCOMPARE(boxes().count(MessageRequest::Kind::Error), 1);
    QVERIFY(!previewed);
    QCOMPARE(filter_->Qdados().rowCount(), 0);
}

void TestFilter::screenshots()
{
    // A tool rather than a test: scripts/screenshots runs it with TALERIUM_SCREENSHOTS set.
    if (!test::screenshotsWanted())
        QSKIP("pictures of the screens: run scripts/screenshots");
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    screenshot(filter_.get(), QStringLiteral("filtro"));
}

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
