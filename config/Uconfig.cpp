/*
 * Builds the configuration form: a logo header above a black side bar with two picture items, next
 * to a stacked widget that holds the users page and the tables page. A side bar click picks a page
 * by the item's tag. FormShow starts on the users page and loads both pages' data. The form
 * watches one dataset from each page.
 */
#include "Uconfig.h"
#include "ui/formkit/guard.h"

#include "config/tablespage.h"
#include "config/userspage.h"
#include "ui/look/artwork.h"
#include "ui/formkit/sidebarkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tal {

TFconfig::TFconfig(db::Connection &connection, QWidget *parent) : RecordForm(parent)
{
    setObjectName(QStringLiteral("Fconfig"));
    setEnterMovesFocus(false); // Enter keeps its ordinary meaning here
    cxTabSheet1_ = new UsersPage(connection, this);
    cxTabSheet3_ = new TablesPage(connection, this);
    // The lambda reads userListChanged at each save, not now, so whoever opens the form may set it
    // after construction. While it is unset, a save calls nothing.
    cxTabSheet1_->afterUserSaved = [this] {
        if (userListChanged)
            userListChanged();
    };
    watch(cxTabSheet1_->Qutilizador());
    watch(cxTabSheet3_->Qdados());
    buildScreen();
}

TFconfig::~TFconfig() = default;

void TFconfig::buildScreen()
{
    auto *header = new QLabel(this);
    header->setObjectName(QStringLiteral("Image1"));
    header->setFixedHeight(64);
    header->setPixmap(artwork(QStringLiteral("logo"), QSize(248, 64)));
    header->setStyleSheet(QStringLiteral("background: white;"));

    // The side bar: two picture items, drawn like the main side bar's.
    auto *barra = new QFrame(this);
    barra->setObjectName(QStringLiteral("Barra_menus"));
    barra->setFixedWidth(129);
    barra->setStyleSheet(QStringLiteral("QFrame#Barra_menus { background-color: black; }\n"
                                        "QToolButton { background-color: transparent; border: none; padding: 0px; }"));
    auto *items = new QVBoxLayout(barra);
    items->setContentsMargins(0, 8, 0, 8);
    items->setSpacing(8);
    struct Item {
        int tag;
        const char *picture;
        const char *words;
    };
    // Tags are page indexes: 0 must stay the users page and 1 the tables page, matching the order
    // in which the pages are added to cxPageControl1_.
    static const Item kItems[] = {{0, "ut", "Utilizadores"}, {1, "tb", "Tabelas"}};
    QList<QToolButton *> buttons;
    for (const Item &item : kItems) {
        auto *button = sideBarItem(barra, QString::fromLatin1(item.picture), QString::fromUtf8(item.words), item.tag);
        const int tag = item.tag;
        // Each button's lambda captures its own copy of the tag.
        connect(button, &QToolButton::clicked, this, [this, tag] { Barra_menusItemClick(tag); });
        items->addWidget(button, 0, Qt::AlignHCenter);
        buttons << button;
    }
    items->addStretch(1);
    enableSideBarKeys(buttons);

    // The pages, without tabs: the side bar is the only way between them.
    cxPageControl1_ = new QStackedWidget(this);
    cxPageControl1_->setObjectName(QStringLiteral("cxPageControl1"));
    // The order of these two calls sets the indexes that the side bar tags select.
    cxPageControl1_->addWidget(cxTabSheet1_);
    cxPageControl1_->addWidget(cxTabSheet3_);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(barra);
    body->addWidget(cxPageControl1_, 1);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(header);
    form->addLayout(body, 1);
    setFixedSize(677, 327);
}

void TFconfig::FormShow()
{
    cxPageControl1_->setCurrentIndex(0);
    // Users are opened before the table list, each through its own guard call.
    guard(this, [this] { cxTabSheet1_->open(); });
    guard(this, [this] { cxTabSheet3_->openTableList(); });
}

void TFconfig::Barra_menusItemClick(int tag)
{
    // A tag outside the pages present is ignored, and the current page stays.
    if (tag >= 0 && tag < cxPageControl1_->count())
        cxPageControl1_->setCurrentIndex(tag);
}

} // namespace tal
