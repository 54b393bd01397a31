#pragma once
// The users page of the configuration: the accounts with their contact, function, three rights
// and a password set or changed through two password boxes. Passwords are stored as salted
// hashes, never as typed.

#include "ui/formkit/boundeditors.h"
#include "ui/formkit/recordbar.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QPushButton;

namespace tal {

/// cxTabSheet1 "Utilizadores": a record form over `utilizador`.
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

    void buildScreen();
    void showBox(Box box);
    void QutilizadorAfterScroll(Dataset &ds);
    void QutilizadorBeforePost(Dataset &ds);
    /// Stores the password typed twice in the open box, hashed; refuses (at `typed`) when the two differ.
    void takePassword(Dataset &ds, QLineEdit *typed, QLineEdit *confirmation, const QString &mismatch,
                      const QString &done);
    void QutilizadorAfterPost(Dataset &ds);
    bool cxButton8BeforeDelete();

    /// While no user holds all three rights (an empty table, or a catalogue from before rights
    /// were enforced) everyone may change this page, so that someone can grant them.
    bool openToEveryone() const;
    /// Saving or deleting here needs all three rights; a refusal shows the bar's own warning.
    bool mayChangeUsers();
    /// How many users other than `except` hold all three rights.
    int othersWithAllRights(const QVariant &except) const;

    db::Connection &connection_;
    Dataset *Qutilizador_;
    RecordBar *Panel34_ = nullptr;
    Box open_ = Box::None;

    BoundLineEdit *nome_ = nullptr;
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
