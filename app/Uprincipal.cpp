#include "Uprincipal.h"
#include "app/loginpanel.h"
#include "app/openfailuremessage.h"

#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "data/auth/accounts.h"
#include "data/auth/session.h"
#include "data/db/cataloguelocation.h"
#include "ui/formkit/serverwait.h"
#include "ui/formkit/sidebarkeys.h"
#include "ui/look/artwork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tal {

namespace {

QString qutilizadorSql()
{
    return QStringLiteral("select * from utilizador\n"
                          "order by cod_utilizador");
}

/// [n / 2] with a half going to the even neighbour.
int halfToEven(int n)
{
    int q = n / 2;
    if (n % 2 != 0 && q % 2 != 0)
        q += n > 0 ? 1 : -1;
    return q;
}

} // namespace

QString TFprincipal::defaultDatabase()
{
    return QStringLiteral("C:\\desenvolvimento\\Talerium\\BD.GDB");
}

QUrl TFprincipal::makerPage()
{
    return QUrl(QStringLiteral("https://talerium.example.org"));
}

TFprincipal::TFprincipal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fprincipal"));
    setWindowTitle(QString()); // the window carries no caption; the application's title is "Talerium"
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(887, 647);
    move(0, 0);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The connection's account comes from Credentials::fromEnvironment(), set by Connection itself.
    IBODatabase1_.setDatabase(defaultDatabase());
    IBODatabase1_.beforeConnect = [this](db::Connection &c) { IBODatabase1BeforeConnect(c); };
    IBODatabase1_.onError = [this](const db::DbError &e) { IBODatabase1Error(e); };
    // Calls to the server run beside the window, which shows a wait box when one takes a while.
    installServerWait(IBODatabase1_, [this]() -> QWidget * {
        QWidget *modal = QApplication::activeModalWidget();
        return modal ? modal : this;
    });

    buildSideBar();
    buildLoginPanel();
    FormCreate();
}

TFprincipal::~TFprincipal() = default;

void TFprincipal::buildLoginPanel()
{
    Panel1 = new LoginPanel(makerPage(), this);
    cxutilizador = Panel1->userList();
    cxpassword = Panel1->passwordBox();
    connect(Panel1, &LoginPanel::loginRequested, this, [this] { cxButton1Click(); });
    connect(Panel1, &LoginPanel::makerPageRequested, this, [this] { Image2Click(); });
    Panel1->raise();
}

