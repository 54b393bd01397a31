#pragma once
// The lookup-tables page of the configuration: one generic grid over any lookup table of the
// catalogue, rebuilt with one column per table column, refusing a new row whose description the
// table already holds, a blank description, a saved entry's new number and the delete of an entry
// in use.

#include "data/catalogue/lookuplists.h"
#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/recordbar.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QPushButton;
class QTableView;

namespace tal {

/// cxTabSheet3 "Tabelas".
class TablesPage : public QWidget {
    Q_OBJECT
public:
    TablesPage(db::Connection &connection, QWidget *parent = nullptr);

    /// The table list: one row per lookup table, its name in `TABELA`.
    Dataset &Qtabela() const { return *Qtabela_; }
    /// The chosen table's rows, closed until a table is loaded.
    Dataset &Qdados() const { return *Qdados_; }
    RecordBar &bar() const { return *Panel4_; }
    /// The grid's table view; a new one at every load.
    QTableView *cxGrid1DBTableView1() const { return view_; }

    /// Reads the table list, once, when the form opens.
    void openTableList();
    /// Loads the table on which the table list stands ("Ok").
    void cxButton19Click();
    /// A change of the picker's choice: that table becomes current and is loaded.
    void cxLookupComboBox1PropertiesChange(int index);

    /// The statement that lists the lookup tables in this catalogue (decided from the catalogue).
    static QString tableListStatement(db::Connection &connection);

private:
    void buildScreen();
    /// The current table's name as the catalogue keeps it, without the blanks that fill it out.
    QString chosenTable() const;
    /// Every saved row: a description that is not blank, and the number it was saved under.
    void QdadosBeforePost(Dataset &ds);
    /// How many items use entry `id` of the loaded table (none for a table that is no lookup list).
    catalogue::LookupUsage usageOf(int id) const;
    /// The duplicate-description check of a new row, inside the transaction that writes it: true
    /// when the table holds the description already, letter case and accents aside.
    bool isDuplicate(db::Transaction &transaction, const QVariant &descricao) const;
    /// Writes a new row unless its description is there already, the check and the write under
    /// one reservation of the table, so that two collectors cannot both add the same one.
    db::ExecResult insertNewRow(const QString &sql, const QVariantList &params);
    /// Deletes the current entry unless an item or a history row uses it; the message says how many.
    db::ExecResult deleteUnusedRow(const QString &sql, const QVariantList &params);

    db::Connection &connection_;
    Dataset *Qtabela_;
    Dataset *Qdados_;
    QString loadedTable_; // as the catalogue keeps it
    int descricaoLength_ = 0;
    RecordBar *Panel4_ = nullptr;
    QComboBox *cxLookupComboBox1 = nullptr;
    QPushButton *cxButton19 = nullptr;
    QFrame *cxGrid1 = nullptr;
    QTableView *view_ = nullptr;
};

} // namespace tal
