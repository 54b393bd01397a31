/*
 * Builds the fixed-size login frame: the logo, a group box holding the user list, the password
 * edit and "Ok", two grey credit labels covered by a click area, and a hidden red line for server
 * problems. The constructor places every child at absolute coordinates inside the 345x235 frame,
 * then styles the box once its named children exist. The panel watches key presses on its three
 * controls. Enter moves from the list to the password; in the password it emits loginRequested; on
 * the button it clicks it, which reaches loginRequested through the clicked connection.
 * showServerProblem and hideServerProblem only toggle the red line.
 */
#include "app/loginpanel.h"

#include "app/clickarea.h"
#include "ui/look/artwork.h"
#include "ui/look/colours.h"
#include "ui/look/editstyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tal {

namespace {

// The event type is tested before the cast, because only a KeyPress event may be read as a
// QKeyEvent here; both the main Return key and the keypad's Enter count.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

LoginPanel::LoginPanel(const QUrl &makerPage, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::NoFrame);
    // Every child below is placed at fixed coordinates inside this size; for example, the server
    // line at y 218 with height 17 ends exactly at the bottom edge, 235.
    setFixedSize(345, 235);
    setAutoFillBackground(true); // white, from the window's palette

    auto *Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(48, 8, 248, 64);
    Image1->setPixmap(artwork(QStringLiteral("logo"), QSize(248, 64)));

    auto *cxGroupBox1 = new QGroupBox(QStringLiteral("   LOGIN   "), this);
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
    // x = 305 - 71 = 234, so the button's right edge meets the right edges of the list and
    // password boxes, which end at 98 + 207 = 305.
    cxButton1->setGeometry(305 - 71, 96, 71, 25);
    cxButton1->setStyleSheet(QStringLiteral("QPushButton { font-family: Verdana; font-size: 8pt; }"));

    setTabOrder(cxutilizador, cxpassword);
    setTabOrder(cxpassword, cxButton1);
    cxutilizador->installEventFilter(this);
    cxpassword->installEventFilter(this);
    cxButton1->installEventFilter(this);
    // The clicked signal is forwarded directly, so a mouse click, Space and the filter's click()
    // all end in the one loginRequested signal.
    connect(cxButton1, &QPushButton::clicked, this, &LoginPanel::loginRequested);

    // The credit lines, left of "Ok", with the clickable area Image2 over both.
    const QString creditStyle = QStringLiteral("color: rgb(110, 110, 110); font-family: Verdana; font-size: 7pt;");
    auto *credit1 = new QLabel(QStringLiteral("Talerium · moedas e notas"), cxGroupBox1);
    credit1->setObjectName(QStringLiteral("Label_creditos1"));
    credit1->setGeometry(16, 93, 198, 15);
    credit1->setAlignment(Qt::AlignCenter);
    credit1->setStyleSheet(creditStyle);
    auto *credit2 = new QLabel(makerPage.host(), cxGroupBox1);
    credit2->setObjectName(QStringLiteral("Label_creditos2"));
    credit2->setGeometry(16, 108, 198, 15);
    credit2->setAlignment(Qt::AlignCenter);
    credit2->setStyleSheet(creditStyle);

    // The area spans y 92 to 125, covering both credit labels (93–108 and 108–123) and the gap
    // around them, so a click anywhere on the credit lines is caught.
    auto *Image2 = new ClickArea(cxGroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 92, 198, 33);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip(makerPage.toString());
    // The area is created after the labels, and raise keeps it above them so that the labels never
    // take the mouse press.
    Image2->raise();
    connect(Image2, &ClickArea::clicked, this, &LoginPanel::makerPageRequested);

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
    Label_servidor = new QLabel(this);
    Label_servidor->setObjectName(QStringLiteral("Label_servidor"));
    Label_servidor->setGeometry(12, 218, 321, 17);
    Label_servidor->setAlignment(Qt::AlignCenter);
    Label_servidor->setStyleSheet(
        QStringLiteral("color: rgb(190, 30, 30); font-family: Verdana; font-size: 7pt; background: white;"));
    // Hidden until showServerProblem sets a reason, so the panel shows no red line on a normal
    // start.
    Label_servidor->hide();
}

void LoginPanel::showServerProblem(const QString &why)
{
    Label_servidor->setText(why);
    Label_servidor->show();
}

void LoginPanel::hideServerProblem()
{
    Label_servidor->hide();
}

bool LoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the Enter, so the list itself never reacts to it; only the focus
    // moves.
    if (watched == cxutilizador && isEnter(event)) { // cxutilizadorKeyDown
        cxpassword->setFocus();
        return true;
    }
    if (watched == cxpassword && isEnter(event)) { // cxpasswordKeyDown
        emit loginRequested();
        return true;
    }
    // The event is consumed after click(), so the button gets no further handling of the key and
    // the login is requested once.
    if (watched == cxButton1 && isEnter(event)) { // Enter on the focused "Ok" logs in, as Space does
        cxButton1->click();
        return true;
    }
    // Any other key or event on the watched controls goes on to the base filter unchanged.
    return QFrame::eventFilter(watched, event);
}

} // namespace tal
