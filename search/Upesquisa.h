#pragma once
// The quick search: up to six criteria over the coins (or, opened from the banknote form, the
// banknotes); a double-click on a result moves the record form that opened the search.

#include "data/db/dataset.h"
#include "search/resultsquery.h"

#include <QDialog>
#include <QPointer>

class QTableView;

namespace tal {

class BarButton;
class CriteriaGrid;
class ResultsFooter;
class ResultsModel;

class TFpesquisa : public QDialog {
    Q_OBJECT
public:
    /// `caller`: the main query of the record form whose "Pesquisa" opened the search (moved by a
    /// double-click); `parent` is that form.
    TFpesquisa(db::Connection &connection, Dataset *caller = nullptr, QWidget *parent = nullptr);
    ~TFpesquisa() override;

    /// Whether the search context says banknotes.
    static bool servesBanknotes();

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
