// The data filter driven through its controls against a real catalogue: what each criterion lists
// and sums, the kind warning, "Limpar", the checks made before the database, the double-click that
// opens a record form, and the printout's criteria summary and pages read back from a PDF.
#include "ui/formkit/datasetgrid.h"
#include "records/itemform.h"
#include "search/Ufiltro_dados.h"
#include "search/printout.h"
#include "search/printpreview.h"
#include "search/resultsgrid.h"
#include "tests/search/driving.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSettings>
#include <QSpontaneKeyEvent>
#include <QSpinBox>
#include <QWheelEvent>
#include <QXmlStreamReader>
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
    // Description of the place of purchase; lookup adds it to local_aquisicao the first time and
    // returns the same key afterwards.
    const char *place;
    // Description of the situação entry; its key, not its text, is what the printed summary shows.
    const char *situation;
    // Description of the location entry; its key is written into the history row as text.
    const char *location;
    // The row's commercial value; an item's collection value is the sum of the values of the rows
    // a filter keeps.
    double value;
};

/// One item of the fixture, its list columns named by their entries' descriptions.
struct Item {
    // Stored in the kind's description column, after the prefix addFixture is given.
    const char *description;
    // Kept as text, so the year bounds compare as strings: "999" sorts after "1990".
    const char *year;
    // nullptr leaves the item's format column NULL, because lookup returns 0 and orNull turns 0
    // into NULL; the same holds for country and material.
    const char *format;
    const char *country;
    const char *material;
    // Empty for an item with no acquisitions: it is still listed, with "-" for its value.
    std::vector<Acquisition> history;
    bool full = false; ///< period, collection, complement, face value, currency and personal code too
};

// Builds the four items once, on first call, and hands every caller the same list; both kinds'
// tables are filled from it, and the expected lists in statements_data follow from its histories.
const std::vector<Item> &fixture()
{
    // Worked values: "Cinco réis" sums 4 + 6 = 10, "Euro" 7 + 3 = 10, "Dez réis" 2,5, and
    // "O'Brien", with no history, has no value at all; only the first item is full.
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
    // Only "Cinco réis" matches all of these, through its Leilão / Vendida / Gaveta row alone, so
    // its collection value is 6.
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

/// A word of a PDF page as pdftotext places it, in points from the page's top left.
struct PdfWord {
    // The word as the XML element's text, with no surrounding blanks.
    QString text;
    // Built from xMin/yMin and xMax/yMax, so top() is the smaller y.
    QRectF box;
    // Counted from 1 by the page elements that come before the word; 0 only for a word before any
    // page.
    int page = 0;
};

/// The words of every page of a PDF with their boxes (pdftotext -bbox-layout), and the size of
/// its pages in points.
QList<PdfWord> pdfWords(const QString &pdf, QSizeF *pageSize = nullptr)
{
    // Runs the tool and waits for it: the whole XML is read once it has finished.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    // A minute at most; a tool that fails or times out gives an empty list, which the callers
    // check for as "read nothing".
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<PdfWord> words;
    // Parses the captured standard output as one XML document.
    QXmlStreamReader xml(p.readAllStandardOutput());
    int page = 0;
    // Reads an attribute of the current element as a number; a missing attribute reads as 0.
    const auto number = [&xml](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    while (!xml.atEnd()) {
        // Only opening tags carry what is wanted; text, end tags and the rest are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each page element advances the count, and the size is overwritten each time, so it ends
        // as the last page's size.
        if (xml.name() == QLatin1String("page")) {
            ++page;
            if (pageSize)
                *pageSize = QSizeF(number("width"), number("height"));
        } else if (xml.name() == QLatin1String("word")) {
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            // readElementText consumes the word's text and leaves the reader at its end tag, so
            // the next readNext moves past this word.
            words.append({xml.readElementText(), box, page});
        }
    }
    return words;
}

/// The lines of words of one page, top to bottom, each as its words' text with single blanks
/// and the box around them.
QList<QPair<QString, QRectF>> pdfLines(const QList<PdfWord> &words, int page)
{
    QList<QPair<QString, QRectF>> lines;
    for (const PdfWord &w : words) {
        if (w.page != page)
            continue;
        // A word joins the first line whose vertical centre lies within a third of the word's
        // height of its own: for a word 9 pt high the centres must differ by less than 3 pt.
        auto line = std::find_if(lines.begin(), lines.end(), [&](const auto &l) {
            return std::abs(l.second.center().y() - w.box.center().y()) < w.box.height() / 3;
        });
        // No line close enough: the word starts a new line.
        if (line == lines.end())
            lines.append({w.text, w.box});
        else {
            // Words are joined in the order the tool lists them, with one blank between them.
            line->first += QLatin1Char(' ') + w.text;
            // The line's box grows to take in the word's box.
            line->second |= w.box;
        }
    }
    // Lines found in the tool's order are put top to bottom by the top edge of their boxes.
    std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.second.top() < b.second.top(); });
    return lines;
}

} // namespace

// Each test gets a fresh form fixture with its own catalogue and fake message boxes in init, and
// drops the filter and then the fixture in cleanup; the printing hooks are put back after every
// test.
class TestFilter : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test.
    void initTestCase();
    // Runs before each test: clears the kept settings and makes a new fixture.
    void init();
    // Runs after each test, even after a failure, and undoes what the test may have set.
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
    void headerFitsEverySummaryLine();
    void printingStopsWhenTheListStops();
    void previewDrawsPagesAsShown();
    void paperChosenWhenPrintingIsKept();
    void headerClickSortsAndThePrintoutFollows();
    void countAndTotalCoverEveryRow();
    void wheelLeavesClosedListsAlone();
    void enterRunsTheFilterAndOpensTheRow();
    void doubleClickBelowTheRowsOpensTheCurrentOne();
    void amountThatReadsTwoWaysIsRefused();
    void collectionValueComparedAtTheCent();
    void exportWritesEveryRowInTheOrderShown();
    void screenshots();

