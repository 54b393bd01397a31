#pragma once
// The import dialog: which column of the spreadsheet fills which field of the form (guessed from
// the headings, chosen again by the collector), the descriptions the lookup lists lack with the
// offer to add them, a preview of the first rows with the problems of each, and "Importar", which
// writes every row or none.

#include "data/import/importer.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tal {

/// Runs the check pass over `importer`'s file, with a progress box that shows when it takes a
/// while; its "Cancelar" stops the check (Abort). Throws Warning as the check does.
void checkWithProgress(import::Importer &importer, QWidget *parent);

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    /// How long after the last change of a column's field the file is checked again: a field
    /// chosen by typing its first letters passes others on its way, and those are not checked.
    static constexpr int kSettleMs = 600;

    /// `importer` opened and checked once.
    explicit ImportDialog(import::Importer &importer, QWidget *parent = nullptr);

    /// "Importar": refused with a warning while the check stands in the way; otherwise every row
    /// is written, the summary shown, and the dialog closes.
    void btImportarClick();
    const import::WriteReport &written() const { return written_; }

private:
    void buildScreen();
    /// The collector chose another field for `column` (kSettleMs ago, or is about to import): no
    /// other column keeps it, and the file is checked again.
    void fieldChosen(int column);
    /// Takes a choice still settling at once.
    void settle();
    void showReport();

    import::Importer &importer_;
    import::WriteReport written_;
    QLabel *lbFicheiro_ = nullptr;
    QTableWidget *tbColunas_ = nullptr;
    std::vector<QComboBox *> fieldBoxes_;
    QCheckBox *ckAcrescentar_ = nullptr;
    QListWidget *lsFaltam_ = nullptr;
    QTableWidget *tbPrevisao_ = nullptr;
    QLabel *lbResumo_ = nullptr;
    QListWidget *lsProblemas_ = nullptr;
    QPushButton *btImportar_ = nullptr;
    QPushButton *btCancelar_ = nullptr;
    QTimer *settling_ = nullptr;
    int changedColumn_ = -1;
};

} // namespace tal
