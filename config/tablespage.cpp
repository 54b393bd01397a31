#include "tablespage.h"
#include "ui/look/colours.h"
#include "ui/formkit/guard.h"

#include "data/catalogue/lookuplists.h"
#include "ui/formkit/boundeditors.h"
#include "ui/look/editstyle.h"

#include <QCollator>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tal {

namespace {

const RecordBarLayout kBar{QStringLiteral("Panel4"),
                           {QStringLiteral("cxButton1"), QStringLiteral("cxButton10"), QStringLiteral("cxButton11"),
                            QStringLiteral("cxButton12"), QStringLiteral("cxButton13"), QStringLiteral("cxButton18"),
                            QStringLiteral("cxButton15"), QStringLiteral("cxButton17"), QStringLiteral("cxButton16")},
                           MessageRequest::Kind::Information};

/// A catalogue name without the blanks that fill it out to its fixed width.
QString trimmedName(const QVariant &name)
{
    QString s = name.toString();
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

/// A description compared and sorted as a Portuguese reader does: read as Windows-1252 under the
/// Brazilian Portuguese collation, which takes neither letter case nor accents into account
/// ("Sao Tome" is "São Tomé"). The server's own comparison of text without a character set tells
/// "É" from "E" and sorts it after "Z".
QString collated(const QString &expression, int length)
{
    return QStringLiteral("cast(") + expression + QStringLiteral(" as varchar(") + QString::number(length) +
           QStringLiteral(") character set win1252) collate win_ptbr");
}

/// The name a collector knows a table by: the caption of the fields that use it.
QString displayName(const QString &table)
{
    const catalogue::LookupList *list = catalogue::lookupList(table);
    return list ? list->name : table;
}

const QString kId = QStringLiteral("ID");
const QString kDescricao = QStringLiteral("DESCRICAO");
constexpr int kAnyLength = 250; // a description's length when the catalogue does not say

} // namespace

TablesPage::TablesPage(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection),
      Qtabela_(new Dataset(connection, QString(), QStringLiteral("TABELA"), this)),
      Qdados_(new Dataset(connection, QString(), kId, this))
{
    setObjectName(QStringLiteral("cxTabSheet3"));
    Qtabela_->setObjectName(QStringLiteral("Qtabela"));
    Qdados_->setObjectName(QStringLiteral("Qdados"));
    Qdados_->setCaption(kId, QStringLiteral("Nº"));
    Qdados_->setCaption(kDescricao, QStringLiteral("Descrição"));
    Qdados_->setAfterPost(Dataset::AfterPost::Rerun); // QdadosAfterPost: the table read again
    Qdados_->addBeforePost([this](Dataset &ds) { QdadosBeforePost(ds); });
    Qdados_->setInsertRunner(
        [this](const QString &sql, const QVariantList &params) { return insertNewRow(sql, params); });
    Qdados_->setDeleteRunner(
        [this](const QString &sql, const QVariantList &params) { return deleteUnusedRow(sql, params); });
    buildScreen();
}

QString TablesPage::tableListStatement(db::Connection &connection)
{
    // Older servers kept a column visivel on their table list that marked the lookup tables; a
    // catalogue that has it is listed by it. Firebird 3 refuses that column: there the lookup tables
    // are the user tables with both an ID and a DESCRICAO column.
    const bool hasVisivel = !connection
                                 .scalar(QStringLiteral("select first 1 1 from rdb$relation_fields\n"
                                                        "where rdb$relation_name = 'RDB$RELATIONS' and "
                                                        "rdb$field_name = 'VISIVEL'"))
                                 .isNull();
    if (hasVisivel)
        return QStringLiteral("select rdb$relation_name as tabela from rdb$relations\n"
                              "where rdb$system_flag=0 and visivel=1");
    return QStringLiteral("select r.rdb$relation_name as tabela from rdb$relations r\n"
                          "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null\n"
                          "and exists (select 1 from rdb$relation_fields f where f.rdb$relation_name = "
                          "r.rdb$relation_name and f.rdb$field_name = 'ID')\n"
                          "and exists (select 1 from rdb$relation_fields f where f.rdb$relation_name = "
                          "r.rdb$relation_name and f.rdb$field_name = 'DESCRICAO')\n"
                          "order by r.rdb$relation_name");
}

void TablesPage::openTableList()
{
    Qtabela_->openQuery(tableListStatement(connection_));
    // The picker names each table as its fields do, in alphabetical order; each entry keeps its
    // row of the table list.
    const int f = Qtabela_->fieldIndex(QStringLiteral("TABELA"));
    std::vector<std::pair<QString, int>> entries;
    for (int r = 0; r < Qtabela_->rowCount(); ++r)
        entries.emplace_back(displayName(trimmedName(Qtabela_->rowAt(r).value(f))), r);
    QCollator order(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::stable_sort(entries.begin(), entries.end(),
                     [&order](const auto &a, const auto &b) { return order.compare(a.first, b.first) < 0; });
    const QSignalBlocker quiet(cxLookupComboBox1);
    cxLookupComboBox1->clear();
    for (const auto &[name, row] : entries)
        cxLookupComboBox1->addItem(name, row);
    cxLookupComboBox1->setCurrentIndex(-1); // nothing chosen yet: "Ok" loads the first table listed
    if (!entries.empty())
        Qtabela_->moveTo(entries.front().second);
}

QString TablesPage::chosenTable() const
{
    return trimmedName(Qtabela_->value(QStringLiteral("TABELA")));
}

void TablesPage::cxLookupComboBox1PropertiesChange(int index)
{
    if (index < 0)
        return;
    guard(window(), [&] { Qtabela_->moveTo(cxLookupComboBox1->itemData(index).toInt()); });
    cxButton19Click();
}

void TablesPage::cxButton19Click()
{
    // The previous table's columns go first, whatever happens next: a new, empty grid.
    delete view_;
    view_ = new QTableView(cxGrid1);
    view_->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->layout()->addWidget(view_);
    Qdados_->close(); // a row still being typed is dropped
    loadedTable_ = chosenTable();
    descricaoLength_ = kAnyLength;
    guard(window(), [this] {
        // Qcampo: the columns of the table the list stands on, in their order in the table.
        const db::ResultSet campos = connection_.query(
            QStringLiteral("select a.rdb$field_name as campo, f.rdb$character_length as tamanho\n"
                           "from rdb$relation_fields a join rdb$fields f on f.rdb$field_name = a.rdb$field_source\n"
                           "where a.rdb$relation_name=?\n"
                           "order by a.rdb$field_position"),
            {loadedTable_});
        bool sortable = false;
        for (const db::Row &row : campos.rows)
            if (trimmedName(row.value(0)) == kDescricao) {
                sortable = true;
                if (row.value(1).toInt() > 0)
                    descricaoLength_ = row.value(1).toInt();
            }
        const QString table = loadedTable_.isEmpty() ? QString() : quoteIdentifier(loadedTable_);
        Qdados_->setTable(table);
        // The entries in the order of their descriptions, as the drop-down lists show them.
        Qdados_->openQuery(QStringLiteral("Select * from ") + table +
                           (sortable ? QStringLiteral("\norder by ") +
                                           collated(quoteIdentifier(kDescricao), descricaoLength_) +
                                           QStringLiteral(", ") + quoteIdentifier(kId)
                                     : QString()));

        std::vector<GridColumn> columns;
        for (const db::Row &row : campos.rows) {
            GridColumn c;
            c.field = trimmedName(row.value(0));
            c.caption = Qdados_->caption(c.field);
            c.readOnly = c.field == kId; // the database gives the key, and a saved one stays
            const db::Column *col = Qdados_->column(c.field);
            if (col && (col->type == db::ColumnType::Integer || col->type == db::ColumnType::BigInt))
                c.kind = GridColumn::Kind::Integer;
            columns.push_back(std::move(c));
        }
        auto *model = new DatasetModel(*Qdados_, std::move(columns), view_);
        model->setAutoEdit(true); // typing into a cell starts editing its row
        bindGrid(view_, model);
        // The columns fill the width; the number takes only what it needs.
        QHeaderView *header = view_->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Stretch);
        for (int c = 0; c < int(campos.rows.size()); ++c)
            if (trimmedName(campos.rows[size_t(c)].value(0)) == kId)
                header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    });
}

void TablesPage::QdadosBeforePost(Dataset &ds)
{
    if (ds.fieldIndex(kDescricao) >= 0 && ds.value(kDescricao).toString().trimmed().isEmpty()) {
        warn(window(), QStringLiteral("Descrição é um campo obrigatório!!"));
        refuseAt(view_);
    }
    if (ds.state() != Dataset::State::Edit || ds.value(kId).toString() == ds.oldValue(kId).toString())
        return;
    // The items keep an entry by its number: a saved entry keeps it.
    const catalogue::LookupUsage usage = usageOf(ds.oldValue(kId).toInt());
    warn(window(), usage.none() ? QStringLiteral("O Nº de uma entrada guardada não pode ser alterado!!")
                                : QStringLiteral("O Nº de uma entrada guardada não pode ser alterado: é usada por ") +
                                      usage.text() + QStringLiteral("!!"));
    refuseAt(view_);
}

catalogue::LookupUsage TablesPage::usageOf(int id) const
{
    catalogue::LookupUsage usage;
    if (const catalogue::LookupList *list = catalogue::lookupList(loadedTable_))
        connection_.inTransaction({}, [&](db::Transaction &t) { usage = catalogue::lookupUsage(t, *list, id); });
    return usage;
}

bool TablesPage::isDuplicate(db::Transaction &transaction, const QVariant &descricao) const
{
    const QString sql = QStringLiteral("select first 1 1 from ") + quoteIdentifier(loadedTable_) +
                        QStringLiteral("\nwhere ") + collated(quoteIdentifier(kDescricao), descricaoLength_) +
                        QStringLiteral(" = ") + collated(QStringLiteral("?"), descricaoLength_);
    return !transaction.query(sql, {descricao}, 1).empty();
}

db::ExecResult TablesPage::insertNewRow(const QString &sql, const QVariantList &params)
{
    const QVariant descricao = Qdados_->value(kDescricao);
    bool duplicate = false;
    db::ExecResult result;
    connection_.inTransaction({loadedTable_}, [&](db::Transaction &t) {
        duplicate = isDuplicate(t, descricao);
        if (!duplicate)
            result = t.execute(sql, params);
    });
    if (duplicate) { // told once the table is free again
        warn(window(), QStringLiteral("Atenção este registo já existe!!"));
        throw Refusal{};
    }
    return result;
}

db::ExecResult TablesPage::deleteUnusedRow(const QString &sql, const QVariantList &params)
{
    // The count and the delete in one transaction; a catalogue whose items refer to their entries by
    // foreign keys refuses too.
    const catalogue::LookupList *list = catalogue::lookupList(loadedTable_);
    catalogue::LookupUsage usage;
    db::ExecResult result;
    connection_.inTransaction({}, [&](db::Transaction &t) {
        if (list)
            usage = catalogue::lookupUsage(t, *list, Qdados_->value(kId).toInt());
        if (usage.none())
            result = t.execute(sql, params);
    });
    if (!usage.none()) {
        warn(window(),
             QStringLiteral("Esta entrada não pode ser eliminada: é usada por ") + usage.text() + QStringLiteral("!!"));
        throw Refusal{};
    }
    return result;
}

void TablesPage::buildScreen()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel3"));
    strip->setFixedHeight(33);
    auto *label = new QLabel(QStringLiteral("Tabela"), strip);
    cxLookupComboBox1 = new QComboBox(strip);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    cxLookupComboBox1->setFixedWidth(240);
    label->setBuddy(cxLookupComboBox1);
    cxButton19 = new QPushButton(QStringLiteral("Ok"), strip);
    cxButton19->setObjectName(QStringLiteral("cxButton19"));
    cxButton19->setAutoDefault(false);
    cxButton19->setFixedSize(60, 23);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    row->addWidget(label);
    row->addWidget(cxLookupComboBox1);
    row->addWidget(cxButton19);
    row->addStretch(1);
    connect(cxButton19, &QPushButton::clicked, this, [this] { cxButton19Click(); });
    connect(cxLookupComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int index) { cxLookupComboBox1PropertiesChange(index); });

    cxGrid1 = new QFrame(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto *gridLayout = new QVBoxLayout(cxGrid1);
    gridLayout->setContentsMargins(4, 0, 4, 2);
    view_ = new QTableView(cxGrid1); // no table yet: a grid without data
    view_->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    gridLayout->addWidget(view_);

    Panel4_ = new RecordBar(*Qdados_, kBar, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(strip);
    page->addWidget(cxGrid1, 1);
    page->addWidget(Panel4_);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setStyleSheet(look::styleSheet(QStringLiteral("QLabel { color: @text; font-family: Verdana; font-size: 8pt; }")));
    applyEditStyle(this);
}

} // namespace tal
