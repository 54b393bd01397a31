/*
 * Runs the import dialog's screen: the file's columns each paired with a field combo box, the
 * descriptions the lists lack, a preview of the first rows and a summary, all drawn from the
 * importer's current report. A combo change only restarts a single-shot timer. When the timer
 * fires, `settle` hands the last changed column to `fieldChosen`. That function frees the field
 * from any other column, stores the mapping, checks the file again with a progress box, and
 * restores the previous mapping if the check fails. `showReport` rebuilds every list and table
 * from scratch after each check or toggle, and "Importar" settles any pending choice before it
 * writes.
 */
#include "records/importdialog.h"

#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "ui/look/colours.h"
#include "ui/look/editstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tal {

namespace {

// Entry 0 of every field combo, so a combo's index is the mapping's field index plus one; mapping
// value -1 means the column fills nothing.
const QString kNothing = QStringLiteral("(não importar)");

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Progress is scaled to 0..1000, so 250 of 1000 bytes done shows 250, and a zero total shows 0.
// The callback returns false once "Cancelar" is pressed.
void checkWithProgress(import::Importer &importer, QWidget *parent)
{
    QProgressDialog progress(QStringLiteral("A verificar o ficheiro…"), QStringLiteral("Cancelar"), 0, 1000, parent);
    progress.setWindowModality(Qt::WindowModal);
    // The box appears only if the check runs past 800 ms. Without auto-reset it does not reset
    // itself on reaching 1000.
    progress.setMinimumDuration(800);
    progress.setAutoReset(false);
    importer.check([&](qint64 done, qint64 total) {
        progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
        return !progress.wasCanceled();
    });
}

ImportDialog::ImportDialog(import::Importer &importer, QWidget *parent) : QDialog(parent), importer_(importer)
{
    setObjectName(QStringLiteral("Fimportar"));
    setWindowTitle(QStringLiteral("Importar %1 de uma folha de cálculo").arg(importer.target().noun));
    buildScreen();
    // The importer arrives already checked, so its report can be shown at once.
    showReport();
}

void ImportDialog::buildScreen()
{
    const import::ImportTarget &target = importer_.target();
    lbFicheiro_ = new QLabel(this);
    lbFicheiro_->setObjectName(QStringLiteral("lbFicheiro"));
    lbFicheiro_->setText(QStringLiteral("Ficheiro: %1 (%2)")
                             .arg(QFileInfo(importer_.path()).fileName(), importer_.format().description()));

    // Each combo change restarts this timer, so only a field left in place for kSettleMs gets
    // checked.
    settling_ = new QTimer(this);
    settling_->setSingleShot(true);
    settling_->setInterval(kSettleMs);
    connect(settling_, &QTimer::timeout, this, &ImportDialog::settle);

    // Each column of the file, and the field it fills.
    tbColunas_ = new QTableWidget(int(importer_.headings().size()), 2, this);
    tbColunas_->setObjectName(QStringLiteral("tbColunas"));
    tbColunas_->setHorizontalHeaderLabels({QStringLiteral("Coluna do ficheiro"), QStringLiteral("Campo da ficha")});
    tbColunas_->verticalHeader()->hide();
    tbColunas_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tbColunas_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    QStringList fieldNames{kNothing};
    for (const import::ImportField &f : target.fields)
        fieldNames << f.label;
    for (int c = 0; c < importer_.headings().size(); ++c) {
        const QString heading = importer_.headings()[c].trimmed();
        tbColunas_->setItem(c, 0, readOnlyItem(heading.isEmpty() ? QStringLiteral("(coluna %1)").arg(c + 1) : heading));
        auto *box = new QComboBox(tbColunas_);
        box->setObjectName(QStringLiteral("cbCampo%1").arg(c + 1));
        box->addItems(fieldNames);
        // Shifted by one for the `kNothing` entry.
        box->setCurrentIndex(importer_.mapping()[size_t(c)] + 1);
        // Only the latest changed column is remembered. If two columns change within the settling
        // time, only the second is passed on.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c] {
            changedColumn_ = c;
            settling_->start();
        });
        tbColunas_->setCellWidget(c, 1, box);
        fieldBoxes_.push_back(box);
    }

    // The descriptions the lists lack.
    ckAcrescentar_ = new QCheckBox(this);
    ckAcrescentar_->setObjectName(QStringLiteral("ckAcrescentar"));
    ckAcrescentar_->setChecked(importer_.addMissing());
    // Changes how the summary reads without a new check.
    connect(ckAcrescentar_, &QCheckBox::toggled, this, [this](bool on) {
        importer_.setAddMissing(on);
        showReport();
    });
    lsFaltam_ = new QListWidget(this);
    lsFaltam_->setObjectName(QStringLiteral("lsFaltam"));

    tbPrevisao_ = new QTableWidget(this);
    tbPrevisao_->setObjectName(QStringLiteral("tbPrevisao"));
    tbPrevisao_->verticalHeader()->hide();
    tbPrevisao_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbPrevisao_->setSelectionBehavior(QAbstractItemView::SelectRows);

    lbResumo_ = new QLabel(this);
    lbResumo_->setObjectName(QStringLiteral("lbResumo"));
    lbResumo_->setWordWrap(true);
    lsProblemas_ = new QListWidget(this);
    lsProblemas_->setObjectName(QStringLiteral("lsProblemas"));
    lsProblemas_->setMaximumHeight(96);

    btImportar_ = new QPushButton(QStringLiteral("Importar"), this);
    btImportar_->setObjectName(QStringLiteral("btImportar"));
    btImportar_->setDefault(true);
    connect(btImportar_, &QPushButton::clicked, this, &ImportDialog::btImportarClick);
    btCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar_->setObjectName(QStringLiteral("btCancelar"));
    // Enter therefore goes to "Importar", the default button.
    btCancelar_->setAutoDefault(false);
    connect(btCancelar_, &QPushButton::clicked, this, &QDialog::reject);

    auto *columns = new QVBoxLayout;
    columns->addWidget(caption(QStringLiteral("Colunas do ficheiro e campos que preenchem"), this));
    columns->addWidget(tbColunas_);
    auto *missing = new QVBoxLayout;
    missing->addWidget(caption(QStringLiteral("Descrições que faltam nas listas"), this));
    missing->addWidget(lsFaltam_);
    missing->addWidget(ckAcrescentar_);
    auto *upper = new QHBoxLayout;
    upper->addLayout(columns, 3);
    upper->addLayout(missing, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btImportar_);
    buttons->addWidget(btCancelar_);

    auto *page = new QVBoxLayout(this);
    page->addWidget(lbFicheiro_);
    page->addLayout(upper, 2);
    page->addWidget(caption(QStringLiteral("Primeiras linhas, como serão importadas"), this));
    page->addWidget(tbPrevisao_, 3);
    page->addWidget(lbResumo_);
    page->addWidget(lsProblemas_);
    page->addLayout(buttons);
    applyEditStyle(this);
    resize(900, 640);
}

