#pragma once
// Panel1, the login panel in the middle of the main window: the logo; the box "LOGIN" with the
// user list, the password and "Ok"; the credit lines, which open the maker's page; and under the
// box, why the list may be empty. Enter goes from the list to the password and from there (or on
// a focused "Ok") logs in. What a login checks is the main window's business.

#include <QFrame>
#include <QUrl>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tal {

class LoginPanel : public QFrame {
    Q_OBJECT
public:
    /// `makerPage`: the page the credit lines name and open.
    LoginPanel(const QUrl &makerPage, QWidget *parent);

    /// `cxutilizador`: the users, each with its COD_UTILIZADOR as data.
    QComboBox *userList() const { return cxutilizador; }
    /// `cxpassword`: shows each typed character as '*'.
    QLineEdit *passwordBox() const { return cxpassword; }

    /// Says under the box why the list may be empty (the server could not be reached, or refused).
    void showServerProblem(const QString &why);
    void hideServerProblem();

signals:
    /// "Ok": clicked, or Enter in the password or on the focused button.
    void loginRequested();
    /// A click on the credit lines.
    void makerPageRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *cxutilizador = nullptr;
    QLineEdit *cxpassword = nullptr;
    QPushButton *cxButton1 = nullptr;
    QLabel *Label_servidor = nullptr;
};

} // namespace tal