private:
    // The fixture's connection to the test catalogue.
    db::Connection &db() { return fixture_->db(); }
    // The fake message boxes: the texts shown, the kinds asked for, the files opened or chosen.
    FakeMessages &boxes() { return fixture_->boxes(); }
    // The key of the entry of `table` with that description, added through the fixture when none
    // exists yet; calling it twice with "Portugal" gives the same key.
    int lookup(const QString &table, const char *text)
    {
        // nullptr stands for "no entry" and gives key 0, which orNull and textOrNull turn into
        // NULL.
        if (!text)
            return 0;
        const QString t = QString::fromUtf8(text);
        // Looks the description up first, so entries shared by several items or by both kinds are
        // made only once.
        const QVariant id =
            db().scalar(QStringLiteral("select id from ") + table + QStringLiteral(" where descricao = ?"), {t});
        if (!id.isNull())
            return id.toInt();
        // Not there yet: the fixture inserts it and its key comes back.
        return fixture_->addLookup(table, t);
    }
    // For columns that hold a list's key as a number; 0 becomes NULL.
    static QVariant orNull(int key) { return key ? QVariant(key) : QVariant(); }
    // For columns that hold a list's key as text: key 3 is written as "3", key 0 as NULL.
    static QVariant textOrNull(int key) { return key ? QVariant(QString::number(key)) : QVariant(); }
    /// The fixture's items in the table of one kind, with their histories.
    void addFixture(bool notes, const QString &prefix = QString())
    {
        // The kind names its table and its columns: "nota" gives descricao_nota, historico_nota,
        // cod_nota and localizacao_nota.
        const QString item = notes ? QStringLiteral("nota") : QStringLiteral("moeda");
        for (const Item &it : fixture()) {
            // The key is read back from the statement's returning clause, so the history rows
            // below can name their item.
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
            // One history row per acquisition, each of quantity 1, its location key written as
            // text.
            for (const Acquisition &a : it.history)
                db().execute(QStringLiteral("insert into historico_") + item + QStringLiteral(" (id, cod_") + item +
                                 QStringLiteral(", local_aquisicao, cod_situacao, localizacao_") + item +
                                 QStringLiteral(", valor_comercial, qtd) values (0, ?, ?, ?, ?, ?, 1)"),
                             {id, lookup(QStringLiteral("local_aquisicao"), a.place),
                              lookup(QStringLiteral("situacao"), a.situation),
                              QString::number(lookup(QStringLiteral("localizacao"), a.location)), a.value});
        }
    }
    // Makes the filter on the fixture's application with the openers it is given; the default
    // gives it none.
    void openFilter(ItemFormOpeners openers = {})
    {
        filter_ = std::make_unique<TFfiltro>(fixture_->app(), std::move(openers));
        filter_->show();
        filter_->activateWindow();
        // Waits until the window is active, because the tests type into it and walk it with Tab.
        QVERIFY(QTest::qWaitForWindowActive(filter_.get()));
    }
    /// The listed items as "description=value", sorted (the database's order is its own).
    QStringList listed()
    {
        QStringList out;
        ResultsModel &m = filter_->Qdados();
        // The model may hold only the first rows read; fetching until it can fetch no more brings
        // every row.
        while (m.canFetchMore({}))
            m.fetchMore({});
        for (int r = 0; r < m.rowCount(); ++r) {
            // NULL when no history row was kept; QString::number writes 10.0 as "10" and 2.5 as
            // "2.5", as the expected strings do.
            const QVariant v = m.value(r, QStringLiteral("VALOR_COLECCAO"));
            out << m.value(r, QStringLiteral("DESCRICAO")).toString() + QLatin1Char('=') +
                       (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
        }
        // Sorted on both sides, since the database lists in an order of its own.
        std::sort(out.begin(), out.end());
        return out;
    }
    /// Runs pdftotext on a PDF; the text of its pages, separated by form feeds.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        // "-layout" keeps the columns of each line in place; the pages come back separated by form
        // feeds.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // A tool that fails or runs past a minute gives an empty string, which the callers check
        // for.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    /// "Imprimir" with the preview replaced by a PDF written to `pdf`; the number of pages.
    int printToPdf(const QString &pdf)
    {
        // Stays -1 if the hook never runs, as when the filter refuses to print.
        int pages = -1;
        // Stands in for the preview: the printout is printed straight into a PDF.
        printPreviewHook() = [&](FilterPrintout &printout, QWidget *) {
            QPrinter printer(QPrinter::HighResolution);
            // The kept paper settings are applied first; only the output is then turned into a
            // file.
            FilterPrintout::setUpPrinter(printer);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // A fixed print date, so that every page can be checked for it.
            printout.setPrintDate(QDate(2026, 3, 7));
            pages = printout.print(printer);
        };
        // "Imprimir": the hook runs before the click returns, so `pages` is set by then.
        click(filter_.get(), "cxButton2");
        return pages;
    }

    /// `n` coins "Moeda n001"... with one acquisition each, worth 1,25 times their number; their total.
    double addCoins(int n)
    {
        // One execute block inserts all `n` coins with their history rows in a single statement;
        // names padded to three digits, as "Moeda n001", sort as text in the order of their
        // numbers up to 999.
        db().execute(
            QStringLiteral(
                "execute block (n integer = ?) as declare i integer = 1; declare k integer; begin "
                "while (i <= n) do begin "
                "insert into moeda (id, descricao_moeda, ano) values (0, 'Moeda n' || lpad(:i, 3, '0'), "
                "'1950') returning id into :k; "
                "insert into historico_moeda (id, cod_moeda, valor_comercial, qtd) values (0, :k, :i * 1.25, 1); "
                "i = i + 1; end end"),
            {n});
        // The values 1,25 · 1 + ... + 1,25 · n add up to 1,25 · n(n + 1) / 2: for 150 coins, 1,25
        // · 11325 = 14156,25.
        return 1.25 * n * (n + 1) / 2;
    }
    /// A click on the header of the results' column `c`.
    void clickHeader(int c)
    {
        QHeaderView *header = results(filter_.get())->horizontalHeader();
        // Clicks the middle of section `c`; sectionViewportPosition allows for a scrolled header.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
    }
    /// Looks at the record form the next modal step opens: its name and description, then closes it.
    /// With `searchedFrom`, also checks that its "Pesquisa" reaches the openers the filter was given.
    void lookAtRecordForm(QStringList &seen, ItemForm **searchedFrom = nullptr)
    {
        // The record form is opened modally by the click or key that comes next; its event loop
        // runs this zero-time timer while the form is up.
        QTimer::singleShot(0, this, [this, &seen, searchedFrom] {
            auto *form = qobject_cast<ItemForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            // Noted as "objectName:description", for example "Fmoeda:Dez réis".
            seen << form->objectName() + QLatin1Char(':') +
                        find<QLineEdit>(form, QStringLiteral("cxTextEdit1"))->text();
            // Clears the pointer, clicks the form's "Pesquisa" button and expects the search
            // opener to have been called with this very form.
            if (searchedFrom) {
                *searchedFrom = nullptr;
                click(form, "cxButton10");
                QCOMPARE(*searchedFrom, form);
            }
            // Closing the form ends its modal loop, so the double click that opened it can return.
            static_cast<QDialog *>(form)->reject();
        });
    }

    // An optional so that init can make a new fixture in place and cleanup can destroy it before
    // the next test.
    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<TFfiltro> filter_;
};

void TestFilter::initTestCase()
{
    // The printout tests read their PDFs back with pdftotext; without it the whole run fails at
    // once rather than test by test.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: run scripts/install (it installs poppler-utils)");
    QStandardPaths::setTestModeEnabled(true); // the paper kept goes to a test's own settings
}

void TestFilter::init()
{
    // The paper a test chooses is kept in the settings; clearing them before and after keeps it
    // from reaching another test.
    QSettings().clear();
    fixture_.emplace();
}

