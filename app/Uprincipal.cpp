#include "Uprincipal.h"
#include "app/openfailuremessage.h"
#include "ui/look/colours.h"

#include "ui/look/editstyle.h"
#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "data/auth/passwordhash.h"
#include "data/auth/session.h"
#include "ui/formkit/serverwait.h"
#include "ui/look/artwork.h"
#include "ui/formkit/sidebarkeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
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

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void ClickArea::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void ClickArea::mouseDoubleClickEvent(QMouseEvent *)
{
    pressed_ = false; // the second press of a double click makes no second click
}

void ClickArea::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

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
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedSize(345, 235);
    Panel1->setAutoFillBackground(true); // white, from the window's palette

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(48, 8, 248, 64);
    Image1->setPixmap(artwork(QStringLiteral("logo"), QSize(248, 64)));

    cxGroupBox1 = new QGroupBox(QStringLiteral("   LOGIN   "), Panel1);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setGeometry(12, 80, 321, 137);

    auto *cxLabel1 = new QLabel(QStringLiteral("Utilizador"), cxGroupBox1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setGeometry(16, 30, 76, 21);
    cxutilizador = new QComboBox(cxGroupBox1);
    cxutilizador->setObjectName(QStringLiteral("cxutilizador"));
    cxutilizador->setGeometry(98, 30, 207, 21);
    cxLabel1->setBuddy(cxutilizador);

    auto *cxLabel2 = new QLabel(QStringLiteral("Password"), cxGroupBox1);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->setGeometry(16, 60, 76, 21);
    cxpassword = new QLineEdit(cxGroupBox1);
    cxpassword->setObjectName(QStringLiteral("cxpassword"));
    cxpassword->setGeometry(98, 60, 207, 21);
    cxpassword->setEchoMode(QLineEdit::Password);
    cxLabel2->setBuddy(cxpassword);

    cxButton1 = new QPushButton(QStringLiteral("Ok"), cxGroupBox1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(305 - 71, 96, 71, 25);
    cxButton1->setStyleSheet(QStringLiteral("QPushButton { font-family: Verdana; font-size: 8pt; }"));

    setTabOrder(cxutilizador, cxpassword);
    setTabOrder(cxpassword, cxButton1);
    cxutilizador->installEventFilter(this);
    cxpassword->installEventFilter(this);
    cxButton1->installEventFilter(this);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });

    // The credit lines, left of "Ok", with the clickable area Image2 over both.
    const QString creditStyle = QStringLiteral("color: rgb(110, 110, 110); font-family: Verdana; font-size: 7pt;");
    auto *credit1 = new QLabel(QStringLiteral("Talerium · moedas e notas"), cxGroupBox1);
    credit1->setObjectName(QStringLiteral("Label_creditos1"));
    credit1->setGeometry(16, 93, 198, 15);
    credit1->setAlignment(Qt::AlignCenter);
    credit1->setStyleSheet(creditStyle);
    auto *credit2 = new QLabel(makerPage().host(), cxGroupBox1);
    credit2->setObjectName(QStringLiteral("Label_creditos2"));
    credit2->setGeometry(16, 108, 198, 15);
    credit2->setAlignment(Qt::AlignCenter);
    credit2->setStyleSheet(creditStyle);

    Image2 = new ClickArea(cxGroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 92, 198, 33);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip(makerPage().toString());
    Image2->raise();
    connect(Image2, &ClickArea::clicked, this, [this] { Image2Click(); });

    // The box's look is given once its controls exist under their names: the line edit reads its
    // password character when a sheet first reaches it.
    cxGroupBox1->setStyleSheet(look::styleSheet(QStringLiteral(
        "QGroupBox#cxGroupBox1 { background-color: white; border: 1px solid @accent; margin-top: 7px;"
        " font-family: Verdana; font-size: 8pt; color: @text; }\n"
        "QGroupBox#cxGroupBox1::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px;"
        " padding: 0px; background-color: white; }\n"
        "QLabel { color: @text; font-family: Verdana; font-size: 8pt; }\n"
        "QLineEdit#cxpassword { lineedit-password-character: 42; }"))); // each typed character shown as '*'
    applyEditStyle(cxGroupBox1);

    // Under the box: why the list is empty when the server could not be reached at start.
    Label_servidor = new QLabel(Panel1);
    Label_servidor->setObjectName(QStringLiteral("Label_servidor"));
    Label_servidor->setGeometry(12, 218, 321, 17);
    Label_servidor->setAlignment(Qt::AlignCenter);
    Label_servidor->setStyleSheet(
        QStringLiteral("color: rgb(190, 30, 30); font-family: Verdana; font-size: 7pt; background: white;"));
    Label_servidor->hide();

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
    Label_servidor->hide();
}

