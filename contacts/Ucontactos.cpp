/*
 * Runs the contacts book: one record form over `contactos`, keyed by ID. The table is opened at
 * construction, and editors bound to its fields sit on a grid under a logo, with a nine-button
 * record bar below. Before each post an empty name is refused. After a post the Dataset goes back
 * to the saved contact. A save made through the bar's button ends with a notice.
 */
#include "Ucontactos.h"
#include "ui/formkit/guard.h"

#include "ui/look/editstyle.h"
#include "ui/look/artwork.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tal {

namespace {

// Nine button names, in the bar's button order; buildScreen's tab-order loop takes the same nine
// buttons.
const RecordBarLayout kBar{QStringLiteral("Panel48"),
                           {QStringLiteral("cxButton12"), QStringLiteral("cxButton13"), QStringLiteral("cxButton14"),
                            QStringLiteral("cxButton15"), QStringLiteral("cxButton16"), QStringLiteral("cxButton20"),
                            QStringLiteral("cxButton17"), QStringLiteral("cxButton19"), QStringLiteral("cxButton18")},
                           MessageRequest::Kind::Information};

} // namespace

TFcontactos::TFcontactos(db::Connection &connection, QWidget *parent)
    : RecordForm(parent), Qcontactos_(new Dataset(connection, QStringLiteral("contactos"), QStringLiteral("ID"), this))
{
    setObjectName(QStringLiteral("Fcontactos"));
    Qcontactos_->setObjectName(QStringLiteral("Qcontactos"));
    // Relocate brings the Dataset back to the saved contact after a post.
    Qcontactos_->setAfterPost(Dataset::AfterPost::Relocate); // QcontactosAfterPost: back to the saved contact
    Qcontactos_->addBeforePost([this](Dataset &ds) { QcontactosBeforePost(ds); });
    // The Dataset is opened in FormCreate before buildScreen creates the editors bound to it.
    watch(*Qcontactos_);
    FormCreate();
    buildScreen();
}

void TFcontactos::FormCreate()
{
    guard(this, [this] { Qcontactos_->openTable(); });
}

void TFcontactos::QcontactosBeforePost(Dataset &ds)
{
    // Only an empty string is refused; a name of blanks is saved.
    if (ds.value(QStringLiteral("NOME")).toString().isEmpty()) {
        warn(this, QStringLiteral("O Nome é um campo obrigatório!!"));
        refuseAt(nome_);
    }
}

void TFcontactos::cxButton17Click()
{
    // Called only through the bar's afterSaveByButton hook set in buildScreen, so other saves show
    // no notice.
    inform(this, QStringLiteral("Registo guardado com sucesso!!"));
}

void TFcontactos::buildScreen()
{
    Dataset &ds = *Qcontactos_;
    auto line = [&](const char *field, const char *name) {
        auto *e = new BoundLineEdit(ds, QString::fromLatin1(field), this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };

    // The ID is shown read-only and is never typed.
    auto *id = line("ID", "cxDBTextEdit1");
    id->setAlwaysReadOnly(true);
    id->setFixedWidth(56);
    nome_ = line("NOME", "cxDBTextEdit2");
    auto *morada = line("MORADA", "cxDBTextEdit3");
    auto *codPostal = line("COD_POSTAL", "cxDBTextEdit4");
    codPostal->setFixedWidth(110);
    auto *localidade = line("LOCALIDADE", "cxDBTextEdit5");
    auto *naturalidade = line("NATURALIDADE", "cxDBTextEdit6");
    auto *profissao = line("PROFISSAO", "cxDBTextEdit7");
    auto *email = line("EMAIL", "cxDBTextEdit8");
    auto *contacto1 = line("CONTACTO1", "cxDBTextEdit9");
    auto *contacto2 = line("CONTACTO2", "cxDBTextEdit10");
    auto *contacto3 = line("CONTACTO3", "cxDBTextEdit11");
    // The notes use a memo, where Tab moves the focus instead of being typed, and Enter stays in
    // the memo.
    auto *obs = new BoundMemo(ds, QStringLiteral("OBS"), this);
    obs->setObjectName(QStringLiteral("cxDBMemo1"));
    obs->setTabChangesFocus(true);
    obs->setFixedHeight(78);
    keepEnterIn(obs); // Enter starts a new line in the notes

    // A header of 64 pixels, the height of the logo it shows.
    auto *header = new QLabel(this);
    header->setFixedHeight(64);
    header->setPixmap(artwork(QStringLiteral("logo"), QSize(248, 64)));
    header->setStyleSheet(QStringLiteral("background: white;"));

    // Labels sit in column 0 and the fields span columns 1 to 5. Only column 3 stretches, so
    // Localidade grows while the postal code keeps its 110 pixels.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto span = [&](int row, const char *caption, QWidget *w) {
        grid->addWidget(label(caption), row, 0);
        grid->addWidget(w, row, 1, 1, 5);
    };
    // ID and name share row 0; only the name stretches.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(id);
    nameRow->addWidget(nome_, 1);
    grid->addWidget(label("Nome"), 0, 0);
    grid->addLayout(nameRow, 0, 1, 1, 5);
    span(1, "Morada", morada);
    grid->addWidget(label("Cód. Postal"), 2, 0);
    grid->addWidget(codPostal, 2, 1);
    grid->addWidget(label("Localidade"), 2, 2, Qt::AlignRight);
    grid->addWidget(localidade, 2, 3, 1, 3);
    span(3, "Naturalidade", naturalidade);
    span(4, "Profissão", profissao);
    span(5, "E-mail", email);
    // Contacto 1 has its label in the grid; the labels of 2 and 3 sit inline, and the three
    // editors share the width equally with stretch 1.
    auto *contacts = new QHBoxLayout; // three equal boxes side by side
    contacts->setSpacing(6);
    contacts->addWidget(contacto1, 1);
    contacts->addWidget(label("Contacto 2"));
    contacts->addWidget(contacto2, 1);
    contacts->addWidget(label("Contacto 3"));
    contacts->addWidget(contacto3, 1);
    grid->addWidget(label("Contacto 1"), 6, 0);
    grid->addLayout(contacts, 6, 1, 1, 5);
    // The label is aligned top so it stays level with the first line of the taller memo.
    grid->addWidget(label("Notas"), 7, 0, Qt::AlignTop);
    grid->addWidget(obs, 7, 1, 1, 5);
    grid->setColumnStretch(3, 1);

    Panel48_ = new RecordBar(ds, kBar, this);
    Panel48_->afterSaveByButton = [this] { cxButton17Click(); };

    auto *body = new QWidget(this);
    body->setLayout(grid);
    grid->setContentsMargins(10, 6, 10, 6);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(header);
    page->addWidget(body, 1);
    page->addWidget(Panel48_);
    applyEditStyle(this);

    // Tab order, which Enter follows: the fields top to bottom, then the bar.
    QList<QWidget *> order{id,        nome_, morada,    codPostal, localidade, naturalidade,
                           profissao, email, contacto1, contacto2, contacto3,  obs};
    // After the twelve field widgets come the bar's nine buttons, so Enter leaves the notes for
    // the bar.
    for (int b = 0; b < 9; ++b)
        order << Panel48_->button(RecordBar::Button(b));
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The form has a fixed size of 610 by 384 and cannot be resized.
    setFixedSize(610, 384);
}

} // namespace tal