void TestFilter::cleanup()
{
    // The filter goes first, before the fixture whose application and catalogue it was made on.
    filter_.reset();
    fixture_.reset();
    // Back to the real preview and print dialog for the next test.
    printPreviewHook() = nullptr;
    printDialogs() = PrintDialogs{};
    QSettings().clear();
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
    // Criteria holding only the kind row, set to `name`.
    const auto row = [](const QString &name) { return Criteria{{QStringLiteral("cxfiltro"), name}}; };
    // Every case runs once for coins and once for banknotes; statements fills the other kind's
    // table with "outro " items, so a query on the wrong table would list them.
    for (const bool notes : {false, true}) {
        const QString kind = notes ? QStringLiteral("Notas") : QStringLiteral("Moedas");
        // The kind row first, then the further rows given.
        const auto with = [&](std::initializer_list<QPair<QString, QString>> more) {
            Criteria cr = row(kind);
            for (const auto &m : more)
                cr << m;
            return cr;
        };
        // Row names such as "Moedas format" or "Notas format", so both kinds' rows stay distinct.
        const auto add = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name)));
        };
        // All four items: 4 + 6 = 10, 2,5, none, and 7 + 3 = 10.
        add("kind only, an item without history has no value")
            << notes << with({})
            << QStringList{a + QStringLiteral("10"), b + QStringLiteral("2.5"), c + QStringLiteral("-"),
                           d + QStringLiteral("10")};
        // "Redonda" is the format of "Cinco réis" and "Euro" only.
        add("format") << notes << with({{QStringLiteral("cxformato"), QStringLiteral("Redonda")}})
                      << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        // Only the full item has a period.
        add("period") << notes << with({{QStringLiteral("cxepoca"), QStringLiteral("Monarquia")}})
                      << QStringList{a + QStringLiteral("10")};
        // The material key is stored as text, yet matches "Dez réis", whose material is "Ouro".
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
        // Compared as text: "1990", "999" and "2000" are not below "1990", while "1899" is.
        add("from the year, as text") << notes << with({{QStringLiteral("cxdo_ano"), QStringLiteral("1990")}})
                                      << QStringList{b + QStringLiteral("2.5"), c + QStringLiteral("-"),
                                                     d + QStringLiteral("10")};
        // As text, "1899" and "1990" are at most "1990"; "999" and "2000" sort after it.
        add("to the year, as text") << notes << with({{QStringLiteral("cxao_ano"), QStringLiteral("1990")}})
                                    << QStringList{a + QStringLiteral("10"), b + QStringLiteral("2.5")};
        // The quote must reach the database as part of a value: "1899" sorts below "19'9" and the
        // other three above it, as in the "from the year" case.
        add("a quote in a year bound is text")
            << notes << with({{QStringLiteral("cxdo_ano"), QStringLiteral("19'9")}})
            << QStringList{b + QStringLiteral("2.5"), c + QStringLiteral("-"), d + QStringLiteral("10")};
        // Only the "Feira" rows are summed: 4 for "Cinco réis", 2,5, and 3 for "Euro"; "O'Brien"
        // has no row and drops out.
        add("place of purchase sums its rows only")
            << notes << with({{QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Feira")}})
            << QStringList{a + QStringLiteral("4"), b + QStringLiteral("2.5"), d + QStringLiteral("3")};
        // "Em colecção" keeps one row of "Cinco réis" (4) and both of "Euro" (7 + 3 = 10).
        add("situação sums its rows only")
            << notes << with({{QStringLiteral("cxsituacao"), QStringLiteral("Em colecção")}})
            << QStringList{a + QStringLiteral("4"), d + QStringLiteral("10")};
        // "Gaveta" is the location of the Leilão rows: 6 and 7.
        add("location, in the kind's own column")
            << notes << with({{QStringLiteral("cxlocalizacao"), QStringLiteral("Gaveta")}})
            << QStringList{a + QStringLiteral("6"), d + QStringLiteral("7")};
        // A row must be both "Feira" and "Em colecção": 4 for "Cinco réis", 3 for "Euro"; the
        // "Feira" row of "Dez réis" is "Vendida".
        add("history rows must match every history criterion")
            << notes
            << with({{QStringLiteral("cxlocal_aquisicao"), QStringLiteral("Feira")},
                     {QStringLiteral("cxsituacao"), QStringLiteral("Em colecção")}})
            << QStringList{a + QStringLiteral("4"), d + QStringLiteral("3")};
        // Equal to the summed value: 10 for "Cinco réis" and "Euro".
        add("collection value") << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10")}})
                                << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        // "10,0" reads as ten, the same as "10".
        add("collection value with a decimal comma")
            << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10,0")}})
            << QStringList{a + QStringLiteral("10"), d + QStringLiteral("10")};
        add("collection value with a decimal point")
            << notes << with({{QStringLiteral("cxvalor_coleccao"), QStringLiteral("2.5")}})
            << QStringList{b + QStringLiteral("2.5")};
        // The value is compared with the sum of the rows kept: "Em colecção" gives 4 and 10, so
        // only 4 is found.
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
    // Sorted as listed() sorts, so the two compare row by row.
    std::sort(found.begin(), found.end());
    // Both tables filled, the other kind's items under the prefix "outro ".
    addFixture(notes);
    addFixture(!notes, QStringLiteral("outro "));
    openFilter();
    fill(filter_.get(), criteria);
    // "Listar" (cxButton1) runs the filter.
    click(filter_.get(), "cxButton1");
    // No message at all; if any, their texts go into the failure.
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QCOMPARE(listed(), found);
    // The expected footer is the sum of the values after "="; "-" reads as 0. For kind alone: 10 +
    // 2,5 + 0 + 10 = 22,5.
    double total = 0;
    for (const QString &f : found)
        total += f.section(QLatin1Char('='), 1).toDouble();
    QCOMPARE(filter_->footerText(), formatMoney(total));
}

// --- the screen -----------------------------------------------------------------------------

void TestFilter::screenAndLists()
{
    // Added in this order, yet the country list below starts with "Alemanha": the list follows the
    // descriptions, not the order of entry.
    lookup(QStringLiteral("pais"), "Suíça");
    lookup(QStringLiteral("pais"), "Alemanha");
    openFilter();
    // The form's size on opening.
    QCOMPARE(filter_->size(), QSize(910, 620));
    QCOMPARE(filter_->listQueryNames(),
             (QStringList{QStringLiteral("Qepoca"), QStringLiteral("Qformato"), QStringLiteral("Qmetal"),
                          QStringLiteral("Qpais"), QStringLiteral("Qcoleccao"), QStringLiteral("Qcomplemento"),
                          QStringLiteral("Qlocal_aquisicao"), QStringLiteral("Qsituacao"),
                          QStringLiteral("Qlocalizacao"), QStringLiteral("Qcodigo_pessoal"),
                          QStringLiteral("Qvalor_cunhagem"), QStringLiteral("Qmoeda_cunhagem")}));
    CriteriaGrid &g = filter_->criteria();
    // Every row of the grid, in screen order, with "cxano" the parent of the two year bounds.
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
    // The kind list offers exactly the two kinds.
    QCOMPARE(kind->count(), 2);
    QCOMPARE(kind->itemText(0), QStringLiteral("Moedas"));
    QCOMPARE(kind->itemText(1), QStringLiteral("Notas"));
    QCOMPARE(g.list(QStringLiteral("cxpais"))->itemText(0), QStringLiteral("Alemanha"));
    // The children of "Ano" stand indented under it.
    QVERIFY(g.editor(QStringLiteral("cxdo_ano"))->mapTo(&g, QPoint()).x() ==
            g.editor(QStringLiteral("cxpais"))->mapTo(&g, QPoint()).x());
    // Tab walks the editors in row order ("Ano" has none).
    g.editor(rows[0])->setFocus();
    // Each Tab from the focused editor lands on the next row's; "cxano" has no editor to land on.
    for (int i = 1; i < rows.size(); ++i) {
        if (rows[i] == QLatin1String("cxano"))
            continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), rows[i]);
    }
    QAbstractItemModel *m = results(filter_.get())->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição "));
    // Column 0 holds the hidden number; the printout leaves it out too.
    QVERIFY(results(filter_.get())->isColumnHidden(0));
    // The description's caption is centred; the value's, at column 7, is not.
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, int(Qt::AlignHCenter));
    QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Valor Colecção"));
    QCOMPARE(m->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, 0);
    // Nothing is listed before the first run.
    QCOMPARE(m->rowCount(), 0);
}

