#pragma once
// The data filter: coins or banknotes by up to fifteen criteria from the item and its acquisition
// history, each with its collection value (the sum of the retained history rows' commercial values)
// and a total under the list; a double-click opens the item in a record form of its own, and
// "Imprimir" prints the list with a summary of the criteria.

#include "data/db/dataset.h"
#include "records/itemform.h"
#include "search/resultsquery.h"

#include <QDialog>

class QTableView;

namespace tal {

class BarButton;
class CriteriaGrid;
class ResultsFooter;
class ResultsModel;

class TFfiltro : public QDialog {
    Q_OBJECT
public:
    explicit TFfiltro(db::Connection &connection, QWidget *parent = nullptr);
    /// `openers`: what the item forms it opens open from their bars.
    TFfiltro(db::Connection &connection, ItemFormOpeners openers, QWidget *parent = nullptr);
    ~TFfiltro() override;

    /// The list queries by name (`Qpais`); null when there is none.
    Dataset *listQuery(const QString &name) const;
    /// The names of the list queries in the order the form opens them.
    QStringList listQueryNames() const;
    ResultsModel &Qdados() { return *Qdados_; }
    CriteriaGrid &criteria() { return *cxVerticalGrid1; }
    /// The footer's text under "Valor Colecção".
    QString footerText() const;

    void FormCreate();
    void cxButton11Click(); ///< "Limpar"
    /// "Ver Dados"; false when it was abandoned or failed (the list is then empty).
    bool cxButton1Click();
    void cxButton2Click(); ///< "Imprimir"
    void cxGrid1DBTableView1DblClick();

    /// The statement of "Ver Dados" for the rows as they stand (the kind must be chosen), with the
    /// orderings the collector may choose and its key pass.
    ResultsQuery buildStatement() const;
    /// The criteria summary of the printout's page header, lines separated by carriage returns.
    QString criteriaSummary() const;
    /// The footer's count of the items listed ("12 registos").
    QString countText() const;

private:
    bool validRows();
    /// "Ver Dados": the rows from a cursor, the first drawn before the count and total are summed;
    /// for printing, every key in the order shown with the total in one pass, the rows then read by key.
    bool list(bool forPrinting);
    void showTotal(qint64 rows, const QVariant &total);

    db::Connection &connection_;
    ItemFormOpeners openers_;
    std::vector<Dataset *> lists_; // in opening order
    ResultsModel *Qdados_;
    CriteriaGrid *cxVerticalGrid1;
    BarButton *cxButton11;
    BarButton *cxButton1;
    BarButton *cxButton2;
    QTableView *cxGrid1DBTableView1;
    ResultsFooter *footer_;
    QVariant total_; // of the list on screen
};

} // namespace tal
