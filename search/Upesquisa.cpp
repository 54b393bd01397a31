/*
 * TFpesquisa is a quick-search dialog: the constructor builds three lookup datasets, a four-column
 * results model, a criteria grid of six rows, two buttons, a results table and a footer. On the
 * first non-spontaneous show, FormShow opens the lookups, fills the three list rows and, for
 * banknotes, renames the item captions. "Ver Dados", by button or by Enter in the grid, validates
 * the number row and builds a parameterised statement from the filled rows. It then opens the
 * results and puts a count in the footer, either from the fetched rows or from a capped count
 * query. A double-click moves the caller's dataset to the chosen ID and accepts the dialog.
 */
#include "Upesquisa.h"

#include "criteriagrid.h"
#include "resultsgrid.h"
#include "searchwindow.h"

#include "ui/formkit/gridexport.h"
#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "ui/formkit/recordbar.h"
#include "records/itemform.h"
#include "records/itemkind.h"
#include "data/db/textsearch.h"

#include <QShowEvent>
#include <QTableView>

namespace tal {

namespace {

// Key column name, used as the key field of each lookup dataset and to read the chosen result's
// ID.
const QString kId = QStringLiteral("ID");

// Every row of a lookup table, ordered by its description; lookupSql("pais") gives "Select * from
// pais" and "order by descricao" on a second line, and the list rows keep that order.
QString lookupSql(const char *table)
{
    return QStringLiteral("Select * from ") + QLatin1String(table) + QStringLiteral("\norder by descricao");
}

/// Beyond this many items the footer says "more than" instead of counting on.
constexpr int kCountCap = 10000;

} // namespace

// Compares addresses, so only the very object banknoteKind() returns counts as banknotes; any
// other kind, even an equal copy, is searched as coins.
bool TFpesquisa::servesBanknotes() const
{
    return &kind_ == &banknoteKind();
}

// Takes the kind from the calling form, its main query as the dataset a double-click moves, and
// the form itself as parent widget.
TFpesquisa::TFpesquisa(db::Connection &connection, ItemForm &caller)
    : TFpesquisa(connection, caller.kind(), &caller.mainQuery(), &caller)
{
}

// The model's column names ID, DESCRICAO, COLECCAO and CODIGO_PESSOAL must match the aliases
// buildStatement selects and the keys of its sortKeys; the selected "epoca" has no column here.
TFpesquisa::TFpesquisa(db::Connection &connection, const ItemKind &kind, Dataset *caller, QWidget *parent)
    : QDialog(parent), connection_(connection), kind_(kind), caller_(caller),
      Qpais_(new Dataset(connection, QStringLiteral("pais"), kId, this)),
      Qvalor_cunhagem_(new Dataset(connection, QStringLiteral("valor_cunhagem"), kId, this)),
      Qmoeda_cunhagem_(new Dataset(connection, QStringLiteral("moeda_cunhagem"), kId, this)),
      Qpesquisa_(new ResultsModel(
          {
              {QStringLiteral("ID"), QStringLiteral("Nº"), 47, false, false, false, 7},
              {QStringLiteral("DESCRICAO"), QStringLiteral("Moeda"), 204},
              {QStringLiteral("COLECCAO"), QStringLiteral("Colecção"), 170},
              {QStringLiteral("CODIGO_PESSOAL"), QStringLiteral("Código Pessoal"), 170},
          },
          this))
{
    setObjectName(QStringLiteral("Fpesquisa"));
    Qpais_->setObjectName(QStringLiteral("Qpais"));
    Qvalor_cunhagem_->setObjectName(QStringLiteral("Qvalor_cunhagem"));
    Qmoeda_cunhagem_->setObjectName(QStringLiteral("Qmoeda_cunhagem"));
    Qpesquisa_->setObjectName(QStringLiteral("Qpesquisa"));
    setUpSearchWindow(this, QSize(691, 268));

    // Layout within the 691 by 268 window: the grid fills the left 250 pixels from y 64 down to
    // the bottom, and the table takes the remaining 441 (250 + 441 = 691).
    cxVerticalGrid1 = new CriteriaGrid(125, this);
    cxVerticalGrid1->setGeometry(0, 64, 250, 204);
    cxVerticalGrid1->addCategory(QStringLiteral("Pesquisa"));
    cxVerticalGrid1->addText(QStringLiteral("cxnum_moeda"), QStringLiteral("Nº Moeda"));
    cxVerticalGrid1->addText(QStringLiteral("cxmoeda"), QStringLiteral("Moeda"));
    cxVerticalGrid1->addText(QStringLiteral("cxano"), QStringLiteral("Ano"));
    cxVerticalGrid1->addList(QStringLiteral("cxpais"), QStringLiteral("País"));
    cxVerticalGrid1->addList(QStringLiteral("cxvalor_cunhagem"), QStringLiteral("Valor de Cunhagem"));
    cxVerticalGrid1->addList(QStringLiteral("cxmoeda_cunhagem"), QStringLiteral("Moeda de Cunhagem"));

    cxButton1 = new BarButton(QStringLiteral("Limpar"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(40, 232, 75, 20);
    cxButton2 = new BarButton(QStringLiteral("Ver Dados"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(125, 232, 75, 20);
    connect(cxButton1, &QPushButton::clicked, this, &TFpesquisa::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TFpesquisa::cxButton2Click);
    // The grid chains its own editors in row order, so this links its last row on to "Limpar" and
    // then "Ver Dados".
    setTabOrder(cxVerticalGrid1->editor(QStringLiteral("cxmoeda_cunhagem")), cxButton1);
    setTabOrder(cxButton1, cxButton2);

    auto *grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // 18 pixels short of the bottom, leaving room for the footer placed at y 250 (268 - 18).
    grid->setGeometry(250, 64, 441, 204 - 18);
    setUpResultsView(grid, Qpesquisa_, [this] { cxGrid1DBTableView1DblClick(); });
    cxGrid1DBTableView1 = grid;
    addExportMenu(grid, QStringLiteral("pesquisa"));
    footer_ = new ResultsFooter(grid, -1, this);
    footer_->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
    footer_->setGeometry(250, 268 - 18, 441, 18);
    // Enter in any grid editor runs the same search as the "Ver Dados" button.
    connect(cxVerticalGrid1, &CriteriaGrid::submitted, this, &TFpesquisa::cxButton2Click);
}

TFpesquisa::~TFpesquisa() = default;

void TFpesquisa::showEvent(QShowEvent *event)
{
    // shown_ makes FormShow run once; shows that come from the window system, such as restoring
    // the window, do not reload the lookups.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFpesquisa::FormShow()
{
    // The three lookups open in one guarded step, and the fills below run whatever its result; a
    // lookup lacking ID or DESCRICAO leaves its list empty.
    guard(this, [this] {
        Qvalor_cunhagem_->openQuery(lookupSql("valor_cunhagem"));
        Qmoeda_cunhagem_->openQuery(lookupSql("moeda_cunhagem"));
        Qpais_->openQuery(lookupSql("pais"));
    });
    cxVerticalGrid1->list(QStringLiteral("cxpais"))->fill(*Qpais_);
    cxVerticalGrid1->list(QStringLiteral("cxvalor_cunhagem"))->fill(*Qvalor_cunhagem_);
    cxVerticalGrid1->list(QStringLiteral("cxmoeda_cunhagem"))->fill(*Qmoeda_cunhagem_);
    // Banknotes: both item rows and results column 1 (DESCRICAO) take note wording; setCaption
    // refits the smaller font if needed.
    if (servesBanknotes()) {
        cxVerticalGrid1->setCaption(QStringLiteral("cxnum_moeda"), QStringLiteral("Nº Nota"));
        cxVerticalGrid1->setCaption(QStringLiteral("cxmoeda"), QStringLiteral("Nota"));
        Qpesquisa_->setHeaderCaption(1, QStringLiteral("Nota"));
    }
}

void TFpesquisa::cxButton1Click()
{
    // Clears every row; caption rows would be skipped by clear, though this grid has none.
    for (const QString &row : cxVerticalGrid1->rowNames())
        cxVerticalGrid1->clear(row);
}

bool TFpesquisa::validRows()
{
    // A number that cannot be an item's key is told here, not by the database.
    const QString row = QStringLiteral("cxnum_moeda");
    // The same trim and toInt as buildStatement, so " 12 " passes and is sent as 12, while "12a",
    // "1.5" or a number beyond int warns and focuses the row.
    if (cxVerticalGrid1->filled(row)) {
        bool ok = false;
        cxVerticalGrid1->value(row).toString().trimmed().toInt(&ok);
        if (!ok) {
            warn(this, QStringLiteral("Atenção o campo \"") + cxVerticalGrid1->caption(row) +
                           QStringLiteral("\" tem de ser um número inteiro!!"));
            cxVerticalGrid1->editor(row)->setFocus();
            return false;
        }
    }
    return true;
}

ResultsQuery TFpesquisa::buildStatement() const
{
    // Coins and notes differ in table and description column; that column is reused in the filter
    // and in the DESCRICAO sort key.
    const bool notes = servesBanknotes();
    const QString description = notes ? QStringLiteral("descricao_nota") : QStringLiteral("descricao_moeda");
    const CriteriaGrid &g = *cxVerticalGrid1;
    const auto filled = [&g](const char *row) { return g.filled(QLatin1String(row)); };
    const auto value = [&g](const char *row) { return g.value(QLatin1String(row)); };
    ResultsQuery s;
    QStringList lines;
    lines << (notes ? QStringLiteral("Select a.id,a.descricao_nota as descricao,b.descricao as coleccao,c.descricao as "
                                     "epoca,d.descricao as codigo_pessoal from nota a")
                    : QStringLiteral("Select a.id,a.descricao_moeda  as descricao,b.descricao as coleccao,c.descricao "
                                     "as epoca,d.descricao as codigo_pessoal from moeda a"));
    lines << QStringLiteral("left outer join coleccao b on (b.id=a.cod_coleccao)");
    lines << QStringLiteral("left outer join epoca c on (c.id=a.cod_epoca)");
    lines << QStringLiteral("left outer join codigo_pessoal d on (d.id=a.cod_pessoal)");
    // "where 1=1" lets every filter below be appended as "and ..." whichever rows are filled; each
    // filter's parameter is appended in the order of its placeholder.
    lines << QStringLiteral("where 1=1");
    if (filled("cxnum_moeda")) {
        lines << QStringLiteral("and a.id=?");
        s.params << value("cxnum_moeda").toString().trimmed().toInt();
    }
    if (filled("cxmoeda")) {
        lines << QStringLiteral("and ") + db::containingAnyCase(description, 120);
        s.params << value("cxmoeda").toString();
    }
    // Example: Ano "1990" and a País entry with ID 5 add "and a.ano=?" and "and a.cod_pais=?" with
    // parameters "1990" and 5.
    if (filled("cxano")) {
        lines << QStringLiteral("and a.ano=?");
        s.params << value("cxano").toString();
    }
    if (filled("cxpais")) {
        lines << QStringLiteral("and a.cod_pais=?");
        s.params << value("cxpais").toInt();
    }
    // These two columns keep the chosen entry's key as text.
    if (filled("cxvalor_cunhagem")) {
        lines << QStringLiteral("and a.valor_cunhagem=?");
        s.params << QString::number(value("cxvalor_cunhagem").toInt());
    }
    if (filled("cxmoeda_cunhagem")) {
        lines << QStringLiteral("and a.nome_valores_cunhagem = ?");
        s.params << QString::number(value("cxmoeda_cunhagem").toInt());
    }
    s.sql = lines.join(QLatin1Char('\n'));
    // Default ordering, kept apart from sql so the count query can wrap the statement without it;
    // sortKeys map each model column to the expression used when the collector orders by it.
    s.order = QStringLiteral("order by id");
    s.sortKeys = {{QStringLiteral("ID"), QStringLiteral("a.id")},
                  {QStringLiteral("DESCRICAO"), textSortKey(QStringLiteral("a.") + description, 120)},
                  {QStringLiteral("COLECCAO"), textSortKey(QStringLiteral("b.descricao"), 150)},
                  {QStringLiteral("CODIGO_PESSOAL"), textSortKey(QStringLiteral("d.descricao"), 120)}};
    return s;
}

void TFpesquisa::cxButton2Click()
{
    // The old results and count go first, so an invalid row or a failed open leaves an empty list
    // and a blank footer.
    Qpesquisa_->close();
    footer_->setCount(QString());
    if (!validRows())
        return;
    const ResultsQuery s = buildStatement();
    // The wait cursor lasts through both the open and the count query.
    WaitCursor wait;
    if (!guard(this, [&] { Qpesquisa_->open(connection_, s); }))
        return;
    showCount(s);
}

void TFpesquisa::showCount(const ResultsQuery &query)
{
    // When the model already holds every row, its row count is exact and no query is needed.
    if (Qpesquisa_->fetchedAll()) {
        footer_->setCount(rowCountText(Qpesquisa_->rowCount()));
        return;
    }
    // The first rows are drawn before the rest are counted, up to a limit: a count is never
    // slower than reading that many rows.
    cxGrid1DBTableView1->viewport()->repaint();
    guard(this, [&] {
        // "first 10001" makes the database stop after one row past the cap, with the same
        // parameters and no ordering; for 25000 matches n is 10001, so the footer shows 10000
        // marked as more.
        const int n =
            connection_
                .scalar(QStringLiteral("select count(*) from (select first %1 1 as n from (\n").arg(kCountCap + 1) +
                            query.sql + QStringLiteral("\n) q) r"),
                        query.params)
                .toInt();
        footer_->setCount(rowCountText(std::min(n, kCountCap), n > kCountCap));
    });
}

QString TFpesquisa::countText() const
{
    return footer_->count();
}

void TFpesquisa::cxGrid1DBTableView1DblClick()
{
    // With no current row, row is -1 and the ID read comes back null.
    const int row = cxGrid1DBTableView1->currentIndex().row();
    const QVariant id = Qpesquisa_->value(row, kId);
    if (id.isNull())
        return; // nothing listed: nothing to bring up
    if (caller_) {
        // An ordinary move of the record form: its pending row is saved first, or refused with the
        // rule's own message, and then the search stays open.
        QWidget *form = parentWidget() ? parentWidget() : this;
        if (!guard(form, [&] { caller_->locate(id); }))
            return;
    }
    // Without a caller the double-click only closes the dialog as accepted.
    accept();
}

} // namespace tal