void TestFilter::kindIsRequired()
{
    addFixture(false);
    openFilter();
    // A year bound without a kind.
    fill(filter_.get(), {{QStringLiteral("cxdo_ano"), QStringLiteral("1990")}});
    click(filter_.get(), "cxButton1");
    // The one warning names the required field; focus goes back to it, nothing is listed and the
    // typed year stays.
    QCOMPARE(boxes().texts(),
             QStringList{QStringLiteral("Atenção o campo \"Filtrar Dados Por\" é um campo obrigatório!!")});
    QCOMPARE(boxes().requests.constFirst().kind, MessageRequest::Kind::Warning);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxfiltro"));
    QCOMPARE(filter_->Qdados().rowCount(), 0);
    QCOMPARE(filter_->criteria().value(QStringLiteral("cxdo_ano")).toString(), QStringLiteral("1990"));

    // After a list, the warning empties it.
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    // With the kind, the bound "1990" lists three coins: "Dez réis", "O'Brien" and "Euro".
    QCOMPARE(filter_->Qdados().rowCount(), 3);
    // Clearing the kind and running again: a second warning, and the list shown before is emptied.
    filter_->criteria().clear(QStringLiteral("cxfiltro"));
    click(filter_.get(), "cxButton1");
    QCOMPARE(boxes().requests.size(), 2);
    QCOMPARE(filter_->Qdados().rowCount(), 0);
}

void TestFilter::clearingKeepsKindAndList()
{
    addFixture(true);
    openFilter();
    // Banknotes from Spain, from the year "1000", worth 2,5: "Dez réis" alone.
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Notas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Espanha")},
                         {QStringLiteral("cxdo_ano"), QStringLiteral("1000")},
                         {QStringLiteral("cxvalor_coleccao"), QStringLiteral("2,5")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});
    // "Limpar" (cxButton11).
    click(filter_.get(), "cxButton11");
    CriteriaGrid &g = filter_->criteria();
    // Every row but the kind row is emptied.
    for (const QString &row : g.rowNames())
        QCOMPARE(g.filled(row), row == QLatin1String("cxfiltro"));
    // Clearing does not run the filter: the list stays until the next run, which then lists all
    // four.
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
    // Text that is no amount, added to a kind that listed four coins.
    fill(filter_.get(), {{QStringLiteral("cxvalor_coleccao"), QStringLiteral("10 or 1=1")}});
    click(filter_.get(), "cxButton1");
    // One warning naming "Valor de Colecção", sent before any query: focus goes to the row, the
    // list is emptied and the text is kept as typed.
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QVERIFY(boxes().texts().constFirst().contains(QStringLiteral("\"Valor de Colecção\"")));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxvalor_coleccao"));
    QCOMPARE(filter_->Qdados().rowCount(), 0);
    QCOMPARE(filter_->criteria().value(QStringLiteral("cxvalor_coleccao")).toString(), QStringLiteral("10 or 1=1"));
}

void TestFilter::doubleClickOpensAFormOfTheKindChosenNow()
{
    addFixture(false);
    // Both kinds filled; the banknotes' names begin with "Nota ".
    addFixture(true, QStringLiteral("Nota "));
    // What the filter was given to open from an item form's bar, the forms it opens open too.
    ItemForm *searchedFrom = nullptr;
    ItemFormOpeners openers;
    // Records which form called its search and opens nothing.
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
    // Set up before the double click, because the form it opens is modal and the click returns
    // only once it closes.
    lookAtRecordForm(seen, &searchedFrom);
    doubleClickRow(filter_.get(), 0);
    QCOMPARE(seen, QStringList{QStringLiteral("Fmoeda:Dez réis")});
    // Closing the form leaves the list unchanged.
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});

    // The kind switched without a new list: a banknote form, the same key looked up among banknotes.
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Notas")}});
    // No new run and no searchedFrom check: only the form's name and description are noted.
    lookAtRecordForm(seen);
    doubleClickRow(filter_.get(), 0);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), QStringLiteral("Fnota:Nota Dez réis"));
}

// --- the printout ---------------------------------------------------------------------------

void TestFilter::summary_data()
{
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QString>("summary");
    // The product name, four carriage returns, then "Filtro Dados | ", which opens every summary.
    const QString start = QStringLiteral("Talerium\r\r\r\rFiltro Dados | ");
    // Every case picks banknotes as the kind; the expected location caption still reads
    // "Localização Moeda".
    const Criteria coins{{QStringLiteral("cxfiltro"), QStringLiteral("Notas")}};
    // A kind alone adds nothing after the opening.
    QTest::newRow("kind only") << coins << start;
    QTest::newRow("format and country") << (coins + Criteria{{QStringLiteral("cxformato"), QStringLiteral("Redonda")},
                                                             {QStringLiteral("cxpais"), QStringLiteral("Portugal")}})
                                        << start + QStringLiteral(" Formato : Redonda |  País : Portugal | ");
    // "%1" stands for the key of "Vendida", filled in by summary().
    QTest::newRow("situação shows its key, the location its label for coins")
        << (coins + Criteria{{QStringLiteral("cxsituacao"), QStringLiteral("Vendida")},
                             {QStringLiteral("cxlocalizacao"), QStringLiteral("Cofre")}})
        << start + QStringLiteral(" Situação : %1 |  Localização Moeda : Cofre | ");
    // The collection value comes last and has no " | " after it.
    QTest::newRow("collection value ends it")
        << (coins + Criteria{{QStringLiteral("cxcodigo_pessoal"), QStringLiteral("PT")},
                             {QStringLiteral("cxvalor_coleccao"), QStringLiteral("10,0")}})
        << start + QStringLiteral(" Código Pessoal : PT |  Valor de Colecção : 10,0");
    // Carriage returns after "Complemento" and after "Local Aquisição", the places where the
    // summary's lines break.
    QTest::newRow("many criteria break at the three checks")
        << (coins + everyCriterion())
        << start + QStringLiteral(" Formato : Redonda |  Época : Monarquia |  Metal : Prata |  País : Portugal | "
                                  " Colecção : Ibérica |  Complemento : Comemorativa | \r"
                                  " Do Ano : 1800 |  Ao Ano : 1999 |  Valor Cunhagem : 100 |  Moeda Cunhagem : Réis | "
                                  " Local Aquisição : Leilão | \r"
                                  " Situação : %1 |  Localização Moeda : Gaveta | "
                                  " Código Pessoal : PT |  Valor de Colecção : 6");
    // The same captions as in the case before, with no break: only the rows present count.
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
    // The key of "Vendida", already made by addFixture, so lookup adds nothing.
    const QString expected =
        summary.contains(QLatin1String("%1")) ? summary.arg(lookup(QStringLiteral("situacao"), "Vendida")) : summary;
    QString printed;
    // The hook only keeps the summary; nothing is printed.
    printPreviewHook() = [&](FilterPrintout &printout, QWidget *) { printed = printout.summary(); };
    click(filter_.get(), "cxButton2");
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    QCOMPARE(printed, expected);
    // The summary on screen is the one printed.
    QCOMPARE(filter_->criteriaSummary(), expected);
}