void ImportDialog::settle()
{
    // `exchange` clears `changedColumn_` before the check runs, so a second `settle` with nothing
    // pending does nothing.
    settling_->stop();
    if (changedColumn_ >= 0)
        fieldChosen(std::exchange(changedColumn_, -1));
}

void ImportDialog::fieldChosen(int column)
{
    const std::vector<int> before = importer_.mapping();
    // -1 when the combo shows "(não importar)".
    const int field = fieldBoxes_[size_t(column)]->currentIndex() - 1;
    std::vector<int> mapping;
    for (size_t c = 0; c < fieldBoxes_.size(); ++c) {
        QComboBox *box = fieldBoxes_[c];
        // Example: if column 2 takes field 4 while column 0 also had field 4, column 0 drops to
        // "(não importar)" and the mapping has -1 there. The signal blocker keeps that drop from
        // restarting the timer.
        if (int(c) != column && field >= 0 && box->currentIndex() - 1 == field) {
            const QSignalBlocker quiet(box); // one field, one column: the other lets it go
            box->setCurrentIndex(0);
        }
        // Read after any reset, so the mapping holds each field at most once.
        mapping.push_back(box->currentIndex() - 1);
    }
    importer_.setMapping(mapping);
    if (!guard(this, [this] { checkWithProgress(importer_, this); })) {
        // The file cannot be taken with these fields (the warning said why), or the check was
        // stopped: the fields as they were, and the file checked again with them.
        for (size_t c = 0; c < fieldBoxes_.size(); ++c) {
            const QSignalBlocker quiet(fieldBoxes_[c]);
            fieldBoxes_[c]->setCurrentIndex(before[c] + 1);
        }
        importer_.setMapping(before);
        // If even the earlier mapping cannot be checked, the dialog is rejected. `btImportarClick`
        // tests `isVisible` for this case.
        if (!guard(this, [this] { checkWithProgress(importer_, this); })) {
            reject();
            return;
        }
    }
    showReport();
}