void TFprincipal::IBODatabase1BeforeConnect(db::Connection &connection)
{
    dxMem_ini.load(QDir::current().absoluteFilePath(QStringLiteral("ini.ini")));
    const QString database = dxMem_ini.firstCaminhoBd();
    if (!database.isEmpty())
        connection.setDatabase(database);
    if (isWindowsDrivePath(connection.database())) {
        // A path such as C:\BD.GDB names a file on a Windows machine's own disk, which this
        // computer cannot have: it is not found here (the client would try it as a server's name).
        warn(this, QStringLiteral("Base de dados não foi encontrada!!"));
        throw Abort{};
    }
}

bool TFprincipal::isWindowsDrivePath(const QString &database)
{
#ifdef Q_OS_WIN
    Q_UNUSED(database);
    return false;
#else
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(database).hasMatch();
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
        if (!why.isEmpty()) {
            Label_servidor->setText(why);
            Label_servidor->show();
        }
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

bool TFprincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxutilizador && isEnter(event)) { // cxutilizadorKeyDown
        cxpassword->setFocus();
        return true;
    }
    if (watched == cxpassword && isEnter(event)) { // cxpasswordKeyDown
        cxButton1Click();
        return true;
    }
    if (watched == cxButton1 && isEnter(event)) { // Enter on the focused "Ok" logs in, as Space does
        cxButton1->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
    // While no account exists, the person gets in so that the first one can be created.
    if (IBODatabase1_.scalar(QStringLiteral("select first 1 cod_utilizador from utilizador")).isNull()) {
        session() = Session{};
        return true;
    }
    const QVariant key = cxutilizador->currentData();
    db::ResultSet user;
    if (key.isValid())
        user = IBODatabase1_.query(QStringLiteral("select nome, password_utilizador, inserir_dados, editar_dados, "
                                                  "eliminar_dados from utilizador where cod_utilizador = ?"),
                                   {key});
    if (user.empty() && !key.isValid()) {
        // The list is empty after a start that could not reach the server, which answers now: the
        // list is filled and its first user (the one a start shows) is checked as chosen.
        rerunQutilizador();
        if (const QVariant first = cxutilizador->currentData(); first.isValid())
            return checkLogin();
    }
    if (user.empty()) {
        // The user is gone meanwhile: show the users as they are now and let the person choose.
        rerunQutilizador();
        cxutilizador->setFocus();
        return false;
    }
    const db::Row &row = user.rows.front();
    if (!verifyPassword(cxpassword->text(), row.value(1).toString())) {
        warn(this, QStringLiteral("Password errada!!"));
        cxpassword->clear();
        cxpassword->setFocus();
        return false;
    }
    // A plain-text password of an older catalogue becomes a hash at its first good login; a change
    // made meanwhile elsewhere is not overwritten.
    const QString stored = row.value(1).toString();
    if (!stored.isEmpty() && !isPasswordHash(stored))
        guard(this, [&] {
            IBODatabase1_.execute(QStringLiteral("update utilizador set password_utilizador = ?\n"
                                                 "where cod_utilizador = ? and password_utilizador = ?"),
                                  {hashPassword(cxpassword->text()), key, stored});
        });
    Session &s = session();
    s.userCode = key.toInt();
    s.userName = row.value(0).toString();
    s.rights = AccessRights{row.value(2).toInt() == 1, row.value(3).toInt() == 1, row.value(4).toInt() == 1};
    return true;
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
