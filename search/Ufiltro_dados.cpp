/*
 * A search dialog for coins or banknotes. On the left, a criteria grid is filled from lookup
 * tables; from it a parameterised statement is built that lists the matching items, with their
 * collection value, in a results grid. The count and total go into a footer, the listing can be
 * printed with a summary of the criteria, and a double-click opens the item's form. kRows drives
 * both the grid's rows and each list's statement, while kOpeningOrder fixes which lookup datasets
 * exist and the order FormCreate opens them in.
 */
#include "Ufiltro_dados.h"

#include "criteriagrid.h"
#include "printout.h"
#include "resultsgrid.h"
#include "searchwindow.h"

#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/gridexport.h"
#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "ui/formkit/recordbar.h"
#include "records/Umoeda.h"
#include "records/itemkind.h"
#include "records/Unota.h"

#include <QTableView>

namespace tal {

namespace {

const QString kId = QStringLiteral("ID");
const QString kCoins = QStringLiteral("Moedas");
const QString kNotes = QStringLiteral("Notas");
// The line break of the printed criteria summary: four follow the title, and one more is added
// wherever the summary has grown past a length.
const QChar kBreak = QLatin1Char('\r');

/// A list row, its caption and its query's statement.
struct ListRow {
    // The grid row's name; a row whose query is null is no list and gets no dataset.
    const char *row;
    const char *caption;
    // query is both the lookup dataset's object name and the key rowOfQuery matches; the last word
    // of select is taken as the dataset's table.
    const char *query;
    const char *select;
};

// The rows of the grid top to bottom; list rows carry their query.
const ListRow kRows[] = {
    {"cxfiltro", "Filtrar Dados Por", nullptr, nullptr},
    {"cxformato", "Formato", "Qformato", "select * from formato"},
    {"cxepoca", "Época", "Qepoca", "Select * from epoca"},
    {"cxmetal", "Material", "Qmetal", "select * from material"},
    {"cxpais", "País", "Qpais", "Select * from pais"},
    {"cxcoleccao", "Colecção", "Qcoleccao", "select * from coleccao"},
    {"cxcomplemento", "Complemento", "Qcomplemento", "Select * from complemento"},
    {"cxano", "Ano", nullptr, nullptr},
    {"cxdo_ano", "do Ano", nullptr, nullptr},
    {"cxao_ano", "ao Ano", nullptr, nullptr},
    {"cxvalor_cunhagem", "Valor de Cunhagem", "Qvalor_cunhagem", "Select * from valor_cunhagem"},
    {"cxmoeda_cunhagem", "Moeda de cunhagem", "Qmoeda_cunhagem", "Select * from moeda_cunhagem"},
    {"cxlocal_aquisicao", "Local Aquisição", "Qlocal_aquisicao", "select * from local_aquisicao"},
    {"cxsituacao", "Situação", "Qsituacao", "select * from situacao"},
    {"cxlocalizacao", "Localização", "Qlocalizacao", "select * from localizacao"},
    {"cxvalor_coleccao", "Valor de Colecção", nullptr, nullptr},
    {"cxcodigo_pessoal", "Código Pessoal", "Qcodigo_pessoal", "select * from codigo_pessoal"},
};

// Each name must be a query in kRows, because rowOfQuery's result is used directly; datasets are
// made here, and opened in FormCreate, in this order rather than the grid's.
const char *const kOpeningOrder[] = {
    "Qepoca",           "Qformato",  "Qmetal",       "Qpais",           "Qcoleccao",       "Qcomplemento",
    "Qlocal_aquisicao", "Qsituacao", "Qlocalizacao", "Qcodigo_pessoal", "Qvalor_cunhagem", "Qmoeda_cunhagem",
};

// A linear search over kRows that skips rows without a query; an unknown name gives null.
const ListRow *rowOfQuery(const QString &query)
{
    for (const ListRow &r : kRows)
        if (r.query && query == QLatin1String(r.query))
            return &r;
    return nullptr;
}

} // namespace

TFfiltro::TFfiltro(db::Connection &connection, QWidget *parent) : TFfiltro(connection, {}, parent) {}

// The 620-high window has a 64-pixel top band and a 31-pixel bottom strip; the criteria grid takes
// the left 265 pixels between them, and the results take the rest.
TFfiltro::TFfiltro(db::Connection &connection, ItemFormOpeners openers, QWidget *parent)
    : QDialog(parent), connection_(connection), openers_(std::move(openers)),
      Qdados_(new ResultsModel(
          {
              {QStringLiteral("ID"), QStringLiteral("Nº"), 20, false, true, false, 7},
              {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição "), 155, false, false, true},
              {QStringLiteral("ANO"), QStringLiteral("Ano"), 48, false, false, true},
              {QStringLiteral("FORMATO"), QStringLiteral("Formato"), 103, false, false, true},
              {QStringLiteral("EPOCA"), QStringLiteral("Época"), 104, false, false, true},
              {QStringLiteral("PAIS"), QStringLiteral("País"), 107, false, false, true},
              {QStringLiteral("COLECCAO"), QStringLiteral("Colecção"), 103, false, false, true},
              {QStringLiteral("VALOR_COLECCAO"), QStringLiteral("Valor Colecção"), 90, true},
          },
          this))
{
    setObjectName(QStringLiteral("Ffiltro"));
    Qdados_->setObjectName(QStringLiteral("Qdados"));
    setUpSearchWindow(this, QSize(910, 620));

    cxVerticalGrid1 = new CriteriaGrid(123, this);
    cxVerticalGrid1->setGeometry(0, 64, 265, 620 - 64 - 31);
    cxVerticalGrid1->addCategory(QStringLiteral("Filtro de Dados"));
    // Rows with a query become lookup lists. The kind row offers only Moedas and Notas, and cxano
    // is a caption over the two year bounds. The rest are text rows, with 1 passed for names
    // ending in "_ano" and 0 for the collection value.
    for (const ListRow &r : kRows) {
        const QString name = QLatin1String(r.row);
        const QString caption = QString::fromUtf8(r.caption);
        if (r.query)
            cxVerticalGrid1->addList(name, caption);
        else if (name == QLatin1String("cxfiltro"))
            cxVerticalGrid1->addFixedList(name, caption, {kCoins, kNotes});
        else if (name == QLatin1String("cxano"))
            cxVerticalGrid1->addCaption(name, caption);
        else
            cxVerticalGrid1->addText(name, caption, name.endsWith(QLatin1String("_ano")) ? 1 : 0);
    }
    for (const char *query : kOpeningOrder) {
        const ListRow *r = rowOfQuery(QLatin1String(query));
        // "select * from pais" gives the table "pais".
        const QString table = QString::fromLatin1(r->select).section(QLatin1Char(' '), -1);
        auto *ds = new Dataset(connection, table, kId, this);
        ds->setObjectName(QLatin1String(query));
        lists_.push_back(ds);
    }

    auto *grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Twenty pixels are left under the results grid for the footer, placed at 723 in the same
    // column.
    grid->setGeometry(265, 64, 910 - 265, 620 - 64 - 31 - 20);
    setUpResultsView(grid, Qdados_, [this] { cxGrid1DBTableView1DblClick(); });
    cxGrid1DBTableView1 = grid;
    addExportMenu(grid, QStringLiteral("filtro"));
    footer_ = new ResultsFooter(grid, 7, this);
    footer_->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
    footer_->setGeometry(265, 620 - 31 - 20, 910 - 265, 20);
    // Submitting from the criteria grid lists exactly as "Ver Dados" does.
    connect(cxVerticalGrid1, &CriteriaGrid::submitted, this, [this] { cxButton1Click(); });

    // The bottom strip.
    cxButton11 = new BarButton(QStringLiteral("Limpar"), this);
    cxButton11->setObjectName(QStringLiteral("cxButton11"));
    cxButton11->setGeometry(8, 620 - 26, 75, 20);
    cxButton1 = new BarButton(QStringLiteral("Ver Dados"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(91, 620 - 26, 75, 20);
    cxButton2 = new BarButton(QStringLiteral("Imprimir"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(174, 620 - 26, 72, 20);
    connect(cxButton11, &QPushButton::clicked, this, &TFfiltro::cxButton11Click);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, &TFfiltro::cxButton2Click);
    // Tabbing leaves the last criteria row for the bottom strip's buttons, from left to right.
    setTabOrder(cxVerticalGrid1->editor(QStringLiteral("cxcodigo_pessoal")), cxButton11);
    setTabOrder(cxButton11, cxButton1);
    setTabOrder(cxButton1, cxButton2);

    // Runs only after the grid rows exist, since it fills the rows named in kRows.
    FormCreate();
}

TFfiltro::~TFfiltro() = default;

Dataset *TFfiltro::listQuery(const QString &name) const
{
    return datasetNamed(lists_, name);
}

QStringList TFfiltro::listQueryNames() const
{
    return datasetNames(lists_);
}

QString TFfiltro::footerText() const
{
    return footer_->text();
}

QString TFfiltro::countText() const
{
    return footer_->count();
}

void TFfiltro::FormCreate()
{
    guard(this, [this] {
        // Each lookup is read sorted by descricao and copied into the grid row of its kRows entry,
        // in kOpeningOrder.
        for (Dataset *ds : lists_) {
            const ListRow *r = rowOfQuery(ds->objectName());
            ds->openQuery(QLatin1String(r->select) + QStringLiteral("\norder by descricao"));
            cxVerticalGrid1->list(QLatin1String(r->row))->fill(*ds);
        }
    });
}

void TFfiltro::cxButton11Click()
{
    // Every row after the kind; the kind and the list stay.
    for (const QString &row : cxVerticalGrid1->rowNames())
        if (row != QLatin1String("cxfiltro"))
            cxVerticalGrid1->clear(row);
}

// Warns, focuses the offending editor and returns false on the first problem. The kind is
// required, and a filled collection value must pass the check a Double column gets; no other row
// is checked.
bool TFfiltro::validRows()
{
    const QString kind = QStringLiteral("cxfiltro");
    if (!cxVerticalGrid1->filled(kind)) {
        warn(this, QStringLiteral("Atenção o campo \"Filtrar Dados Por\" é um campo obrigatório!!"));
        cxVerticalGrid1->editor(kind)->setFocus();
        return false;
    }
    // An amount that is not a number, or reads two ways, is told here as the record forms tell it.
    const QString amount = QStringLiteral("cxvalor_coleccao");
    if (cxVerticalGrid1->filled(amount)) {
        const QString problem = typedValueProblem(db::ColumnType::Double, cxVerticalGrid1->value(amount).toString(),
                                                  cxVerticalGrid1->caption(amount));
        if (!problem.isEmpty()) {
            warn(this, problem);
            cxVerticalGrid1->editor(amount)->setFocus();
            return false;
        }
    }
    return true;
}

ResultsQuery TFfiltro::buildStatement() const
{
    const CriteriaGrid &g = *cxVerticalGrid1;
    // Anything but Notas, including an unfilled kind, selects the coin tables; validRows runs
    // first in list.
    const bool notes = g.value(QStringLiteral("cxfiltro")).toString() == kNotes;
    const ItemTable &item = (notes ? banknoteKind() : coinKind()).data;
    const auto filled = [&g](const char *row) { return g.filled(QLatin1String(row)); };
    // key gives the value as an integer, and keyText gives the same integer written as text, for
    // columns that hold the key as text.
    const auto key = [&g](const char *row) { return g.value(QLatin1String(row)).toInt(); };
    const auto keyText = [&g](const char *row) { return QString::number(g.value(QLatin1String(row)).toInt()); };
    const auto text = [&g](const char *row) { return g.value(QLatin1String(row)).toString(); };

    // The history criteria keep only the matching history rows: in the sum, and for whether the
    // item is listed at all.
    QString history;
    QVariantList historyParams;
    if (filled("cxlocal_aquisicao")) {
        history += QStringLiteral("\nand f.local_aquisicao = ?");
        historyParams << key("cxlocal_aquisicao");
    }
    if (filled("cxsituacao")) {
        history += QStringLiteral("\nand f.cod_situacao = ?");
        historyParams << key("cxsituacao");
    }
    if (filled("cxlocalizacao")) {
        history += QStringLiteral("\nand f.") + item.location.toLower() + QStringLiteral(" = ?");
        historyParams << keyText("cxlocalizacao");
    }
    // One item's history rows through the (link, key) index, instead of grouping every item.
    const QString itemHistory = QStringLiteral("from ") + item.historyTable + QStringLiteral(" f where f.") +
                                item.historyLink.toLower() + QStringLiteral("=a.id") + history;
    const QString collectionValue =
        QStringLiteral("(select sum(f.valor_comercial) ") + itemHistory + QStringLiteral(")");
    const QString description = QStringLiteral("a.") + item.name.toLower();

    // Parameters follow the order of the ? marks in the text. The collection value's come first
    // because it sits in the select list, then the where lines in order. With situação 3, formato
    // 5 and value 10 the list is [3, 5, 3, 3, 10].
    ResultsQuery s;
    s.params << historyParams; // the collection value's, in the select list
    QStringList body;
    body << QStringLiteral("from ") + item.table + QStringLiteral(" a");
    body << QStringLiteral("left outer join formato b on (b.id=a.cod_formato)")
         << QStringLiteral("left outer join epoca c on (c.id=a.cod_epoca)")
         << QStringLiteral("left outer join pais d on (d.id=a.cod_pais)")
         << QStringLiteral("left outer join coleccao e on (e.id=a.cod_coleccao)");
    body << QStringLiteral("where 1=1");
    // Each value as its column holds it: integer codes, or the key written as text.
    const auto add = [&](const char *row, const char *line, const QVariant &value) {
        if (!filled(row))
            return;
        body << QLatin1String(line);
        s.params << value;
    };
    add("cxformato", "and a.cod_formato=?", key("cxformato"));
    add("cxepoca", "and a.cod_epoca=?", key("cxepoca"));
    add("cxmetal", "and a.metal = ?", keyText("cxmetal"));
    add("cxpais", "and a.cod_pais=?", key("cxpais"));
    add("cxcoleccao", "and a.cod_coleccao=?", key("cxcoleccao"));
    add("cxcomplemento", "and a.cod_complemento=?", key("cxcomplemento"));
    add("cxdo_ano", "and a.ano>=?", text("cxdo_ano"));
    add("cxao_ano", "and a.ano<=?", text("cxao_ano"));
    add("cxvalor_cunhagem", "and a.valor_cunhagem = ?", keyText("cxvalor_cunhagem"));
    add("cxmoeda_cunhagem", "and a.NOME_VALORES_CUNHAGEM = ?", keyText("cxmoeda_cunhagem"));
    // Only history criteria drop items with no matching history row; without them such an item is
    // listed, and its summed value is SQL null.
    if (!history.isEmpty()) {
        body << QStringLiteral("and exists (select 1 ") + itemHistory + QStringLiteral(")");
        s.params << historyParams;
    }
    add("cxcodigo_pessoal", "and a.cod_pessoal = ?", keyText("cxcodigo_pessoal"));
    if (filled("cxvalor_coleccao")) {
        // Compared at the cent: a sum of fractions (0,10 + 0,20) equals the 0,30 typed.
        body << QStringLiteral("and cast(") + collectionValue +
                    QStringLiteral(" as numeric(18,2))=cast(? as numeric(18,2))");
        // The sum needs its own copy of the history parameters, placed before the typed amount.
        s.params << historyParams << parseAmount(text("cxvalor_coleccao")).value_or(0);
    }
    const QString from = body.join(QLatin1Char('\n'));
    s.sql = QStringLiteral("select a.id,") + description +
            QStringLiteral(" as descricao,a.ano,b.descricao as formato, c.descricao as epoca,d.descricao as "
                           "pais,e.descricao as coleccao,") +
            collectionValue + QStringLiteral(" as valor_coleccao\n") + from;
    // The same select-list value comes before the same body, so s.params fits keysSql as well as
    // sql.
    s.keysSql = QStringLiteral("select a.id,") + collectionValue + QStringLiteral(" as valor_coleccao\n") + from;
    // Each results column maps to the expression it is ordered by; VALOR_COLECCAO uses the
    // select-list alias.
    s.sortKeys = {{QStringLiteral("ID"), QStringLiteral("a.id")},
                  {QStringLiteral("DESCRICAO"), textSortKey(description, 120)},
                  {QStringLiteral("ANO"), textSortKey(QStringLiteral("a.ano"), 80)},
                  {QStringLiteral("FORMATO"), textSortKey(QStringLiteral("b.descricao"), 150)},
                  {QStringLiteral("EPOCA"), textSortKey(QStringLiteral("c.descricao"), 150)},
                  {QStringLiteral("PAIS"), textSortKey(QStringLiteral("d.descricao"), 150)},
                  {QStringLiteral("COLECCAO"), textSortKey(QStringLiteral("e.descricao"), 150)},
                  {QStringLiteral("VALOR_COLECCAO"), QStringLiteral("valor_coleccao")}};
    return s;
}

bool TFfiltro::cxButton1Click()
{
    return list(false);
}

bool TFfiltro::list(bool forPrinting)
{
    // The grid, footer and total are cleared before validation, so a rejected search leaves
    // nothing from the previous one on show.
    Qdados_->close();
    footer_->setText(QString());
    footer_->setCount(QString());
    total_ = QVariant();
    if (!validRows())
        return false;
    const ResultsQuery s = buildStatement();
    WaitCursor wait;
    if (forPrinting) {
        // One pass gives every key in the order shown, the count and the total; the rows shown
        // and printed are read by key.
        return guard(this, [&] {
            ListingKeys keys = readKeys(connection_, s, Qdados_->sortField(), Qdados_->sortDescending());
            const qint64 rows = qint64(keys.keys.size());
            // The total stays null when no listed item had a value.
            const QVariant total = keys.anyValue ? QVariant(keys.total) : QVariant();
            Qdados_->openKeyed(connection_, s, std::move(keys.keys));
            showTotal(rows, total);
        });
    }
    if (!guard(this, [&] { Qdados_->open(connection_, s); }))
        return false;
    // The first rows are drawn before the count and total are summed over every row.
    cxGrid1DBTableView1->viewport()->repaint();
    guard(this, [&] {
        // The count and sum wrap the whole listing statement as a subquery, so they reuse s.params
        // unchanged; an aggregate always yields one row.
        const db::ResultSet sums = connection_.query(QStringLiteral("select count(*), sum(valor_coleccao) from (\n") +
                                                         s.sql + QStringLiteral("\n) q"),
                                                     s.params);
        // If this fails, the listing still stands and list returns true, with the footer left
        // empty.
        showTotal(sums.rows.at(0).value(0).toLongLong(), sums.rows.at(0).value(1));
    });
    return true;
}

void TFfiltro::showTotal(qint64 rows, const QVariant &total)
{
    // total_ is kept for printing; a null total reads as 0 in the footer.
    total_ = total;
    footer_->setCount(rowCountText(rows));
    footer_->setText(formatMoney(total.toDouble()));
}

// Only filled rows are written, each as its label, its shown description and " | ". Situação is
// the one row written by its value.
QString TFfiltro::criteriaSummary() const
{
    const CriteriaGrid &g = *cxVerticalGrid1;
    QString s = QStringLiteral("Talerium") + QString(4, kBreak) + QStringLiteral("Filtro Dados | ");
    const auto piece = [&](const char *row, const char *label, bool key = false) {
        if (!g.filled(QLatin1String(row)))
            return;
        const QString value = key ? g.value(QLatin1String(row)).toString() : g.description(QLatin1String(row));
        s += QString::fromUtf8(label) + value + QStringLiteral(" | ");
    };
    // A break is added only at the three checkpoints, and only if the text has reached that length
    // by then; for example, 130 characters before the first check gives one break there.
    const auto lineCheck = [&](int length) {
        if (s.size() >= length)
            s += kBreak;
    };
    piece("cxformato", " Formato : ");
    piece("cxepoca", " Época : ");
    piece("cxmetal", " Metal : ");
    piece("cxpais", " País : ");
    piece("cxcoleccao", " Colecção : ");
    piece("cxcomplemento", " Complemento : ");
    lineCheck(100);
    piece("cxdo_ano", " Do Ano : ");
    piece("cxao_ano", " Ao Ano : ");
    piece("cxvalor_cunhagem", " Valor Cunhagem : ");
    piece("cxmoeda_cunhagem", " Moeda Cunhagem : ");
    piece("cxlocal_aquisicao", " Local Aquisição : ");
    lineCheck(220);
    piece("cxsituacao", " Situação : ", true);
    piece("cxlocalizacao", " Localização Moeda : ");
    lineCheck(320);
    piece("cxcodigo_pessoal", " Código Pessoal : ");
    if (g.filled(QStringLiteral("cxvalor_coleccao")))
        s += QStringLiteral(" Valor de Colecção : ") + g.value(QStringLiteral("cxvalor_coleccao")).toString();
    return s;
}

void TFfiltro::cxButton2Click()
{
    // Printing lists again by key, so the printout follows the order on screen.
    if (!list(true))
        return;
    std::vector<PrintColumn> columns;
    // Hidden columns are left out of the printout.
    for (const ResultColumn &c : Qdados_->resultColumns())
        if (!c.hidden)
            columns.push_back({c.field, c.caption, c.width, c.money});
    FilterPrintout printout(Qdados_->keyedRows(), std::move(columns), criteriaSummary(), total_.toDouble());
    showPrintPreview(printout, this);
}

void TFfiltro::cxGrid1DBTableView1DblClick()
{
    const CriteriaGrid &g = *cxVerticalGrid1;
    // Nothing opens until a kind is chosen.
    if (!g.filled(QStringLiteral("cxfiltro")))
        return;
    // With no row current, the value is null and nothing opens.
    const QVariant id = Qdados_->value(cxGrid1DBTableView1->currentIndex().row(), kId);
    if (id.isNull())
        return; // nothing listed: nothing to open
    // The kind as it reads now, not as it read when the list was built.
    std::unique_ptr<ItemForm> form;
    if (g.value(QStringLiteral("cxfiltro")).toString() == kNotes)
        form = std::make_unique<TFnota>(connection_, openers_, this);
    else
        form = std::make_unique<TFmoeda>(connection_, openers_, this);
    // The form opens modally at the item, with the dialog as its parent.
    form->openAt(id);
    form->exec();
}

} // namespace tal