void TFprincipal::buildSideBar()
{
    struct Item {
        int tag;
        const char *picture;
        const char *words;
    };
    static const Item items[] = {
        {Moeda, "fm", "Ficha Moeda"},   {Nota, "fn", "Ficha Nota"},          {Contactos, "fc", "Ficha Contacto"},
        {Filtro, "ft", "Filtro Dados"}, {Config, "config", "Configurações"}, {Manual, "ms", "Manual Soft."},
        {Sair, "sair", "Sair"},
    };

    Barra_menus = new QScrollArea(this);
    Barra_menus->setObjectName(QStringLiteral("Barra_menus"));
    Barra_menus->setFixedWidth(129);
    Barra_menus->setFrameShape(QFrame::NoFrame);
    Barra_menus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Barra_menus->setWidgetResizable(true);
    Barra_menus->setFocusPolicy(Qt::NoFocus); // the items take the focus, not the area around them
    Barra_menus->setStyleSheet(QStringLiteral(
        "QScrollArea#Barra_menus, QWidget#Barra_menusGroup { background-color: black; }\n"
        "QToolButton { background-color: transparent; border: none; padding: 0px; }\n"
        "QScrollBar:vertical { background: black; width: 8px; margin: 0px; }\n"
        "QScrollBar::handle:vertical { background: rgb(90, 90, 90); min-height: 30px; border-radius: 4px; }\n"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }\n"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));

    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("Barra_menusGroup"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    for (const Item &item : items) {
        auto *button = sideBarItem(group, QString::fromLatin1(item.picture), QString::fromUtf8(item.words), item.tag);
        const int tag = item.tag;
        connect(button, &QToolButton::clicked, this, [this, tag] { Barra_menusItemClick(tag); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        sideBarItems_ << button;
    }
    column->addStretch(1);
    enableSideBarKeys(sideBarItems_);
    Barra_menus->setWidget(group);
    Barra_menus->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Barra_menus);
    layout->addStretch(1);
}

void TFprincipal::FormCreate()
{
    const bool opened = guard(this, [this] { rerunQutilizador(); });
    if (!opened)
        return; // the photo store is not looked at in a run that could not reach the database
    const QString base = programDataFolder();
    QDir folder(base);
    if (base != applicationFolder())
        folder.mkpath(QStringLiteral(".")); // the data folder of an installed program may not exist yet
    if (!folder.exists(QStringLiteral("imagens")))
        folder.mkdir(QStringLiteral("imagens")); // a failure is not reported
}

void TFprincipal::rerunQutilizador()
{
    const QVariant chosen = cxutilizador->currentData();
    cxutilizador->clear();
    const db::ResultSet users = IBODatabase1_.query(qutilizadorSql());
    const int key = users.indexOf(QStringLiteral("COD_UTILIZADOR"));
    const int name = users.indexOf(QStringLiteral("NOME"));
    for (const db::Row &row : users.rows)
        cxutilizador->addItem(row.value(name).toString(), row.value(key));
    const int again = chosen.isValid() ? cxutilizador->findData(chosen) : -1;
    cxutilizador->setCurrentIndex(again >= 0 ? again : (cxutilizador->count() > 0 ? 0 : -1));
    Panel1->hideServerProblem();
}

void TFprincipal::IBODatabase1BeforeConnect(db::Connection &connection)
{
    dxMem_ini.load(QDir::current().absoluteFilePath(QStringLiteral("ini.ini")));
    const QString database = dxMem_ini.firstCaminhoBd();
    if (!database.isEmpty())
        connection.setDatabase(database);
#ifndef Q_OS_WIN
    if (db::CatalogueLocation(connection.database()).isWindowsDrivePath()) {
        // A path such as C:\BD.GDB names a file on a Windows machine's own disk, which this
        // computer cannot have: it is not found here (the client would try it as a server's name).
        warn(this, QStringLiteral("Base de dados não foi encontrada!!"));
        throw Abort{};
    }
#endif
}

void TFprincipal::IBODatabase1Error(const db::DbError &error)
{
    // Before the login the panel keeps saying why the list may be empty (the box has said it once).
    if (!loggedIn_) {
        QString why;
        if (error.isUnreachable() || error.isLostConnection())
            why = QStringLiteral("Servidor inacessível: carregue em \"Ok\" quando voltar");
        else if (error.isLoginRefused())
            why = QStringLiteral("O servidor recusou ISC_USER / ISC_PASSWORD");
        if (!why.isEmpty())
            Panel1->showServerProblem(why);
    }
    // A copied catalogue that is not what it should be: what the file is and the way through.
    const QString failure =
        openFailureMessage(db::OpenFailure::of(error), QDir::current().absoluteFilePath(QStringLiteral("ini.ini")));
    if (!failure.isEmpty()) {
        warn(this, failure);
        throw Abort{};
    }
    // Only a catalogue that is not there gets this warning; a full disk, a file in use or a missing
    // permission reach the error box of the action with their own message (see describe()).
    if (!error.isNotFound())
        return;
    warn(this, QStringLiteral("Base de dados não foi encontrada!!"));
    throw Abort{};
}

void TFprincipal::setAreaOpener(int tag, std::function<void()> opener)
{
    openers_.insert(tag, std::move(opener));
}

QPoint TFprincipal::panelPosition(QSize outer)
{
    return {halfToEven(outer.width()) - 172, halfToEven(outer.height()) - 120};
}

void TFprincipal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFprincipal::FormShow()
{
    if (!loggedIn_)
        cxutilizador->setFocus();
}

void TFprincipal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFprincipal::FormResize()
{
    // The panel is placed by the outer size of the window, title bar and borders included.
    Panel1->move(panelPosition(frameGeometry().size()));
}

void TFprincipal::cxButton1Click()
{
    bool accepted = false;
    guard(this, [&] { accepted = checkLogin(); });
    if (accepted)
        enter();
}

bool TFprincipal::checkLogin()
{
    const QVariant key = cxutilizador->currentData();
    switch (Accounts(IBODatabase1_).logIn(key, cxpassword->text())) {
    case Accounts::Login::Accepted:
        return true;
    case Accounts::Login::WrongPassword:
        warn(this, QStringLiteral("Password errada!!"));
        cxpassword->clear();
        cxpassword->setFocus();
        return false;
    case Accounts::Login::UnknownUser:
        break;
    }
    if (!key.isValid()) {
        // The list is empty after a start that could not reach the server, which answers now: the
        // list is filled and its first user (the one a start shows) is checked as chosen.
        rerunQutilizador();
        if (const QVariant first = cxutilizador->currentData(); first.isValid())
            return checkLogin();
    }
    // The user is gone meanwhile: show the users as they are now and let the person choose.
    rerunQutilizador();
    cxutilizador->setFocus();
    return false;
}

void TFprincipal::enter()
{
    cxpassword->clear(); // the typed password is not kept once it has been checked
    QApplication::processEvents();
    Panel1->hide();
    Barra_menus->show();
    loggedIn_ = true;
    // The keyboard goes on where the mouse would: on the first item of the side bar.
    sideBarItems_.front()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (afterLogin)
        afterLogin();
}

void TFprincipal::Image2Click()
{
    messages().openWithDesktop(makerPage());
}

void TFprincipal::Barra_menusItemClick(int tag)
{
    switch (tag) {
    case Manual:
        openManual();
        return;
    case Sair:
        close();
        return;
    default:
        if (const auto opener = openers_.value(tag))
            guard(this, opener);
    }
}

void TFprincipal::openManual()
{
    QString manual = QDir(applicationFolder()).filePath(QStringLiteral("manual.pdf"));
    if (!QFileInfo::exists(manual) && programDataFolder() != applicationFolder())
        manual = QStringLiteral(TALERIUM_DOC_DIR "/manual.pdf"); // an installed program: its package's documentation
    // Without the file nothing is shown, not even the desktop's own complaint.
    if (QFileInfo::exists(manual))
        messages().openWithDesktop(QUrl::fromLocalFile(manual));
}

void TFprincipal::endRun()
{
    ending_ = true;
    // Leaves every running event loop at once: a modal form or box returns from exec() as if
    // cancelled, unwinds and is destroyed; the main loop returns last.
    QCoreApplication::exit(0);
    close();
}

void TFprincipal::closeEvent(QCloseEvent *event)
{
    if (ending_) {
        event->accept();
        return;
    }
    // FormClose: every way of closing the main window asks first.
    if (askYesNo(this, QStringLiteral("Deseja sair do programa?"), MessageRequest::Kind::Information))
        event->accept();
    else
        event->ignore();
}

} // namespace tal