void TestFilter::printedListing()
{
    // Enough items for three pages; the values are known so the total is too.
    const int n = 130;
    // For 130 coins worth 1000,5 · i, the total is 1000,5 · 8515 = 8519257,5, large enough for
    // grouped thousands.
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        // Names padded to three digits, as "Moeda n001", so each name is counted once below
        // without matching a longer one.
        const int id =
            db().execute(QStringLiteral("insert into moeda (id, descricao_moeda, ano) values (0, ?, ?) "
                                        "returning id"),
                         {QStringLiteral("Moeda n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1950")})
                .returning[0]
                .toInt();
        // History rows without a quantity.
        db().execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial) values (0, ?, ?)"),
                     {id, 1000.5 * i});
        total += 1000.5 * i;
    }
    const int portugal = lookup(QStringLiteral("pais"), "Portugal");
    // Every coin set to Portugal, so the criterion below keeps all of them.
    db().execute(QStringLiteral("update moeda set cod_pais = ?"), {portugal});
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Portugal")}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    const int pages = printToPdf(pdf);
    test::keepForLooking(pdf, QStringLiteral("listagem.pdf"));
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    // Two pages at least from 130 coins.
    QVERIFY(pages >= 2);
    // Printing lists on screen too.
    QCOMPARE(filter_->Qdados().rowCount() > 0, true); // the list on screen shows what was printed

    // Grouped thousands may come back as any kind of blank.
    QString text = pdfText(pdf);
    // The thousands may be grouped with a no-break or narrow no-break space; both become plain
    // blanks here and in the expected totals.
    text.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    // One piece per page, split at the form feeds; empty pieces are dropped.
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    // The header, the captions and the page count on every page.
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
        // "Nº" is the caption of the hidden column 0.
        QVERIFY(!page.contains(QStringLiteral("Nº")));
        // "Página p de n", p counted from 1.
        QVERIFY2(page.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages)), qPrintable(page));
    }
    // The header's fifth line is the summary: the three between hold nothing of it.
    {
        // The date stands higher, at the top of the header: the summary starts with the product name.
        QStringList lines = pageTexts[0].split(QLatin1Char('\n'));
        // Lines above the product name are dropped, the date's among them.
        while (!lines.isEmpty() && !lines.first().trimmed().startsWith(QLatin1String("Talerium")))
            lines.removeFirst();
        QVERIFY2(!lines.isEmpty(), qPrintable(pageTexts[0]));
        // The first line holding "Filtro Dados |" is the summary's.
        int summaryLine = -1;
        for (int i = 0; i < lines.size() && summaryLine < 0; ++i)
            if (lines[i].contains(QLatin1String("Filtro Dados |")))
                summaryLine = i;
        QVERIFY(summaryLine >= 4);
        // The lines between hold neither the product name nor a " | " of the summary.
        for (int i = 1; i < summaryLine; ++i)
            QVERIFY2(!lines[i].contains(QLatin1String("Talerium")) && !lines[i].contains(QLatin1Char('|')),
                     qPrintable(lines[i]));
    }
    // Every item once, in the order listed; the total once, after the last row.
    for (int i = 1; i <= n; ++i)
        QCOMPARE(text.count(QStringLiteral("Moeda n%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
    // The total formatted as the program formats money, its blanks made plain as in the text.
    const QString totalText =
        formatMoney(total).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    QCOMPARE(text.count(totalText), 1);
    // The total comes after the last item, "Moeda n130", and the last page holds it.
    QVERIFY(text.indexOf(totalText) > text.indexOf(QStringLiteral("Moeda n%1").arg(n)));
    QVERIFY(pageTexts.last().contains(totalText));
    // The value of item 7, 7003,5, printed as formatted money.
    QVERIFY(text.contains(
        formatMoney(1000.5 * 7).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '))));
}

void TestFilter::headerFitsEverySummaryLine()
{
    // Every criterion: the summary breaks at all three of its line checks, and its lines are
    // longer than the page is wide.
    addFixture(false);
    openFilter();
    fill(filter_.get(), Criteria{{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}} + everyCriterion());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("resumo.pdf"));
    // One page only: "Cinco réis" is the one item left.
    QCOMPARE(printToPdf(pdf), 1);
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    test::keepForLooking(pdf, QStringLiteral("resumo.pdf"));
    // Found through its Leilão row alone, worth 6.
    QCOMPARE(listed(), QStringList{QStringLiteral("Cinco réis=6")}); // the listing printed is the list on screen

    QSizeF page;
    const QList<PdfWord> words = pdfWords(pdf, &page);
    QVERIFY2(!words.isEmpty(), "pdftotext read nothing");
    // Points per millimetre, about 2,835, since a point is 1/72 inch.
    const double mm = 72 / 25.4;
    // The first "Descrição" marks the captions' row; the header is every word wholly above it.
    const auto captions = std::find_if(words.begin(), words.end(),
                                       [](const PdfWord &w) { return w.text == QStringLiteral("Descrição"); });
    QVERIFY(captions != words.end());
    QList<PdfWord> header;
    for (const PdfWord &w : words)
        if (w.box.bottom() < captions->box.top())
            header << w;
    // Nothing of the header stands over anything else, above the header's margin or past the
    // paper's right margin, and it is all in letters of the header's size.
    for (qsizetype i = 0; i < header.size(); ++i) {
        const PdfWord &w = header[i];
        // Inside the top margin of 6,35 mm (about 18 pt), with 1 pt of slack.
        QVERIFY2(w.box.top() >= 6.35 * mm - 1, qPrintable(w.text));
        // Inside the right margin of 4,8 mm.
        QVERIFY2(w.box.right() <= page.width() - 4.8 * mm + 1, qPrintable(w.text));
        // At least 9 pt high, the size of the header's letters.
        QVERIFY2(w.box.height() >= 9, qPrintable(w.text + QStringLiteral(" %1 pt high").arg(w.box.height())));
        // Each box is shrunk by 0,5 pt on every side first, so words that only touch are not
        // counted as overlapping.
        for (qsizetype j = i + 1; j < header.size(); ++j)
            QVERIFY2(!w.box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(header[j].box.adjusted(0.5, 0.5, -0.5, -0.5)),
                     qPrintable(w.text + QStringLiteral(" over ") + header[j].text));
    }
    // The product name stands highest; the title and the date on lines of their own.
    QList<QPair<QString, QRectF>> lines;
    // Page 1's lines above the captions, top to bottom.
    for (const auto &line : pdfLines(words, 1))
        if (line.second.bottom() < captions->box.top())
            lines << line;
    // The product name stands on the first line, or alone on the second when the date stands on a
    // line above it.
    QVERIFY2(lines.first().first.contains(QLatin1String("Talerium")) || lines[1].first == QLatin1String("Talerium"),
             qPrintable(lines.first().first));
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const auto &l) { return l.first == QLatin1String("Listagem de Filtro de Dados"); }));
    // The summary reads whole, and each of the program's lines begins a printed line.
    const QString key = QString::number(lookup(QStringLiteral("situacao"), "Vendida"));
    // The summary's three lines with single blanks, as pdfLines joins words with one blank;
    // "Situação" shows the key.
    const QStringList pieces{
        QStringLiteral("Filtro Dados | Formato : Redonda | Época : Monarquia | Metal : Prata | País : "
                       "Portugal | Colecção : Ibérica | Complemento : Comemorativa |"),
        QStringLiteral("Do Ano : 1800 | Ao Ano : 1999 | Valor Cunhagem : 100 | Moeda Cunhagem : Réis | "
                       "Local Aquisição : Leilão |"),
        QStringLiteral("Situação : ") + key +
            QStringLiteral(" | Localização Moeda : Gaveta | Código Pessoal : PT | Valor de Colecção : 6"),
    };
    // A summary line is one holding a " | " or a " : ".
    QStringList summary;
    for (const auto &line : lines)
        if (line.first.contains(QLatin1Char('|')) || line.first.contains(QLatin1String(" : ")))
            summary << line.first;
    // Joined, the printed lines read as the whole summary, in order.
    QCOMPARE(summary.join(QLatin1Char(' ')), pieces.join(QLatin1Char(' ')));
    // Each program line's first 12 characters begin some printed line, so no program line starts
    // in the middle of a printed one.
    for (const QString &piece : pieces)
        QVERIFY2(
            std::any_of(summary.begin(), summary.end(), [&](const QString &l) { return l.startsWith(piece.left(12)); }),
            qPrintable(piece));
    // The grid starts below the header.
    for (const PdfWord &w : header)
        QVERIFY(w.box.bottom() <= captions->box.top());
}

