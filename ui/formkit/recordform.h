#pragma once
// The window every record form is: a fixed-size dialog over the main window, the Enter-to-next
// rule, and the question before closing over unsaved changes.

#include "data/db/dataset.h"

#include <QDialog>
#include <QPointer>

#include <vector>

namespace tal {

class RecordForm : public QDialog {
    Q_OBJECT
public:
    explicit RecordForm(QWidget *parent = nullptr);

    /// Datasets whose pending rows the close question looks at, in saving order (item before history).
    void watch(Dataset &dataset) { watched_.push_back(&dataset); }
    /// Enter moves the focus to the next control in tab order (wrapping), except in `keepEnter`.
    void setEnterMovesFocus(bool on) { enterMovesFocus_ = on; }
    void keepEnterIn(QWidget *widget) { keepEnter_.push_back(widget); }
    /// A control that Tab reaches but Enter passes over on its way to the next one.
    void skipOnEnter(QWidget *widget) { skipOnEnter_.push_back(widget); }
    /// The opening step, run once as the form is first shown (before it is drawn).
    virtual void FormShow() {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

    /// The form's key handler (`FormKeyDown`): sees every key before the focused control.
    bool FormKeyDown(QKeyEvent *event, QWidget *receiver);

private:
    /// Asks about unsaved changes; false keeps the form open.
    bool mayClose();

    std::vector<QPointer<Dataset>> watched_;
    std::vector<QPointer<QWidget>> keepEnter_;
    std::vector<QPointer<QWidget>> skipOnEnter_;
    bool enterMovesFocus_ = true;
    bool opened_ = false;
};

} // namespace tal
