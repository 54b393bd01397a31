#pragma once
// The users page of the configuration: the accounts with their contact, function, three rights
// and a password set or changed through two password boxes. Passwords are stored as salted
// hashes, never as typed, and never shown.

#include "data/auth/accounts.h"
#include "ui/formkit/boundeditors.h"
#include "ui/formkit/recordbar.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QPushButton;

namespace tal {

/// cxTabSheet1 "Utilizadores": a record form over `utilizador`.
///
/// One rule at every step that changes the accounts ("Novo", "Editar", "Guardar", "Eliminar"):
/// it needs all three rights as the catalogue holds them now (everyone has them while no user
/// does). Without them a user may still "Editar" his own row, and there change only his password.
class UsersPage : public QWidget {
    Q_OBJECT
public:
    UsersPage(db::Connection &connection, QWidget *parent = nullptr);

    Dataset &Qutilizador() const { return *Qutilizador_; }
    RecordBar &bar() const { return *Panel34_; }

    /// Runs after every save of a user (the main form's login list is re-read).
    std::function<void()> afterUserSaved;

    /// Opens the users in key order; the first is current.
    void open();

    /// Shows the box of the current mode at 76 pixels from the page's left edge, only while a
    /// user is being edited or added.
    void cxButton_passClick();

private:
    enum class Box { None, Create, Change };
    /// What the password button does on the current row: give a first password, change one's own
    /// (the current one asked), or set another user's anew or empty it (an administrator, who is
    /// not asked for it).
    enum class Mode { Create, Change, Reset };

    void buildScreen();
    void showBox(Box box);
    void QutilizadorAfterScroll(Dataset &ds);
    void QutilizadorBeforePost(Dataset &ds);
    /// Stores the password typed twice in the open box, hashed; refuses (at `typed`) when the two differ.
    void takePassword(Dataset &ds, QLineEdit *typed, QLineEdit *confirmation, const QString &mismatch,
                      const QString &done);
    void QutilizadorAfterPost(Dataset &ds);

    /// The page's rule, read now: true for a user with all three rights (or anyone while nobody has
    /// them); otherwise says which rights are missing and returns false.
    bool mayManage();
    /// The bar's question for "Novo", "Editar" and "Eliminar": the page's rule, but "Editar" on
    /// one's own row is always allowed, for the password alone when the rule refuses.
    bool permits(Right right);
    bool isOwnRow() const;
    /// While on, only the password can change: the other editors refuse typing and the save
    /// writes the password alone.
    void setOwnPasswordOnly(bool on);
    /// The writes of a user row, through the accounts (insert and update; delete).
    db::ExecResult saveRow(const QString &sql, const QVariantList &params);
    db::ExecResult removeRow(const QString &sql, const QVariantList &params);

    db::Connection &connection_;
    Accounts accounts_;
    Dataset *Qutilizador_;
    RecordBar *Panel34_ = nullptr;
    Box open_ = Box::None;
    Mode mode_ = Mode::Create;
    bool ownPasswordOnly_ = false;

    BoundLineEdit *nome_ = nullptr;
    BoundLineEdit *contacto_ = nullptr;
    BoundLineEdit *funcao_ = nullptr;
    QGroupBox *permissoes_ = nullptr;
    QPushButton *cxButton_pass = nullptr;
    QGroupBox *cxcriar_password = nullptr;
    QGroupBox *cxaltera_password = nullptr;
    QLineEdit *cxpass = nullptr;
    QLineEdit *cxpass1 = nullptr;
    QLineEdit *cxold_pass = nullptr;
    QLineEdit *cxnewpass = nullptr;
    QLineEdit *cxnewpass1 = nullptr;
};

} // namespace tal