void TestFilter::printingStopsWhenTheListStops()
{
    addFixture(false);
    openFilter();
    bool previewed = false;
    printPreviewHook() = [&](FilterPrintout &, QWidget *) { previewed = true; };
    // "Imprimir" without a kind: the same warning as "Listar", focus to the kind, no preview.
    click(filter_.get(), "cxButton2");
    QCOMPARE(boxes().texts(),
             QStringList{QStringLiteral("Atenção o campo \"Filtrar Dados Por\" é um campo obrigatório!!")});
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxfiltro"));
    QVERIFY(!previewed);

    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    // The renamed column makes the statement fail at the database: one error box, no preview, and
    // the list emptied.
    db().executeImmediate(QStringLiteral("alter table historico_moeda alter column valor_comercial to valor"));
    click(filter_.get(), "cxButton2");
    QCOMPARE(boxes().count(MessageRequest::Kind::Error), 1);
    QVERIFY(!previewed);
    QCOMPARE(filter_->Qdados().rowCount(), 0);
}

void TestFilter::previewDrawsPagesAsShown()
{
    // 150 coins give three pages at least.
    addCoins(150);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    int pages = 0;
    QStringList seen;
    // Runs in the preview's modal loop, once "Imprimir" has opened it.
    QTimer::singleShot(0, this, [&] {
        auto *preview = qobject_cast<PrintPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        // Closes the preview even when a check returns early from the lambda, so the click below
        // can return.
        const auto closing = qScopeGuard([preview] { preview->reject(); }); // also when a check fails
        pages = preview->pageCount();
        // The current page and the label that follows it, as "1 de 4".
        const auto at = [&] {
            return QStringLiteral("%1 %2")
                .arg(preview->currentPage())
                .arg(find<QLabel>(preview, QStringLiteral("lbPaginas"))->text());
        };
        // The page on screen is drawn: some of it is ink.
        const auto inked = [&] {
            const QImage &image = preview->pageImage();
            int dark = 0;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark > 50;
        };
        // First page, last, the one before it, the first again and then the second.
        seen << at();
        QVERIFY(inked());
        click(preview, "btUltima");
        seen << at();
        QVERIFY(inked());
        click(preview, "btAnterior");
        seen << at();
        click(preview, "btPrimeira");
        click(preview, "btSeguinte");
        seen << at();
        // A page number typed and confirmed.
        auto *number = find<QSpinBox>(preview, QStringLiteral("sbPagina"));
        number->setFocus();
        number->selectAll();
        // Typed over the selected number, so "3" replaces it.
        typeText(number, QStringLiteral("3"));
        QTest::keyClick(number, Qt::Key_Return);
        seen << at();
        // Ctrl+End goes to the last page.
        QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
        seen << at();
        click(preview, "btFechar");
    });
    click(filter_.get(), "cxButton2");
    QVERIFY(pages >= 3);
    const QString of = QStringLiteral(" de %1").arg(pages);
    // With N pages: 1, N, N - 1, 2, 3 and N again, each followed by " de N".
    QCOMPARE(seen, (QStringList{QStringLiteral("1") + of, QString::number(pages) + of, QString::number(pages - 1) + of,
                                QStringLiteral("2") + of, QStringLiteral("3") + of, QString::number(pages) + of}));
    // The list on screen is the one previewed.
    QCOMPARE(filter_->countText(), QStringLiteral("150 registos"));
}

