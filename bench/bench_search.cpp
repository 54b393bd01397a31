// The quick search, the data filter and the filter printout against the raw client-library fetch
// of the same statements, on a catalogue of coins with three history rows each. Every phase runs
// in a fresh child process, so each peak memory is its own.
//
//   bench_search [--sizes 1000000] [--dir FOLDER] [--reuse] [--parts form,sort,preview,csv,print,containing]

#include "benchsupport.h"
#include "coincatalogue.h"

#include "data/catalogue/catalogue.h"
#include "ui/formkit/datasetgrid.h"
#include "data/db/fbhandles.h"
#include "records/itemkind.h"
#include "search/Ufiltro_dados.h"
#include "search/Upesquisa.h"
#include "search/criteriagrid.h"
#include "search/printout.h"
#include "search/printpreview.h"
#include "search/resultsgrid.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QStandardPaths>
#include <QTextStream>

#include <firebird/Interface.h>
#include <ibase.h>

#include <iostream>

using namespace tal;
using namespace tal::bench;

namespace {

/// The cases measured, each a form with its criteria.
struct Case {
    // Label printed to the error stream while the case runs and, as a QString, at the head of each
    // table line and verdict about the case.
    const char *name;
    bool filter;                                  ///< the data filter (else the quick search)
    // setCriteria applies the pairs in order. When a filter case has more than one pair, formPhase
    // reads the second pair's text as the country name, so the cxfiltro pair must come first.
    std::vector<std::pair<QString, QString>> set; ///< row -> text typed or entry picked
};

// Built once on the first call and returned by reference. A case's position is its identity across
// processes: measure passes the index to the children as text, and main turns it back with
// cases().at. Index 3, the kind-only filter, is reused by the sort, print, preview and CSV parts.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"search, no criterion", false, {}},
        {"search, \"Moeda\" containing \"comemorativa\" (every coin)",
         false,
         {{QStringLiteral("cxmoeda"), QStringLiteral("comemorativa")}}},
        {"search, \"Moeda\" containing \"Moeda 999999 \" (one coin)",
         false,
         {{QStringLiteral("cxmoeda"), QStringLiteral("Moeda 999999 ")}}},
        {"filter, kind only", true, {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")}}},
        {"filter, kind + \"País\"",
         true,
         {{QStringLiteral("cxfiltro"), QStringLiteral("Moedas")},
          {QStringLiteral("cxpais"), QStringLiteral("Entrada 5")}}},
    };
    return all;
}

void setCriteria(CriteriaGrid &grid, const Case &c)
{
    // Each criterion row is either a list, whose entry is chosen by its visible text, or a plain
    // line edit that gets the text typed in.
    for (const auto &[row, text] : c.set) {
        if (CriteriaListBox *box = grid.list(row))
            box->setCurrentIndex(box->findText(text));
        else
            qobject_cast<QLineEdit *>(grid.editor(row))->setText(text);
        // findText yields -1 when the text is absent. grid.filled then decides whether the row
        // counts as set, and an unset row stops the run instead of timing a broader statement.
        if (!grid.filled(row))
            throw std::runtime_error("a criterion could not be set");
    }
}

/// The statement a case runs, with its parameters, orderings and key pass.
ResultsQuery statementOf(db::Connection &connection, const Case &c)
{
    // The filter form builds its statement without being shown. The quick search form is given the
    // coin kind and has FormShow called before its criteria are set.
    if (c.filter) {
        TFfiltro form(connection);
        setCriteria(form.criteria(), c);
        return form.buildStatement();
    }
    TFpesquisa form(connection, coinKind());
    form.FormShow();
    setCriteria(form.criteria(), c);
    return form.buildStatement();
}

/// The sortable columns of a case's grid, by their results' names, left to right.
QStringList sortFields(const Case &c)
{
    // These are field names as the result model reports them. formPhase looks each one up in
    // resultColumns and throws when the grid's sort field does not come out equal to it. The
    // filter has eight sortable fields and the search four, so the sort part runs twelve sorts in
    // all.
    static const QStringList filter{QStringLiteral("ID"),       QStringLiteral("DESCRICAO"),     QStringLiteral("ANO"),
                                    QStringLiteral("FORMATO"),  QStringLiteral("EPOCA"),         QStringLiteral("PAIS"),
                                    QStringLiteral("COLECCAO"), QStringLiteral("VALOR_COLECCAO")};
    static const QStringList search{QStringLiteral("ID"), QStringLiteral("DESCRICAO"), QStringLiteral("COLECCAO"),
                                    QStringLiteral("CODIGO_PESSOAL")};
    return c.filter ? filter : search;
}

/// The same statement with its values written in, for the raw fetch that binds nothing (the
/// values are the benchmark's own constants).
QString withValues(QString sql, const QVariantList &params)
{
    // Each parameter in turn replaces the first '?' still in the text, so values must come in the
    // order of their markers. A string is quoted with its inner quotes doubled, e.g. d'Or becomes
    // 'd''Or'; any other type is written by QVariant::toString, so the integer 1000 becomes 1000.
    for (const QVariant &v : params) {
        const qsizetype at = sql.indexOf(QLatin1Char('?'));
        QString literal;
        if (v.typeId() == QMetaType::QString)
            literal =
                QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else
            literal = v.toString();
        sql.replace(at, 1, literal);
    }
    return sql;
}

// --- phases (child processes) ---------------------------------------------------------------

/// The raw client library on the case's statement: time to the first row and to the last.
/// What a case-insensitive "containing" costs, three ways, on the quick search's statement.
const char *const kContaining[][2] = {
    {"plain containing (a to z only)", "descricao_moeda containing"},
    {"through win1252 with win_ptbr (the program's)",
     "cast(descricao_moeda as varchar(120) character set win1252) collate win_ptbr containing"},
    {"through utf8 with unicode_ci_ai",
     "cast(cast(descricao_moeda as varchar(120) character set win1252) as varchar(120) character set utf8) "
     "collate unicode_ci_ai containing"},
};

// Variant 0, 1 or 2 picks the left-hand expression from kContaining. The rest of the statement is
// fixed and searches for the upper-case text, so every variant runs over the same joins and
// differs only in how descricao_moeda is compared.
QString containingSql(int variant)
{
    return QStringLiteral("Select a.id,a.descricao_moeda  as descricao,b.descricao as coleccao,c.descricao as epoca,"
                          "d.descricao as codigo_pessoal from moeda a\n"
                          "left outer join coleccao b on (b.id=a.cod_coleccao)\n"
                          "left outer join epoca c on (c.id=a.cod_epoca)\n"
                          "left outer join codigo_pessoal d on (d.id=a.cod_pessoal)\n"
                          "where 1=1\nand ") +
           QLatin1String(kContaining[variant][1]) + QStringLiteral(" 'MOEDA 999999 '\norder by id");
}

// Drives the Firebird client interfaces directly instead of the program's connection layer, so the
// figures are what the client library alone costs for the statement. One status object serves
// every call in the phase.
void rawPhase(const QString &path, const QString &statement, int repeats, Report &report)
{
    using namespace Firebird;
    const QByteArray text = statement.toUtf8();

    fb::Status st;
    // Credentials are read from the environment, because no db::Connection is opened in this
    // phase.
    const db::Credentials credentials = db::Credentials::fromEnvironment();
    // The attachment's parameter block carries only the user name and password, each converted to
    // UTF-8.
    fb::Owned<IXpbBuilder> dpb(fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&st, isc_dpb_user_name, credentials.user.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_password, credentials.password.toUtf8().constData());
    const QByteArray file = path.toLocal8Bit();
    fb::Ref<IAttachment> att(fb::master()->getDispatcher()->attachDatabase(
        &st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
    // The transaction block (read-only, read committed, record versions) is built once and reused
    // for every repeat.
    fb::Owned<IXpbBuilder> tpb(fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&st, isc_tpb_read);
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    Samples first, last;
    qint64 rows = 0;
    unsigned length = 0;
    // Every repeat starts its own transaction and prepares the statement again, so both costs
    // appear in each sample.
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        fb::Ref<ITransaction> tra(att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
        // Dialect 3 and no prepare flags; the text's length is passed explicitly.
        fb::Ref<IStatement> stmt(att->prepare(&st, tra.get(), unsigned(text.size()), text.constData(), 3, 0));
        fb::Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
        // One output buffer of the message's length is reused by every fetch; values are fetched
        // into it but never read.
        length = meta->getMessageLength(&st);
        std::vector<unsigned char> buffer(length);
        fb::Ref<IResultSet> cursor(stmt->openCursor(&st, tra.get(), nullptr, nullptr, meta.get(), 0));
        qint64 n = 0;
        // The first fetch closes the first-row sample. That sample therefore covers starting the
        // transaction, preparing, opening the cursor and fetching one row. An empty result still
        // records a sample.
        bool more = cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK;
        first.add(msSince(t0));
        // n counts each successful fetch, the first one included, so a 3-row result gives 3.
        while (more) {
            ++n;
            more = cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK;
        }
        // The last-row sample runs from the same start as the first-row one, so it includes the
        // first-row time.
        last.add(msSince(t0));
        // Only the last repeat's count is kept; every repeat runs the same statement over the same
        // data.
        rows = n;
        cursor->close(&st);
        (void)cursor.release();
        tra->commit(&st);
        (void)tra.release();
    }
    att->detach(&st);
    (void)att.release();
    // The samples are stored whole; measure reads them back as raw.first.median and
    // raw.last.median.
    report.put(QStringLiteral("raw.first"), first);
    report.put(QStringLiteral("raw.last"), last);
    report.put(QStringLiteral("raw.rows"), rows);
    // Estimates the result in fetch format as message length times rows, e.g. 300 bytes by
    // 1,000,000 rows is 300,000,000 bytes. measure divides it by 1024 and uses it as the yardstick
    // for the form's memory.
    report.put(QStringLiteral("raw.bytes"), qint64(length) * rows);
}

/// The form itself: "Ver Dados" to the first rows drawn, and (filter) to the total shown; with
/// `sortField`, from a click on that column's header to the first rows drawn in its order.
void formPhase(const QString &path, const Case &c, Report &report, const QString &sortField = {})
{
    db::Connection connection;
    connection.setDatabase(path);
    // Connected before the form is built, because both form types are constructed with this
    // connection.
    connection.connect();
    // The form is owned through its QDialog base whichever kind it is; grid points into it and
    // stays valid while form holds it.
    std::unique_ptr<QDialog> form;
    CriteriaGrid *grid = nullptr;
    if (c.filter) {
        auto *f = new TFfiltro(connection);
        grid = &f->criteria();
        form.reset(f);
    } else {
        auto *s = new TFpesquisa(connection, coinKind());
        grid = &s->criteria();
        form.reset(s);
    }
    // The form is shown and its events processed before the criteria are set and the clock starts,
    // so laying out the form is not timed.
    form->show();
    QApplication::processEvents();
    setCriteria(*grid, c);
    // Found by object name; everything below needs the grid to carry exactly this name.
    auto *view = form->findChild<QTableView *>(QStringLiteral("cxGrid1DBTableView1"));
    // Resident memory is read after the form is up, so later growth counts only the listing.
    const qint64 rssBefore = currentRssKb();

    // The first rows on screen: the grid paints them as soon as they have come.
    double firstMs = -1;
    Clock::time_point t0;
    double dataMs = -1;
    // Runs on every model reset and passes over empty ones. The first non-empty reset records
    // dataMs, then repaints the viewport at once so that firstMs includes drawing those rows. Each
    // figure is set only while still negative, and the sort code below clears both again.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, [&] {
        if (view->model()->rowCount() == 0)
            return;
        if (dataMs < 0)
            dataMs = msSince(t0);
        view->viewport()->repaint();
        if (firstMs < 0)
            firstMs = msSince(t0);
    });
    QString total;
    // The handler reads t0 by reference, so restarting t0 for a sort retimes the same handler.
    t0 = Clock::now();
    // There are three ways in. A filter sort opens the listing straight from the built statement,
    // without the total. A plain filter run clicks cxButton1Click, which also fills the footer
    // total. The quick search, sorted or not, clicks cxButton2Click.
    if (auto *f = qobject_cast<TFfiltro *>(form.get()); f && !sortField.isEmpty()) {
        f->Qdados().open(connection, f->buildStatement()); // the list to sort; its total does not matter here
    } else if (f) {
        if (!f->cxButton1Click())
            throw std::runtime_error("the filter did not list");
        total = f->footerText();
    } else {
        static_cast<TFpesquisa *>(form.get())->cxButton2Click();
    }
    // Time until the click handler returns, whatever the grid has drawn by then.
    double allMs = msSince(t0);
    // For a sort, the column is found by field name; the last match wins, and the index stays -1
    // when nothing matches. The first-row figures are then cleared and the clock restarted, so
    // only the sorted listing is measured.
    if (!sortField.isEmpty()) {
        auto *model = static_cast<ResultsModel *>(view->model());
        int column = -1;
        for (size_t i = 0; i < model->resultColumns().size(); ++i)
            if (model->resultColumns()[i].field == sortField)
                column = int(i);
        firstMs = dataMs = -1;
        t0 = Clock::now();
        // Emitting the header's signal reaches whatever the grid connected to a click on that
        // section.
        emit view->horizontalHeader()->sectionClicked(column); // as a click on its header
        allMs = msSince(t0);
        // Checked after the click, so a column that was not found or did not sort ends the run.
        if (model->sortField() != sortField)
            throw std::runtime_error("the grid did not sort");
    }
    // When no reset brought rows, e.g. a search that finds nothing, both the first-row and data
    // times take the whole click time.
    if (firstMs < 0)
        firstMs = dataMs = allMs; // nothing found: the empty grid is what shows
    // Drawing the grid as it stands again: what the screen itself costs.
    const double paintMs = timeMs([&] { view->viewport()->repaint(); });
    // measure subtracts the median of this drawing time from the first-row time before comparing
    // it with the raw fetch.
    report.put(QStringLiteral("form.paint_ms"), paintMs);
    report.put(QStringLiteral("form.first_ms"), firstMs);
    report.put(QStringLiteral("form.data_ms"), dataMs);
    report.put(QStringLiteral("form.done_ms"), allMs);
    // The rows the model holds once the listing is done; measure expects at most
    // ResultsModel::kBatch here.
    report.put(QStringLiteral("form.rows_fetched"), qint64(view->model()->rowCount()));
    report.put(QStringLiteral("form.total"), total);
    // Both form types provide countText, each reached through its own type.
    if (auto *f = qobject_cast<TFfiltro *>(form.get()))
        report.put(QStringLiteral("form.count"), f->countText());
    else
        report.put(QStringLiteral("form.count"), static_cast<TFpesquisa *>(form.get())->countText());
    report.put(QStringLiteral("form.rss_before_kb"), rssBefore);
    report.put(QStringLiteral("form.peak_kb"), peakRssKb());
    // The expected total comes from a separate query so the footer can be checked. With a country
    // criterion (more than one pair in the case), it sums the history values of coins whose
    // country has the case's second text, e.g. Entrada 5; otherwise it sums every history row.
    // formatMoney turns it into text, and measure compares that text with form.total.
    if (c.filter) {
        // What the total must be: the plain sum over the retained history rows.
        const bool country = c.set.size() > 1;
        const QVariant expected = connection.scalar(
            country ? QStringLiteral("select sum(f.valor_comercial) from historico_moeda f join moeda a on "
                                     "a.id=f.cod_moeda join pais p on p.id=a.cod_pais where p.descricao=?")
                    : QStringLiteral("select sum(valor_comercial) from historico_moeda"),
            country ? QVariantList{c.set[1].second} : QVariantList{});
        report.put(QStringLiteral("form.total_expected"), formatMoney(expected.toDouble()));
    }
}

/// The printout of the first `items` coins of the filter's kind-only listing, to PDF.
void printPhase(const QString &path, int items, const QString &pdf, Report &report)
{
    db::Connection connection;
    connection.setDatabase(path);
    // Starts from the kind-only filter's statement (case 3), built by a form that is never shown.
    ResultsQuery query = statementOf(connection, cases()[3]);
    // The same condition goes on the listing and on the key statement, with items as one more
    // parameter, so both stop at ids up to items.
    query.sql += QStringLiteral("\nand a.id<=?");
    query.keysSql += QStringLiteral("\nand a.id<=?");
    query.params << items;
    // Each column gives its result field, header text and width; only VALOR_COLECCAO sets a fourth
    // member.
    std::vector<PrintColumn> columns = {
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição "), 155},
        {QStringLiteral("ANO"), QStringLiteral("Ano"), 48},
        {QStringLiteral("FORMATO"), QStringLiteral("Formato"), 103},
        {QStringLiteral("EPOCA"), QStringLiteral("Época"), 104},
        {QStringLiteral("PAIS"), QStringLiteral("País"), 107},
        {QStringLiteral("COLECCAO"), QStringLiteral("Colecção"), 103},
        {QStringLiteral("VALOR_COLECCAO"), QStringLiteral("Valor Colecção"), 90, true},
    };
    const qint64 rssBefore = currentRssKb();
    int pages = 0;
    // The time covers reading the keys, building the printout and printing every page to the PDF
    // file.
    const double ms = timeMs([&] {
        ListingKeys keys = readKeys(connection, query);
        FilterPrintout printout(std::make_shared<KeyedRows>(connection, query, std::move(keys.keys)),
                                std::move(columns), QStringLiteral("Talerium\r\r\r\rFiltro Dados | "), keys.total);
        // FilterPrintout sets the printer up first, then the output is redirected to a PDF file;
        // print returns the page count.
        QPrinter printer(QPrinter::HighResolution);
        FilterPrintout::setUpPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        pages = printout.print(printer);
    });
    report.put(QStringLiteral("print.ms"), ms);
    report.put(QStringLiteral("print.pages"), qint64(pages));
    report.put(QStringLiteral("print.rss_before_kb"), rssBefore);
    report.put(QStringLiteral("print.peak_kb"), peakRssKb());
    // Integer division, so a 1,500-byte file reports 1 KiB.
    report.put(QStringLiteral("print.pdf_kb"), QFileInfo(pdf).size() / 1024);
}

/// The data filter on screen with its kind chosen, nothing listed yet.
std::unique_ptr<TFfiltro> filterOfKindOnly(db::Connection &connection, const QString &path)
{
    // The caller's connection is used. Both callers declare it before the returned form, so the
    // form is destroyed first and never outlives the connection it was built with.
    connection.setDatabase(path);
    connection.connect();
    auto form = std::make_unique<TFfiltro>(connection);
    // The form is shown and its events processed before the criteria are set, as in formPhase.
    form->show();
    QApplication::processEvents();
    setCriteria(form->criteria(), cases()[3]);
    return form;
}

/// "Imprimir" on the filter's kind-only listing, the real preview: the keys read, the preview open
/// with its first page drawn, then its last page; memory before and after.
void previewPhase(const QString &path, Report &report)
{
    db::Connection connection;
    std::unique_ptr<TFfiltro> filter = filterOfKindOnly(connection, path);
    TFfiltro &form = *filter;
    const qint64 rssBefore = currentRssKb();
    double keysMs = -1, openMs = -1, lastMs = -1, middleMs = -1;
    qint64 rssOpen = 0, rssLast = 0;
    int pages = 0;
    const auto t0 = Clock::now();
    // The hook is installed before "Imprimir" is clicked and receives the printout once its keys
    // are read, so keysMs spans the click up to that point. It then opens the preview and moves to
    // the last page and the middle one, timing each step apart. Memory is measured against the
    // moment the keys were in.
    printPreviewHook() = [&](FilterPrintout &printout, QWidget *parent) {
        keysMs = msSince(t0);
        const qint64 rssKeys = currentRssKb();
        auto t = Clock::now();
        // The preview lives only inside the hook, so its memory is read while it is still open.
        PrintPreview preview(printout, parent);
        preview.show(); // the first page is drawn as it is shown
        QApplication::processEvents();
        openMs = msSince(t);
        rssOpen = currentRssKb() - rssKeys;
        pages = preview.pageCount();
        t = Clock::now();
        preview.lastPage();
        lastMs = msSince(t);
        t = Clock::now();
        // Integer half of the page count, e.g. page 2,500 of 5,001.
        preview.showPage(pages / 2);
        middleMs = msSince(t);
        rssLast = currentRssKb() - rssKeys;
        report.put(QStringLiteral("preview.keys_rss_kb"), rssKeys - rssBefore);
    };
    form.cxButton2Click();
    // Cleared after the click, because the hook holds references to this function's locals.
    printPreviewHook() = nullptr;
    // Zero pages means the hook never ran or the preview was empty; either stops the phase.
    if (pages == 0)
        throw std::runtime_error("no preview");
    report.put(QStringLiteral("preview.keys_ms"), keysMs);
    report.put(QStringLiteral("preview.open_ms"), openMs);
    report.put(QStringLiteral("preview.last_ms"), lastMs);
    report.put(QStringLiteral("preview.middle_ms"), middleMs);
    report.put(QStringLiteral("preview.pages"), qint64(pages));
    report.put(QStringLiteral("preview.open_rss_kb"), rssOpen);
    report.put(QStringLiteral("preview.last_rss_kb"), rssLast);
    report.put(QStringLiteral("preview.peak_growth_kb"), peakRssKb() - rssBefore);
    report.put(QStringLiteral("preview.count"), form.countText());
}

/// "Exportar para CSV…" of the filter's kind-only listing, right after "Ver Dados".
void csvPhase(const QString &path, const QString &file, Report &report)
{
    db::Connection connection;
    std::unique_ptr<TFfiltro> filter = filterOfKindOnly(connection, path);
    TFfiltro &form = *filter;
    // The listing is opened first and memory is read afterwards, so the measured growth belongs to
    // the export alone.
    if (!form.cxButton1Click())
        throw std::runtime_error("the filter did not list");
    auto *view = form.findChild<QTableView *>(QStringLiteral("cxGrid1DBTableView1"));
    const qint64 rssBefore = currentRssKb();
    const qint64 peakBefore = peakRssKb();
    // Written to the path the parent gave; the parent removes the file once its size has been
    // reported.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    bool written = false;
    // writeCsv gets the view as well as its model and returns whether the file was written.
    const double ms = timeMs([&] { written = writeCsv(out, *view->model(), view); });
    out.close();
    if (!written)
        throw std::runtime_error("the CSV file was not written");
    report.put(QStringLiteral("csv.ms"), ms);
    report.put(QStringLiteral("csv.rss_before_kb"), rssBefore);
    report.put(QStringLiteral("csv.peak_before_kb"), peakBefore);
    report.put(QStringLiteral("csv.peak_kb"), peakRssKb());
    report.put(QStringLiteral("csv.file_kb"), QFileInfo(file).size() / 1024);
    report.put(QStringLiteral("csv.grid_rows"), qint64(view->model()->rowCount()));
}

// --- the run --------------------------------------------------------------------------------

/// The parts of a run ("--parts form,sort,..."; all when absent).
bool runs(const QStringList &arguments, const char *part)
{
    // optionValue is called without a default. When --parts is absent or empty every part runs;
    // otherwise only parts named exactly, so --parts sort,csv runs just those two.
    const QString parts = optionValue(arguments, QStringLiteral("--parts"));
    return parts.isEmpty() || parts.split(QLatin1Char(',')).contains(QLatin1String(part));
}

std::vector<Verdict> measure(const QStringList &arguments, const QString &folder, int n)
{
    // The catalogue file lives in the folder runSizes gives and is named by size, e.g.
    // search_1000000.fdb.
    const QString path = QDir(folder).filePath(QStringLiteral("search_%1.fdb").arg(n));
    // "--reuse": a catalogue a run has left in the folder is used again, and left there.
    const bool reuse = arguments.contains(QStringLiteral("--reuse"));
    double fillMs = -1;
    // Created unless --reuse is given and the file already exists. Any old file is removed first.
    // fillMs stays -1 for a reused catalogue, which prints as (reused).
    if (!reuse || !QFile::exists(path)) {
        QFile::remove(path);
        std::cerr << "N = " << n << ": creating the catalogue" << std::endl;
        catalogue::createWithSchema(path);
        fillMs = timeMs([&] { fillCoins(path, n, QDir(folder).filePath(QStringLiteral("imagens"))); });
    }
    const QString loadBefore = loadAverage();

    std::vector<Line> lines;
    std::vector<Verdict> verdicts;
    lines.push_back({QStringLiteral("fill (execute block, %1 history rows)").arg(qint64(n) * kHistoryPerCoin),
                     fillMs < 0 ? QStringLiteral("(reused)") : formatMs(fillMs), QString(), QString(), QString()});
    // Fewer repeats at a million coins or more: 3 there, 5 below.
    const int repeats = n >= 1000000 ? 3 : 5;
    // Each case's raw last-row median, kept for the preview and CSV lines, which compare against
    // case 3. It stays -1 when the form part does not run.
    std::vector<double> rawLastOf(cases().size(), -1);
    for (size_t i = 0; i < cases().size() && runs(arguments, "form"); ++i) {
        const Case &c = cases()[i];
        std::cerr << "N = " << n << ": " << c.name << std::endl;
        const QString index = QString::number(i);
        // Child arguments follow the phase name in the order path, case index, repeats, which
        // main's raw phase reads as a.value(0), a.value(1) and a.value(2).
        const Figures raw =
            runChild({QStringLiteral("--phase"), QStringLiteral("raw"), path, index, QString::number(repeats)});
        Samples first, done, paint, data;
        std::optional<Figures> last;
        // Each form run is its own child process, so each starts fresh in time and memory. Only
        // the last run's figures are kept for counts, totals and memory.
        for (int r = 0; r < repeats; ++r) {
            last = runChild({QStringLiteral("--phase"), QStringLiteral("form"), path, index});
            first.add(last->num(QStringLiteral("form.first_ms")));
            done.add(last->num(QStringLiteral("form.done_ms")));
            paint.add(last->num(QStringLiteral("form.paint_ms")));
            data.add(last->num(QStringLiteral("form.data_ms")));
        }
        const Figures &f = *last;
        const double rawFirst = raw.num(QStringLiteral("raw.first.median"));
        const double rawLast = raw.num(QStringLiteral("raw.last.median"));
        rawLastOf[i] = rawLast;
        const double rawKb = raw.num(QStringLiteral("raw.bytes")) / 1024;
        const QString name = QString::fromUtf8(c.name);
        lines.push_back({name + QStringLiteral(": raw first row / last row (%1 rows, %2)")
                                    .arg(qint64(raw.num(QStringLiteral("raw.rows"))))
                                    .arg(formatKb(rawKb)),
                         formatMs(rawFirst) + QStringLiteral(" / ") + formatMs(rawLast), QString(), QString(),
                         QString()});
        // The raw fetch draws nothing: the grid's own drawing is measured apart and allowed for.
        const bool firstOk = first.median() - paint.median() <= 1.2 * rawFirst;
        // Example: a first-row median of 30 ms with 5 ms of drawing, against a raw first row of 22
        // ms, gives 25 ≤ 26.4, a pass; the ratio column shows 25 against 22.
        lines.push_back({name + QStringLiteral(": first rows on screen (%1 fetched), of which drawing %2")
                                    .arg(qint64(f.num(QStringLiteral("form.rows_fetched"))))
                                    .arg(formatMs(paint.median())),
                         formatMs(first.median()), formatRatio(first.median() - paint.median(), rawFirst),
                         QStringLiteral("<= 1.2x raw first row + drawing"), verdict(firstOk)});
        verdicts.push_back({name + QStringLiteral(", first rows"), firstOk});
        lines.push_back({name + QStringLiteral(": first rows in the grid's model, not yet drawn"),
                         formatMs(data.median()), formatRatio(data.median(), rawFirst), QString(), QString()});
        // Passes when the grid holds no more than one batch after the listing, whatever the number
        // of matching coins.
        const bool fewRows = f.num(QStringLiteral("form.rows_fetched")) <= ResultsModel::kBatch;
        verdicts.push_back({name + QStringLiteral(", rows fetched as the grid scrolls"), fewRows});
        if (c.filter) {
            // Passes only when the count and total arrive within 1.2 times the raw last row and
            // the footer total equals the expected text.
            const bool totalOk = done.median() <= 1.2 * rawLast &&
                                 f.text(QStringLiteral("form.total")) == f.text(QStringLiteral("form.total_expected"));
            lines.push_back(
                {name + QStringLiteral(": count and total shown (%1, expected %2)")
                            .arg(f.text(QStringLiteral("form.total")), f.text(QStringLiteral("form.total_expected"))),
                 formatMs(done.median()), formatRatio(done.median(), rawLast),
                 QStringLiteral("<= 1.2x raw last row, right"), verdict(totalOk)});
            verdicts.push_back({name + QStringLiteral(", total"), totalOk});
            const double grown = f.num(QStringLiteral("form.peak_kb")) - f.num(QStringLiteral("form.rss_before_kb"));
            // Memory growth must stay under half the raw result's estimated size, e.g. under
            // 100,000 KiB for a 200,000 KiB result.
            const bool memOk = grown < 0.5 * rawKb;
            lines.push_back({name + QStringLiteral(": form's memory growth (peak %1)")
                                        .arg(formatKb(f.num(QStringLiteral("form.peak_kb")))),
                             formatKb(grown), formatRatio(grown, rawKb), QStringLiteral("< 0.5x raw result"),
                             verdict(memOk)});
            verdicts.push_back({name + QStringLiteral(", memory"), memOk});
        } else {
            // The search shows no total, so its count line carries no target or verdict.
            lines.push_back({name + QStringLiteral(": count shown (%1)").arg(f.text(QStringLiteral("form.count"))),
                             formatMs(done.median()), formatRatio(done.median(), rawLast), QString(), QString()});
        }
    }
    // A click on each column's header: the grid lists again in that order, sorted by the server.
    // Once each: a sort of every row costs the server the same each time.
    for (const size_t i : {size_t(0), size_t(3)}) {
        if (!runs(arguments, "sort"))
            break;
        const Case &c = cases()[i];
        const QString index = QString::number(i);
        for (const QString &field : sortFields(c)) {
            std::cerr << "N = " << n << ": " << c.name << ", sorted by " << field.toStdString() << std::endl;
            // The raw sorted fetch runs with one repeat and takes its field as the fourth argument
            // (a.value(3) in main); the form child gets the field as a.value(2).
            const Figures raw = runChild(
                {QStringLiteral("--phase"), QStringLiteral("raw-sorted"), path, index, QStringLiteral("1"), field});
            const Figures f = runChild({QStringLiteral("--phase"), QStringLiteral("form"), path, index, field});
            const double rawFirst = raw.num(QStringLiteral("raw.first.median"));
            const double formFirst = f.num(QStringLiteral("form.first_ms"));
            // Same rule as the first-row verdict, applied to a single run instead of a median.
            const bool ok = formFirst - f.num(QStringLiteral("form.paint_ms")) <= 1.2 * rawFirst;
            lines.push_back({QString::fromUtf8(c.name) +
                                 QStringLiteral(": header \"%1\" clicked, first rows on screen (raw first row %2)")
                                     .arg(field, formatMs(rawFirst)),
                             formatMs(formFirst), formatRatio(formFirst, rawFirst),
                             QStringLiteral("<= 1.2x raw first row + drawing"), verdict(ok)});
            verdicts.push_back({QString::fromUtf8(c.name) + QStringLiteral(", sorted by ") + field, ok});
        }
    }
    if (runs(arguments, "preview")) {
        std::cerr << "N = " << n << ": print preview" << std::endl;
        // The key statement of case 3 with one repeat; its last-row time is the whole key pass.
        const Figures keysRaw = runChild(
            {QStringLiteral("--phase"), QStringLiteral("raw-keys"), path, QStringLiteral("3"), QStringLiteral("1")});
        const Figures p = runChild({QStringLiteral("--phase"), QStringLiteral("preview"), path});
        const double rawKeys = keysRaw.num(QStringLiteral("raw.last.median"));
        lines.push_back({QStringLiteral("\"Imprimir\", kind only: every key and the total in one pass (%1; raw "
                                        "key pass %2, raw listing %3)")
                             .arg(p.text(QStringLiteral("preview.count")), formatMs(rawKeys), formatMs(rawLastOf[3])),
                         formatMs(p.num(QStringLiteral("preview.keys_ms"))),
                         formatRatio(p.num(QStringLiteral("preview.keys_ms")), rawKeys), QString(), QString()});
        // Fixed limits: the preview must open within 1 s and reach its last page within 2 s.
        const bool openOk = p.num(QStringLiteral("preview.open_ms")) < 1000;
        lines.push_back({QStringLiteral("preview open, first page drawn (%1 pages)")
                             .arg(qint64(p.num(QStringLiteral("preview.pages")))),
                         formatMs(p.num(QStringLiteral("preview.open_ms"))), QString(), QStringLiteral("< 1 s"),
                         verdict(openOk)});
        verdicts.push_back({QStringLiteral("preview open"), openOk});
        const bool lastOk = p.num(QStringLiteral("preview.last_ms")) < 2000;
        lines.push_back({QStringLiteral("preview: to the last page / to the middle one"),
                         formatMs(p.num(QStringLiteral("preview.last_ms"))) + QStringLiteral(" / ") +
                             formatMs(p.num(QStringLiteral("preview.middle_ms"))),
                         QString(), QStringLiteral("< 2 s"), verdict(lastOk)});
        verdicts.push_back({QStringLiteral("preview, last page"), lastOk});
        const double grown = p.num(QStringLiteral("preview.peak_growth_kb"));
        // 50 MiB is 51,200 KiB, compared with the peak growth over the whole preview phase.
        const bool memOk = grown <= 50 * 1024;
        lines.push_back({QStringLiteral("\"Imprimir\" to the last page: memory growth (keys %1, preview %2)")
                             .arg(formatKb(p.num(QStringLiteral("preview.keys_rss_kb"))),
                                  formatKb(p.num(QStringLiteral("preview.last_rss_kb")))),
                         formatKb(grown), QString(), QStringLiteral("<= 50 MiB"), verdict(memOk)});
        verdicts.push_back({QStringLiteral("preview memory"), memOk});
    }
    if (runs(arguments, "csv")) {
        std::cerr << "N = " << n << ": CSV export" << std::endl;
        // The CSV goes to the run's folder and is removed as soon as the child has reported its
        // size.
        const QString file = QDir(folder).filePath(QStringLiteral("filtro_%1.csv").arg(n));
        const Figures e = runChild({QStringLiteral("--phase"), QStringLiteral("csv"), path, file});
        QFile::remove(file);
        lines.push_back({QStringLiteral("\"Exportar para CSV…\", kind only: every row written (%1; raw listing %2)")
                             .arg(formatKb(e.num(QStringLiteral("csv.file_kb"))), formatMs(rawLastOf[3])),
                         formatMs(e.num(QStringLiteral("csv.ms"))),
                         formatRatio(e.num(QStringLiteral("csv.ms")), rawLastOf[3]), QString(), QString()});
        const double grown = e.num(QStringLiteral("csv.peak_kb")) - e.num(QStringLiteral("csv.rss_before_kb"));
        // 16 MiB is 16,384 KiB, a bound that does not scale with the file size or the row count.
        const bool flat = grown <= 16 * 1024;
        lines.push_back({QStringLiteral("CSV export: memory growth (peak %1; the grid kept %2 rows)")
                             .arg(formatKb(e.num(QStringLiteral("csv.peak_kb"))))
                             .arg(qint64(e.num(QStringLiteral("csv.grid_rows")))),
                         formatKb(grown), QString(), QStringLiteral("<= 16 MiB, not the file's size"), verdict(flat)});
        verdicts.push_back({QStringLiteral("CSV export memory"), flat});
    }
    // Each of the three comparison expressions scans the whole table with the usual repeats; these
    // lines carry no verdicts.
    for (int v = 0; v < 3 && runs(arguments, "containing"); ++v) {
        std::cerr << "N = " << n << ": containing, " << kContaining[v][0] << std::endl;
        const Figures raw = runChild({QStringLiteral("--phase"), QStringLiteral("raw-containing"), path,
                                      QString::number(v), QString::number(repeats)});
        lines.push_back({QStringLiteral("\"MOEDA 999999 \" searched by %1: raw, whole scan (%2 found)")
                             .arg(QString::fromUtf8(kContaining[v][0]))
                             .arg(qint64(raw.num(QStringLiteral("raw.rows")))),
                         formatMs(raw.num(QStringLiteral("raw.last.median"))), QString(), QString(), QString()});
    }
    // The printout, to PDF: 10,000 items, then ten times as many (memory must not follow the pages).
    double peak10k = 0;
    // Item counts above n are skipped. 10,000 runs first, so its growth is known when 100,000 is
    // judged; when 10,000 is skipped, peak10k stays 0.
    for (const int items : {10000, 100000}) {
        if (items > n || !runs(arguments, "print"))
            continue;
        std::cerr << "N = " << n << ": printing " << items << " items" << std::endl;
        const QString pdf = QDir(folder).filePath(QStringLiteral("listagem_%1.pdf").arg(items));
        const Figures p =
            runChild({QStringLiteral("--phase"), QStringLiteral("print"), path, QString::number(items), pdf});
        QFile::remove(pdf);
        const double pages = p.num(QStringLiteral("print.pages"));
        const double ms = p.num(QStringLiteral("print.ms"));
        const double grown = p.num(QStringLiteral("print.peak_kb")) - p.num(QStringLiteral("print.rss_before_kb"));
        // Pages per second is pages × 1000 / ms, e.g. 250 pages in 5,000 ms shows 50.0.
        lines.push_back({QStringLiteral("printout of %1 items to PDF: %2 pages, %3 (PDF %4)")
                             .arg(items)
                             .arg(qint64(pages))
                             .arg(formatMs(ms), formatKb(p.num(QStringLiteral("print.pdf_kb")))),
                         QStringLiteral("%1 pages/s").arg(pages * 1000 / ms, 0, 'f', 1), QString(), QString(),
                         QString()});
        QString target;
        QString pass;
        if (items == 10000) {
            peak10k = grown;
        } else {
            // The 100,000-item growth may be at most twice the 10,000-item growth plus 16,384 KiB,
            // e.g. 20,000 KiB at 10,000 items allows 56,384 KiB.
            const bool flat = grown <= 2 * peak10k + 16 * 1024;
            target = QStringLiteral("not growing with the pages");
            pass = verdict(flat);
            verdicts.push_back({QStringLiteral("printout memory at 100,000 items"), flat});
        }
        lines.push_back({QStringLiteral("printout of %1 items: memory growth (peak %2)")
                             .arg(items)
                             .arg(formatKb(p.num(QStringLiteral("print.peak_kb")))),
                         formatKb(grown), QString(), target, pass});
    }
    // Inserted at the head after every part has run, so its second figure is the load after the
    // whole size.
    lines.insert(lines.begin(),
                 Line{QStringLiteral("machine load (1, 5, 15 min) before / after"),
                      loadBefore + QStringLiteral(" / ") + loadAverage(), QString(), QString(), QString()});
    // A reused catalogue is left in the folder; a newly made one is removed.
    if (!reuse)
        QFile::remove(path);
    printTable(QStringLiteral("Search and filter, N = %1 coins with %2 history rows each").arg(n).arg(kHistoryPerCoin),
               lines);
    return verdicts;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless the environment already names a platform, so the forms can be built without
    // a display; this has to happen before the QApplication is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the paper the printout keeps goes to a settings file of its own
    const QStringList arguments = app.arguments();
    // The case index is the second child argument; at() throws when it is out of range.
    const auto searchCase = [](const QStringList &a) { return cases().at(size_t(a.value(1).toInt())); };
    // Builds the case's statement through its form. It then orders either the listing or, with
    // keys, the key statement by field (empty for none), and writes the parameters in for the raw
    // fetch.
    const auto rawOf = [&](const QStringList &a, const QString &field, bool keys) {
        db::Connection connection;
        connection.setDatabase(a.value(0));
        const ResultsQuery q = statementOf(connection, searchCase(a));
        // Disconnected before the raw phase opens its own attachment.
        connection.disconnect();
        return withValues(q.ordered(keys ? q.keysSql : q.sql, field), q.params);
    };
    // The phase names here match the --phase names measure passes to runChild, and each lambda
    // reads the arguments in the order measure gives them.
    return benchMain(
        arguments,
        QStringLiteral("Times the quick search, the data filter and its printout against the raw client-library fetch\n"
                       "of the same statements, at 1000000 coins unless --sizes says otherwise."),
        {{QStringLiteral("raw"),
          [&](const QStringList &a, Report &r) { rawPhase(a.value(0), rawOf(a, {}, false), a.value(2).toInt(), r); }},
         {QStringLiteral("raw-sorted"),
          [&](const QStringList &a, Report &r) {
              // raw-sorted reads its field fourth, after the repeats.
              rawPhase(a.value(0), rawOf(a, a.value(3), false), a.value(2).toInt(), r);
          }},
         {QStringLiteral("raw-keys"),
          [&](const QStringList &a, Report &r) { rawPhase(a.value(0), rawOf(a, {}, true), a.value(2).toInt(), r); }},
         {QStringLiteral("raw-containing"),
          [](const QStringList &a, Report &r) {
              // raw-containing needs no form: containingSql builds its statement from the variant
              // number.
              rawPhase(a.value(0), containingSql(a.value(1).toInt()), a.value(2).toInt(), r);
          }},
         {QStringLiteral("form"),
          [&](const QStringList &a, Report &r) { formPhase(a.value(0), searchCase(a), r, a.value(2)); }},
         {QStringLiteral("preview"), [](const QStringList &a, Report &r) { previewPhase(a.value(0), r); }},
         {QStringLiteral("csv"), [](const QStringList &a, Report &r) { csvPhase(a.value(0), a.value(1), r); }},
         {QStringLiteral("fill"),
          [](const QStringList &a, Report &r) {
              // The fill phase takes a path, a coin count and an image folder, and times only the
              // filling.
              catalogue::createWithSchema(a.value(0));
              r.put(QStringLiteral("fill.ms"), timeMs([&] { fillCoins(a.value(0), a.value(1).toInt(), a.value(2)); }));
          }},
         {QStringLiteral("print"),
          [](const QStringList &a, Report &r) { printPhase(a.value(0), a.value(1).toInt(), a.value(2), r); }}},
        [&] {
            // One million coins unless --sizes gives other sizes.
            return runSizes(
                arguments, {1000000}, [&](const QString &folder, int n) { return measure(arguments, folder, n); },
                QStringLiteral("(none)"));
        });
}