void ImportDialog::showReport()
{
    const import::CheckReport &report = importer_.report();
    const import::ImportTarget &target = importer_.target();

    // The preview: the row's number, the columns that fill a field, and what is wrong with it.
    QStringList headers{QStringLiteral("Linha"), QStringLiteral("Problemas")};
    for (const int f : importer_.mapping())
        if (f >= 0)
            headers << target.fields[size_t(f)].label;
    // Items and headers go, so the preview is rebuilt in full for the current mapping.
    tbPrevisao_->clear();
    tbPrevisao_->setColumnCount(int(headers.size()));
    tbPrevisao_->setHorizontalHeaderLabels(headers);
    tbPrevisao_->setRowCount(int(report.preview.size()));
    for (int r = 0; r < int(report.preview.size()); ++r) {
        const import::PreviewRow &row = report.preview[size_t(r)];
        QStringList cells{QString::number(row.row), (row.problems + row.notes).join(QStringLiteral("; "))};
        cells << row.cells;
        // Problems outrank notes for the shade; an invalid colour leaves the cell unshaded.
        const QColor shade = !row.problems.isEmpty() ? look::kProblem : !row.notes.isEmpty() ? look::kNotice : QColor();
        for (int c = 0; c < int(cells.size()); ++c) {
            auto *item = readOnlyItem(cells[c]);
            item->setToolTip(cells[c]);
            if (shade.isValid())
                item->setBackground(shade);
            tbPrevisao_->setItem(r, c, item);
        }
    }
    tbPrevisao_->resizeColumnsToContents();
    // The problems narrow enough to leave the row's values in sight; each whole in its tip.
    tbPrevisao_->setColumnWidth(1, std::min(tbPrevisao_->columnWidth(1), 280));

    lsFaltam_->clear();
    for (const import::MissingDescriptions &m : report.missing)
        for (const QString &text : m.texts)
            lsFaltam_->addItem(m.list + QStringLiteral(": ") + text);
    const qint64 missing = report.missingCount();
    ckAcrescentar_->setText(missing == 1
                                ? QStringLiteral("Acrescentar às listas a descrição que falta")
                                : QStringLiteral("Acrescentar às listas as %1 descrições que faltam").arg(missing));
    // With nothing missing, the checkbox cannot be changed.
    ckAcrescentar_->setEnabled(missing > 0);

    lsProblemas_->clear();
    for (const import::RowProblem &p : report.problems)
        lsProblemas_->addItem(QStringLiteral("Linha %1: %2").arg(p.row).arg(p.text));
    // The report lists fewer problems than it counts. With 120 counted and 100 listed, one last
    // line reads "… e mais 20 problemas."
    if (report.problemCount > qint64(report.problems.size()))
        lsProblemas_->addItem(
            QStringLiteral("… e mais %1 problemas.").arg(report.problemCount - qint64(report.problems.size())));
    // Hidden when the file has no problems.
    lsProblemas_->setVisible(report.problemCount > 0);

    const QString refusal = importer_.refusal();
    // Any refusal follows the summary after a single space.
    lbResumo_->setText(report.summary(importer_.addMissing(), target.noun) +
                       (refusal.isEmpty() ? QString() : QLatin1Char(' ') + refusal));
}

void ImportDialog::btImportarClick()
{
    // A choice still inside the settling time is checked before anything is written.
    settle();
    if (!isVisible())
        return; // the check of the last choice was stopped
    if (const QString refusal = importer_.refusal(); !refusal.isEmpty()) {
        warn(this, refusal);
        return;
    }
    // `written_` keeps the write's report for `written()` and for the message below.
    if (!guard(this, [this] { written_ = importer_.write(); })) {
        // Nothing was written; the file is read again, as it is now.
        guard(this, [this] { checkWithProgress(importer_, this); });
        // The dialog stays open with the report of the fresh check.
        showReport();
        return;
    }
    inform(this, written_.summary(importer_.target().noun));
    accept();
}

} // namespace tal