void TestFilter::paperChosenWhenPrintingIsKept()
{
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    // Nothing kept yet: Letter, portrait.
    {
        // With nothing kept, the printer is set up for Letter, upright.
        QPrinter printer;
        FilterPrintout::setUpPrinter(printer);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a4.pdf"));
    // The print dialog: A4 across, printed to a file.
    printDialogs().print = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    double before = 0;
    double after = 0;
    QTimer::singleShot(0, this, [&] {
        auto *preview = qobject_cast<PrintPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        const auto closing = qScopeGuard([preview] { preview->reject(); }); // also when a check fails
        // The page's shape on screen before printing, width over height.
        before = double(preview->pageImage().width()) / preview->pageImage().height();
        // "Imprimir" in the preview opens the print dialog.
        click(preview, "btImprimir");
        after = double(preview->pageImage().width()) / preview->pageImage().height();
        click(preview, "btFechar");
    });
    click(filter_.get(), "cxButton2");
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    // The preview follows the paper chosen, and so does the page printed.
    QVERIFY2(std::abs(before - 215.9 / 279.4) < 0.01, qPrintable(QString::number(before)));
    QVERIFY2(std::abs(after - 297 / 210.0) < 0.01, qPrintable(QString::number(after)));
    QSizeF page;
    const QList<PdfWord> words = pdfWords(pdf, &page);
    // A4 across in points: about 841,9 by 595,3.
    QVERIFY(std::abs(page.width() - 297 * 72 / 25.4) < 1 && std::abs(page.height() - 210 * 72 / 25.4) < 1);
    // The box of the first word with that text; a null box when none has it.
    const auto word = [&](const QString &text) {
        const auto w = std::find_if(words.begin(), words.end(), [&](const PdfWord &x) { return x.text == text; });
        return w == words.end() ? QRectF() : w->box;
    };
    const double mm = 72 / 25.4;
    // The footer lies between 12,7 mm and 6,35 mm above the paper's foot.
    QVERIFY(word(QStringLiteral("Página")).bottom() > page.height() - 12.7 * mm); // the footer at the foot of A4
    QVERIFY(word(QStringLiteral("Página")).bottom() <= page.height() - 6.35 * mm + 1);
    // Printed through the dialog, not through printToPdf, so the fixed date is not set.
    QVERIFY(word(QStringLiteral("07/03/2026")).isNull()); // (printed today, not on the test's date)
    // The title spans from "Listagem" to "Dados"; its middle lies within 3 pt of the middle
    // between the 5,6 mm left margin and the 4,8 mm right margin.
    const QRectF title = word(QStringLiteral("Listagem")) | word(QStringLiteral("Dados"));
    QVERIFY(std::abs(title.center().x() - (5.6 * mm + (page.width() - 4.8 * mm)) / 2) < 3); // centred across
    // Kept for the next printout.
    QPrinter printer;
    // A new printer is set up with the paper chosen in the dialog.
    FilterPrintout::setUpPrinter(printer);
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestFilter::headerClickSortsAndThePrintoutFollows()
{
    addFixture(false);
    // Three coins with neither year nor history, names whose order depends on case and accents.
    for (const char *name : {"écu", "Ásper", "dobra"})
        db().execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (0, ?)"),
                     {QString::fromUtf8(name)});
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    // Letter case and accents aside, as the collector reads; a second click reverses.
    const QStringList ascending{QStringLiteral("Ásper"),  QStringLiteral("Cinco réis"), QStringLiteral("Dez réis"),
                                QStringLiteral("dobra"),  QStringLiteral("écu"),        QStringLiteral("Euro"),
                                QStringLiteral("O'Brien")};
    // A first click sorts upwards.
    clickHeader(1);
    QCOMPARE(column(filter_.get(), 1), ascending);
    clickHeader(1);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(column(filter_.get(), 1), descending);
    // By value: no value first, then upwards.
    clickHeader(7);
    QCOMPARE(column(filter_.get(), 7), (QStringList{QString(), QString(), QString(), QString(), formatMoney(2.5),
                                                    formatMoney(10), formatMoney(10)}));
    // The footer does not change with the order.
    QCOMPARE(filter_->countText(), QStringLiteral("7 registos"));
    // Still 10 + 2,5 + 10 = 22,5, whatever the order.
    QCOMPARE(filter_->footerText(), formatMoney(22.5));

    // The printout lists the items in the order shown.
    clickHeader(1);
    clickHeader(1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ordem.pdf"));
    // The page count is not checked; only the order of the names.
    printToPdf(pdf);
    QCOMPARE(column(filter_.get(), 1), descending); // "Imprimir" lists again, in the same order
    const QString text = pdfText(pdf);
    // Each name must be found after the one before it in the printed text.
    qsizetype at = -1;
    for (const QString &d : descending) {
        const qsizetype next = text.indexOf(d, at + 1);
        QVERIFY2(next > at, qPrintable(d));
        at = next;
    }
}

void TestFilter::countAndTotalCoverEveryRow()
{
    // More items than the first screenful: the count and the total cover them all before the grid
    // has read them.
    const int n = 150;
    const double total = addCoins(n);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    // The grid has read only some of the 150 rows.
    QVERIFY(filter_->Qdados().rowCount() < n);
    QCOMPARE(filter_->countText(), QStringLiteral("150 registos"));
    // Yet the count and the total, 14156,25, cover them all.
    QCOMPARE(filter_->footerText(), formatMoney(total));
    // "Imprimir" reads every key with the total in one pass; the grid then reads its rows by key.
    printPreviewHook() = [](FilterPrintout &, QWidget *) {};
    click(filter_.get(), "cxButton2");
    QVERIFY(filter_->Qdados().keyedRows());
    QCOMPARE(filter_->countText(), QStringLiteral("150 registos"));
    QCOMPARE(filter_->footerText(), formatMoney(total));
    // column() fetches every row; the last is "Moeda n150".
    const QStringList all = column(filter_.get(), 1);
    QCOMPARE(all.size(), n);
    QCOMPARE(all.last(), QStringLiteral("Moeda n150"));
    // One item found: said in the singular.
    fill(filter_.get(), {{QStringLiteral("cxvalor_coleccao"), QStringLiteral("2,5")}});
    click(filter_.get(), "cxButton1");
    QCOMPARE(filter_->countText(), QStringLiteral("1 registo"));
}

void TestFilter::wheelLeavesClosedListsAlone()
{
    addFixture(false);
    openFilter();
    Criteria chosen{{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}};
    chosen << everyCriterion();
    fill(filter_.get(), chosen);
    CriteriaGrid &grid = filter_->criteria();
    // What reaches the grid around the rows.
    struct Counter : QObject {
        int wheels = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            wheels += e->type() == QEvent::Wheel;
            return false;
        }
    } counter;
    grid.installEventFilter(&counter);
    int lists = 0;
    // The lists among the chosen rows; text rows have no list and are passed over.
    for (const auto &[row, text] : chosen) {
        CriteriaListBox *box = grid.list(row);
        if (!box)
            continue;
        ++lists;
        // One notch up, one down, three down.
        for (const int delta : {-120, 120, -360}) {
            const QPointF at = QRectF(box->rect()).center();
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As the mouse sends it (as QTest sends its clicks): passed on to the parents when ignored.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            // Delivered straight to the list, without moving the mouse.
            qApp->notify(box, &wheel);
            // The entry picked by typing stays picked.
            QCOMPARE(box->currentText(), text);
        }
        // Only the last row filled may hold the focus, left there by fill; the wheel gives focus
        // to no list.
        QVERIFY(!box->hasFocus() || row == chosen.last().first);
    }
    // The kind and the 12 lists of everyCriterion; its year bounds and collection value are text
    // rows.
    QCOMPARE(lists, 13);
    // Every wheel event went on to the grid: 13 lists, 3 each.
    QCOMPARE(counter.wheels, lists * 3);
}

void TestFilter::enterRunsTheFilterAndOpensTheRow()
{
    addFixture(false);
    openFilter();
    // Enter in a closed list runs the filter,
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    // Return in the closed kind list runs the filter.
    QTest::keyClick(find<QWidget>(filter_.get(), QStringLiteral("cxfiltro")), Qt::Key_Return);
    QCOMPARE(listed().size(), 4);
    // and in a text row.
    fill(filter_.get(),
         {{QStringLiteral("cxpais"), QStringLiteral("Espanha")}, {QStringLiteral("cxdo_ano"), QStringLiteral("1990")}});
    // The keypad's Enter in a text row runs it too.
    QTest::keyClick(find<QWidget>(filter_.get(), QStringLiteral("cxdo_ano")), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(listed(), QStringList{QStringLiteral("Dez réis=2.5")});
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    // Enter on a listed row opens it.
    QTableView *view = results(filter_.get());
    view->setFocus();
    // The first row, description column, made current.
    view->setCurrentIndex(view->model()->index(0, 1));
    QStringList seen;
    lookAtRecordForm(seen);
    // Return on that row opens its record form.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(seen, QStringList{QStringLiteral("Fmoeda:Dez réis")});
}

void TestFilter::doubleClickBelowTheRowsOpensTheCurrentOne()
{
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
                         {QStringLiteral("cxpais"), QStringLiteral("Espanha")}});
    click(filter_.get(), "cxButton1");
    QTableView *view = results(filter_.get());
    const QRect row = view->visualRect(view->model()->index(0, 1));
    // A click on the first row makes it current.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    // 4 px above the viewport's foot, where no row is.
    const QPoint below(row.center().x(), view->viewport()->height() - 4);
    QVERIFY(!view->indexAt(below).isValid());
    QStringList seen;
    lookAtRecordForm(seen);
    // A double click there opens the current row.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(seen, QStringList{QStringLiteral("Fmoeda:Dez réis")});
}

