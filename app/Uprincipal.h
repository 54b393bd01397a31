#pragma once
// The main window: the one database connection of the program, the login panel and the side bar
// from which every area opens.

#include "app/inifile.h"
#include "data/db/fbclient.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace tal {

class LoginPanel;

/// Fprincipal: owns IBODatabase1, shows the login panel, then the side bar; asks before closing.
class TFprincipal : public QWidget {
    Q_OBJECT
public:
    /// The side-bar items by tag, top to bottom.
    enum Tag { Moeda = 1, Nota = 7, Contactos = 3, Filtro = 6, Config = 5, Manual = 8, Sair = 4 };

    /// The database the connection names until ini.ini gives one.
    static QString defaultDatabase();
    /// The maker's web page, opened by a click on the credit lines.
    static QUrl makerPage();

    /// Creates the window and runs FormCreate: opens the user list (the first connection attempt)
    /// and makes sure the photo store exists.
    explicit TFprincipal(QWidget *parent = nullptr);
    ~TFprincipal() override;

    /// The program's single connection; every form's queries go through it.
    db::Connection &IBODatabase1() { return IBODatabase1_; }

    /// Runs Qutilizador again ("select * from utilizador" / "order by cod_utilizador") and refills
    /// the login list, keeping the chosen user when still there. Throws what the connection throws
    /// (the list is left empty then).
    void rerunQutilizador();

    /// What a side-bar item opens: normally a new instance of the area's form, shown modally and
    /// destroyed when it closes. Tags without an opener do nothing.
    void setAreaOpener(int tag, std::function<void()> opener);
    /// The usual opener for a form constructed as Form(IBODatabase1(), args..., parent): a new
    /// instance each time, exec(), destroyed when it returns (so the form must not delete itself on
    /// close). The arguments are copied into the opener.
    template <typename Form, typename... Args> void setAreaForm(int tag, Args... args)
    {
        setAreaOpener(tag, [this, args...] {
            Form form(IBODatabase1(), args..., this);
            form.exec();
        });
    }

    /// Where the login panel goes for a window whose outer size (frame included) is `outer`:
    /// top = [H / 2] - 120, left = [W / 2] - 172, halves rounded to the even neighbour.
    static QPoint panelPosition(QSize outer);

    /// Runs once the login is made and the side bar shown (the daily backup starts there).
    std::function<void()> afterLogin;

    /// Whether the login has been made (panel hidden, side bar shown).
    bool loggedIn() const { return loggedIn_; }

    /// Ends the run without the exit question, as its "Sim" does: every modal form and box gives
    /// way, the main window closes and the event loop returns. For the desktop's logout or
    /// shutdown, SIGTERM and Ctrl-C.
    void endRun();
    bool ending() const { return ending_; }

    // Handlers, named after their controls and events.
    void FormCreate();
    void IBODatabase1BeforeConnect(db::Connection &connection);
    void IBODatabase1Error(const db::DbError &error);
    void cxButton1Click();
    void Image2Click();
    void Barra_menusItemClick(int tag);

protected:
    void showEvent(QShowEvent *event) override;     // FormShow
    void resizeEvent(QResizeEvent *event) override; // FormResize
    void closeEvent(QCloseEvent *event) override;   // FormClose

private:
    void buildLoginPanel();
    void buildSideBar();
    void FormShow();
    void FormResize();
    /// The login check against the catalogue's accounts, the one call "Ok" makes: true when the
    /// chosen user may enter (the session then says who it is and what it may do).
    bool checkLogin();
    void enter();
    void openManual();

    db::Connection IBODatabase1_;
    ini::MemTable dxMem_ini;
    QHash<int, std::function<void()>> openers_;
    bool loggedIn_ = false;
    bool ending_ = false;

    LoginPanel *Panel1 = nullptr;
    QComboBox *cxutilizador = nullptr; // the panel's user list and password, which a login reads
    QLineEdit *cxpassword = nullptr;
    QScrollArea *Barra_menus = nullptr;
    QList<QToolButton *> sideBarItems_; // top to bottom
};

} // namespace tal
