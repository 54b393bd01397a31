#pragma once
// The quick search: up to six criteria over the coins or the banknotes, as the item form that
// opened it serves; a double-click on a result moves that form.

#include "data/db/dataset.h"
#include "search/resultsquery.h"

#include <QDialog>
#include <QPointer>

class QTableView;

namespace tal {

class BarButton;
class CriteriaGrid;
class ItemForm;
struct ItemKind;
class ResultsFooter;
class ResultsModel;

class TFpesquisa : public QDialog {
    Q_OBJECT
public:
    /// A search of `kind`. `caller`: the main query a double-click moves, if any.
    TFpesquisa(db::Connection &connection, const ItemKind &kind, Dataset *caller = nullptr, QWidget *parent = nullptr);
    /// The search of the item form whose "Pesquisa" opened it: of its kind, moving its main query.
    TFpesquisa(db::Connection &connection, ItemForm &caller);
    ~TFpesquisa() override;

    /// Whether it searches the banknotes (else the coins).
    bool servesBanknotes() const;

    Dataset &Qpais() { return *Qpais_; }
    Dataset &Qvalor_cunhagem() { return *Qvalor_cunhagem_; }
    Dataset &Qmoeda_cunhagem() { return *Qmoeda_cunhagem_; }
    ResultsModel &Qpesquisa() { return *Qpesquisa_; }
    CriteriaGrid &criteria() { return *cxVerticalGrid1; }

    void FormShow();
    void cxButton1Click(); ///< "Limpar"
    void cxButton2Click(); ///< "Ver Dados"
    void cxGrid1DBTableView1DblClick();

    /// The statement "Ver Dados" runs, with its parameters, its ordering and the orderings the
    /// collector may choose.
    ResultsQuery buildStatement() const;
    /// The footer's count of the items listed ("12 registos").
    QString countText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool validRows();
    void showCount(const ResultsQuery &query);

    db::Connection &connection_;
    const ItemKind &kind_;
    QPointer<Dataset> caller_;
    Dataset *Qpais_;
    Dataset *Qvalor_cunhagem_;
    Dataset *Qmoeda_cunhagem_;
    ResultsModel *Qpesquisa_;
    CriteriaGrid *cxVerticalGrid1;
    BarButton *cxButton1;
    BarButton *cxButton2;
    QTableView *cxGrid1DBTableView1;
    ResultsFooter *footer_;
    bool shown_ = false;
};

} // namespace tal