void TestFilter::amountThatReadsTwoWaysIsRefused()
{
    addFixture(false);
    openFilter();
    // "1.234" where the decimal separator is a comma, "1,234" where it is a point.
    const bool comma = QLocale().decimalPoint() == QLatin1String(",");
    // Reads as 1234 with a thousands separator, or as one and a fraction with a decimal one.
    const QString typed = comma ? QStringLiteral("1.234") : QStringLiteral("1,234");
    fill(filter_.get(),
         {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}, {QStringLiteral("cxvalor_coleccao"), typed}});
    click(filter_.get(), "cxButton1");
    // Told as the record forms tell it, both readings named.
    QCOMPARE(boxes().texts(),
             QStringList{typedValueProblem(db::ColumnType::Double, typed, QStringLiteral("Valor de Colecção"))});
    QCOMPARE(boxes().requests.constFirst().kind, MessageRequest::Kind::Warning);
    QVERIFY(boxes().texts().constFirst().contains(QStringLiteral("1234")));
    QVERIFY(boxes().texts().constFirst().contains(comma ? QStringLiteral("1,234") : QStringLiteral("1.234")));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cxvalor_coleccao"));
    QCOMPARE(filter_->Qdados().rowCount(), 0);
}

// Each coin's value is the sum of its history rows.
void TestFilter::collectionValueComparedAtTheCent()
{
    // 0,10 + 0,20 is not 0,3 in floating point; at the cent it is.
    const auto coin = [this](const char *name, std::initializer_list<double> values) {
        const int id =
            db().execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (0, ?) returning id"),
                         {QString::fromUtf8(name)})
                .returning[0]
                .toInt();
        for (const double v : values)
            db().execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial, qtd) "
                                        "values (0, ?, ?, 1)"),
                         {id, v});
    };
    // 0.1 + 0.2 as doubles is not 0.3, and three times 0.1 is not either; both are 0,30 at the
    // cent.
    coin("Fracções", {0.1, 0.2});
    coin("Inteira", {0.3});
    // 0,31 stays one cent above and is not found.
    coin("Mais um cêntimo", {0.31});
    coin("Três décimos", {0.1, 0.1, 0.1});
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
                         {QStringLiteral("cxvalor_coleccao"), QStringLiteral("0,30")}});
    click(filter_.get(), "cxButton1");
    QVERIFY2(boxes().requests.isEmpty(), qPrintable(boxes().texts().join(QLatin1Char('\n'))));
    // Listed as "0.3", since QString::number writes six significant digits.
    QCOMPARE(listed(), (QStringList{QStringLiteral("Fracções=0.3"), QStringLiteral("Inteira=0.3"),
                                    QStringLiteral("Três décimos=0.3")}));
}

void TestFilter::exportWritesEveryRowInTheOrderShown()
{
    const int n = 150;
    addCoins(n);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    clickHeader(1);
    // Names descending, so "Moeda n150" first.
    clickHeader(1); // newest name first
    const int onScreen = filter_->Qdados().rowCount();
    QVERIFY(onScreen < n);
    QTemporaryDir dir;
    boxes().fileName = dir.filePath(QStringLiteral("filtro.csv"));
    // The file name comes from the fake file box, as if chosen in a save dialog.
    results(filter_.get())->findChild<QAction *>(QStringLiteral("acExportarCsv"))->trigger();
    // Exporting leaves the rows in the grid as they were: the rows are written as they are read.
    QCOMPARE(filter_->Qdados().rowCount(), onScreen); // written as read, not gathered into the grid
    QFile file(boxes().fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first three bytes are skipped before decoding; lines end in CR LF.
    const QStringList lines =
        QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A caption line and one line per coin.
    QCOMPARE(lines.size(), n + 1);
    // The field separator is ";" where the decimal separator is a comma, "," otherwise.
    const QChar separator = QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
    QCOMPARE(lines[1].section(separator, 0, 0), QStringLiteral("Moeda n150"));
    QCOMPARE(lines[n].section(separator, 0, 0), QStringLiteral("Moeda n001"));
    // The last line is "Moeda n001", worth 1,25, written with the locale's decimal separator.
    QVERIFY2(lines[n].endsWith(QLocale().decimalPoint() == QLatin1String(",") ? QStringLiteral("1,25")
                                                                              : QStringLiteral("1.25")),
             qPrintable(lines[n]));
}

void TestFilter::screenshots()
{
    // A tool rather than a test: scripts/screenshots runs it with TALERIUM_SCREENSHOTS set.
    if (!test::screenshotsWanted())
        QSKIP("pictures of the screens: run scripts/screenshots");
    // Lists the coins, then pictures the filter and its preview with every criterion filled.
    addFixture(false);
    openFilter();
    fill(filter_.get(), {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}});
    click(filter_.get(), "cxButton1");
    screenshot(filter_.get(), QStringLiteral("filtro"));
    // The print preview of the same list, every criterion in its header.
    fill(filter_.get(), everyCriterion());
    // Pictures the preview from inside its modal loop and closes it even if the check fails.
    QTimer::singleShot(0, this, [this] {
        auto *preview = qobject_cast<PrintPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        const auto closing = qScopeGuard([preview] { preview->reject(); });
        screenshot(preview, QStringLiteral("filtro_previsualizacao"));
    });
    click(filter_.get(), "cxButton2");
}

QTEST_MAIN(TestFilter)
#include "tst_filter.moc"
