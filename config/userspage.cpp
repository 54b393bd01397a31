/*
 * Runs the users page: one Dataset over `utilizador`, keyed by COD_UTILIZADOR, with editors bound
 * to it, a record bar, and two unbound password boxes. The bar asks `permits` before "Novo",
 * "Editar" and "Eliminar". The Dataset's hooks then carry the rules: after a scroll the password
 * mode is chosen, before a post the rights, the name and the typed password are checked, and the
 * writes go through `Accounts` so that some user keeps all three rights. A user without the rights
 * may edit his own row in own-password mode. That mode locks the other editors and writes the
 * password alone. It ends as soon as the Dataset stops editing.
 */
#include "userspage.h"
#include "ui/look/colours.h"

#include "ui/look/editstyle.h"
#include "data/auth/passwordhash.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tal {

namespace {

// Nine button names, in the bar's button order; the tab-order loop in buildScreen walks the same
// nine.
const RecordBarLayout kBar{QStringLiteral("Panel34"),
                           {QStringLiteral("cxButton2"), QStringLiteral("cxButton3"), QStringLiteral("cxButton4"),
                            QStringLiteral("cxButton5"), QStringLiteral("cxButton6"), QStringLiteral("cxButton14"),
                            QStringLiteral("cxButton7"), QStringLiteral("cxButton9"), QStringLiteral("cxButton8")},
                           MessageRequest::Kind::Warning};

const QString kKey = QStringLiteral("COD_UTILIZADOR");
const QString kPassword = QStringLiteral("PASSWORD_UTILIZADOR");
const QString kCreate = QStringLiteral("Criar Password");
const QString kChange = QStringLiteral("Alterar Password");
const QString kReset = QStringLiteral("Repor Password");
// Left edge, in pixels, of both password boxes. It is used both when they are built and each time
// one is shown again.
constexpr int kBoxLeft = 76;
const QString kNoAdministratorLeft =
    QStringLiteral("Pelo menos um utilizador tem de ter as três permissões (inserir, editar e eliminar dados)!!");

/// What a password editor stores: nothing for an empty text, else its salted hash.
QString stored(const QString &typed)
{
    // For example, an empty text is stored as an empty string, so the row has no password and the
    // next scroll onto it picks Mode::Create; any other text is stored only as its hash.
    return typed.isEmpty() ? QString(QLatin1String("")) : hashPassword(typed);
}

void confirm(QWidget *parent, const QString &text)
{
    // One Ok button only, so the answer is not read; it serves as a plain notice.
    messages().ask(parent, {MessageRequest::Kind::Question, QStringLiteral("Talerium"), text, QMessageBox::Ok,
                            QMessageBox::Ok, QMessageBox::Ok});
}

bool allRights(const Dataset &ds)
{
    // Each right counts only when its field reads exactly 1.
    return ds.value(QStringLiteral("INSERIR_DADOS")).toInt() == 1 &&
           ds.value(QStringLiteral("EDITAR_DADOS")).toInt() == 1 &&
           ds.value(QStringLiteral("ELIMINAR_DADOS")).toInt() == 1;
}

/// Why someone with `rights` may not change the accounts: the rights he lacks, by name.
QString missingRights(const AccessRights &rights, bool hasOwnRow)
{
    QStringList missing;
    if (!rights.insert)
        missing << QStringLiteral("inserir");
    if (!rights.edit)
        missing << QStringLiteral("editar");
    if (!rights.remove)
        missing << QStringLiteral("eliminar");
    // Names joined as a list with "e" before the last. With insert and remove lacking, `named` is
    // "inserir e eliminar"; with all three lacking, it is "inserir, editar e eliminar".
    const QString named = missing.size() == 1 ? missing.front()
                                              : missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) +
                                                    QStringLiteral(" e ") + missing.back();
    QString text = QStringLiteral("Não tem permissão para alterar utilizadores: ") +
                   (missing.size() == 1 ? QStringLiteral("falta-lhe a permissão de ")
                                        : QStringLiteral("faltam-lhe as permissões de ")) +
                   named + QStringLiteral(" dados");
    // A logged-in user (code not 0) is told that his own password stays open to him, matching what
    // `permits` allows on his own row.
    if (hasOwnRow)
        text += QStringLiteral(". Pode mudar apenas a sua própria password");
    return text + QStringLiteral("!!");
}

} // namespace

UsersPage::UsersPage(db::Connection &connection, QWidget *parent)
    : QWidget(parent), connection_(connection), accounts_(connection),
      Qutilizador_(new Dataset(connection, QStringLiteral("utilizador"), kKey, this))
{
    setObjectName(QStringLiteral("cxTabSheet1"));
    Qutilizador_->setObjectName(QStringLiteral("Qutilizador"));
    // Rerun is chosen so the Dataset lands back on the saved user by its key.
    Qutilizador_->setAfterPost(Dataset::AfterPost::Rerun); // back to the saved user by its key
    Qutilizador_->addBeforePost([this](Dataset &ds) { QutilizadorBeforePost(ds); });
    Qutilizador_->addAfterPost([this](Dataset &ds) { QutilizadorAfterPost(ds); });
    Qutilizador_->addAfterScroll([this](Dataset &ds) { QutilizadorAfterScroll(ds); });
    // Inserts and full updates share saveRow, so both are refused when they would leave no user
    // with all three rights.
    Qutilizador_->setInsertRunner(
        [this](const QString &sql, const QVariantList &params) { return saveRow(sql, params); });
    Qutilizador_->setUpdateRunner([this](const QString &sql, const QVariantList &params) {
        // In own-password mode the statement the Dataset built is ignored. The old key and the
        // password as read are passed along with the new one.
        if (!ownPasswordOnly_)
            return saveRow(sql, params);
        // The password alone, where it is still what was read: nothing else of the row is written.
        return accounts_.writePassword(Qutilizador_->oldValue(kKey), Qutilizador_->value(kPassword).toString(),
                                       Qutilizador_->oldValue(kPassword));
    });
    Qutilizador_->setDeleteRunner(
        [this](const QString &sql, const QVariantList &params) { return removeRow(sql, params); });
    connect(Qutilizador_, &Dataset::changed, this, [this] {
        // Any change that leaves the Dataset not editing, a save or a cancel, ends own-password
        // mode and unlocks the editors again.
        if (ownPasswordOnly_ && !Qutilizador_->isEditing())
            setOwnPasswordOnly(false);
    });
    buildScreen();
}

void UsersPage::open()
{
    Qutilizador_->openTable();
}

// --- rights -------------------------------------------------------------------------------

bool UsersPage::mayManage()
{
    // The rights are read from the catalogue at each call, not kept from the login.
    const AccessRights rights = currentRights(connection_);
    // While no user holds all three rights, anyone passes, so a catalogue without administrators
    // can still get its first one.
    if (rights.all() || !accounts_.hasAdministrator())
        return true;
    warn(window(), missingRights(rights, session().userCode != 0));
    return false;
}

bool UsersPage::isOwnRow() const
{
    // A row being inserted is never one's own; a user code of 0 never matches any row.
    return session().userCode != 0 && Qutilizador_->state() != Dataset::State::Insert &&
           Qutilizador_->value(kKey).toInt() == session().userCode;
}

bool UsersPage::permits(Right right)
{
    // Every other case, including "Editar" on someone else's row, goes through mayManage with its
    // warning.
    if (right != Right::Edit || !isOwnRow())
        return mayManage();
    const AccessRights rights = currentRights(connection_);
    // The rule is evaluated here without mayManage, so no warning is shown. It only decides
    // whether the edit is limited to the password. Either way the answer is true.
    setOwnPasswordOnly(!rights.all() && accounts_.hasAdministrator());
    return true;
}

void UsersPage::setOwnPasswordOnly(bool on)
{
    ownPasswordOnly_ = on;
    // The three text editors and the rights group are locked together. The password button takes
    // the focus, since it is the only thing left to change.
    for (BoundLineEdit *editor : {nome_, contacto_, funcao_})
        editor->setAlwaysReadOnly(on);
    permissoes_->setEnabled(!on);
    if (on)
        cxButton_pass->setFocus(Qt::OtherFocusReason);
}

db::ExecResult UsersPage::saveRow(const QString &sql, const QVariantList &params)
{
    // An empty optional means the guarded write refused. Any written result is passed back
    // unchanged to the Dataset.
    const std::optional<db::ExecResult> written = accounts_.saveKeepingAdministrator(sql, params);
    if (!written) { // another administrator was taken away meanwhile: this one may not go too
        warn(window(), kNoAdministratorLeft);
        throw Refusal{};
    }
    return *written;
}

db::ExecResult UsersPage::removeRow(const QString &sql, const QVariantList &params)
{
    // The key of the current row is passed so the accounts can tell whether it is the last user
    // with all three rights.
    const std::optional<db::ExecResult> removed =
        accounts_.removeKeepingAdministrator(Qutilizador_->value(kKey), sql, params);
    if (!removed) {
        warn(window(), QStringLiteral("Não pode eliminar o único utilizador com as três permissões "
                                      "(inserir, editar e eliminar dados)!!"));
        throw Refusal{};
    }
    return *removed;
}

// --- rules --------------------------------------------------------------------------------

void UsersPage::QutilizadorAfterScroll(Dataset &ds)
{
    // For example, an empty stored password gives Create. A password on one's own row gives
    // Change, where the old one is asked. A password on another user's row gives Reset.
    mode_ = ds.value(kPassword).toString().isEmpty() ? Mode::Create : isOwnRow() ? Mode::Change : Mode::Reset;
    cxButton_pass->setText(mode_ == Mode::Create ? kCreate : mode_ == Mode::Change ? kChange : kReset);
    // The Create box is shared with Reset; only its title differs.
    cxcriar_password->setTitle(mode_ == Mode::Reset ? QStringLiteral(" Repor Password ")
                                                    : QStringLiteral(" Criar Password "));
    // Hiding both boxes on every scroll means a box opened on one row is never acted on for
    // another.
    showBox(Box::None); // the typed text stays
}

void UsersPage::takePassword(Dataset &ds, QLineEdit *typed, QLineEdit *confirmation, const QString &mismatch,
                             const QString &done)
{
    // The comparison is on the raw texts, so two empty texts match and store an empty password.
    if (typed->text() != confirmation->text()) {
        warn(window(), mismatch);
        refuseAt(typed);
    }
    // The password is stored only after both texts match. The notice is shown before the post is
    // finished.
    ds.setValue(kPassword, stored(typed->text()));
    confirm(window(), done);
    showBox(Box::None);
}

void UsersPage::QutilizadorBeforePost(Dataset &ds)
{
    // The page's rule again, at this step too; one's own password needs no right.
    if (!ownPasswordOnly_) {
        // In own-password mode all of this block is skipped, so neither the rights nor the name
        // are checked.
        if (!mayManage())
            throw Refusal{};
        // Only an empty string is refused; a name of blanks passes.
        if (ds.value(QStringLiteral("NOME")).toString().isEmpty()) {
            warn(window(), QStringLiteral("Nome é um campo obrigatório!!"));
            refuseAt(nome_);
        }
        // Nobody may be locked out of this page: some user keeps all three rights (checked here
        // first, so that no password step runs, and again with the write).
        const QVariant key = ds.state() == Dataset::State::Insert ? QVariant() : ds.oldValue(kKey);
        // A new row passes a null key, so every administrator counts. An edited row passes its old
        // key and is left out. For example, unticking a right on the only administrator gives 0
        // others, and the save is refused.
        if (!allRights(ds) && accounts_.administratorsBesides(key) == 0) {
            warn(window(), kNoAdministratorLeft);
            throw Refusal{};
        }
    }
    if (open_ == Box::Create) {
        // Reset with an empty text removes the password; Create always reports it as created, even
        // when the texts were empty.
        const bool reset = mode_ == Mode::Reset;
        takePassword(ds, cxpass, cxpass1, QStringLiteral("Password diferente da Confirmação da Password!!"),
                     !reset                     ? QStringLiteral("Password criada com sucesso!!")
                     : cxpass->text().isEmpty() ? QStringLiteral("Password removida com sucesso!!")
                                                : QStringLiteral("Password alterada com sucesso!!"));
    } else if (open_ == Box::Change) {
        // The login's own check: a hash, or the plain text of an older catalogue.
        if (!verifyPassword(cxold_pass->text(), ds.value(kPassword).toString())) {
            // The old password is checked before the new ones are compared, so a wrong old
            // password is reported first.
            warn(window(), QStringLiteral("Password errada!!"));
            refuseAt(cxold_pass);
        }
        takePassword(ds, cxnewpass, cxnewpass1, QStringLiteral("Nova Password diferente da Confirmação da Password!!"),
                     QStringLiteral("Password alterada com sucesso!!"));
    }
}

// Nothing of the Dataset is read; the hook only tells the owner that a user was saved.
void UsersPage::QutilizadorAfterPost(Dataset &)
{
    // The dataset is back on the saved user (found by the key the write returned); the row-change
    // rule follows. The login list shows the change at once.
    if (afterUserSaved)
        afterUserSaved();
}

// --- password boxes -----------------------------------------------------------------------

void UsersPage::cxButton_passClick()
{
    // The button does nothing while browsing; the box only makes sense inside an edit or an insert
    // that the post will pick up.
    if (!Qutilizador_->isEditing())
        return;
    // Create and Reset both open the Create box, so an administrator resetting another user is not
    // asked the old password.
    showBox(mode_ == Mode::Change ? Box::Change : Box::Create);
}

void UsersPage::showBox(Box box)
{
    open_ = box;
    // At most one box is visible; Box::None hides both.
    cxcriar_password->setVisible(box == Box::Create);
    cxaltera_password->setVisible(box == Box::Change);
    // Only x is reset to kBoxLeft; the box keeps its y.
    if (box == Box::Create)
        cxcriar_password->move(kBoxLeft, cxcriar_password->y());
    else if (box == Box::Change)
        cxaltera_password->move(kBoxLeft, cxaltera_password->y());
}

// --- screen -------------------------------------------------------------------------------

void UsersPage::buildScreen()
{
    Dataset &ds = *Qutilizador_;
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Panel_utilizador"));
    // Labels and editors are placed at fixed positions inside `fields`; only `fields` and the bar
    // are laid out.
    auto label = [fields](const char *text, const QRect &at) {
        auto *l = new QLabel(QString::fromUtf8(text), fields);
        l->setGeometry(at);
        return l;
    };
    // Each editor is bound to one field of the users Dataset and named after that field's screen
    // name.
    auto line = [&](const char *field, const char *name, const QRect &at) {
        auto *e = new BoundLineEdit(ds, QString::fromLatin1(field), fields);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(at);
        return e;
    };

    label("Utilizador", {10, 6, 70, 21});
    nome_ = line("NOME", "cxDBTextEdit1", {84, 6, 452, 21});
    label("Contacto", {10, 32, 70, 21});
    contacto_ = line("CONTACTO", "cxDBTextEdit2", {84, 32, 190, 21});
    label("Função", {290, 32, 50, 21});
    funcao_ = line("FUNCAO", "cxDBTextEdit3", {340, 32, 196, 21});

    // The three rights sit in one group so setOwnPasswordOnly can lock them with one call.
    permissoes_ = new QGroupBox(QStringLiteral("  Permissões  "), fields);
    permissoes_->setObjectName(QStringLiteral("cxGroupBox1"));
    permissoes_->setGeometry(10, 56, 526, 42);
    auto *inserir =
        new BoundCheckBox(ds, QStringLiteral("INSERIR_DADOS"), QStringLiteral(" Inserir dados"), permissoes_);
    inserir->setObjectName(QStringLiteral("cxDBCheckBox1"));
    inserir->setGeometry(20, 16, 150, 20);
    auto *editar = new BoundCheckBox(ds, QStringLiteral("EDITAR_DADOS"), QStringLiteral(" Editar dados"), permissoes_);
    editar->setObjectName(QStringLiteral("cxDBCheckBox2"));
    editar->setGeometry(190, 16, 150, 20);
    auto *eliminar =
        new BoundCheckBox(ds, QStringLiteral("ELIMINAR_DADOS"), QStringLiteral(" Eliminar dados"), permissoes_);
    eliminar->setObjectName(QStringLiteral("cxDBCheckBox3"));
    eliminar->setGeometry(360, 16, 150, 20);

    cxButton_pass = new QPushButton(kCreate, fields);
    cxButton_pass->setObjectName(QStringLiteral("cxButton_pass"));
    cxButton_pass->setGeometry(10, 103, 130, 24);
    // No auto-default, so Enter in an editor does not press the password button.
    cxButton_pass->setAutoDefault(false);
    cxButton_pass->setCursor(Qt::PointingHandCursor);
    cxButton_pass->setStyleSheet(QStringLiteral("QPushButton { background: rgb(58, 58, 58); color: white; border: none;"
                                                " font-family: Verdana; font-size: 8pt; }"
                                                "QPushButton:pressed { background: rgb(90, 90, 90); }"));
    connect(cxButton_pass, &QPushButton::clicked, this, [this] { cxButton_passClick(); });

    // The two boxes; their editors are masked and bound to nothing.
    auto box = [fields](const char *title, const char *name, int height) {
        // Each box starts hidden at kBoxLeft, 130 pixels down; showBox alone makes one visible.
        auto *b = new QGroupBox(QString::fromUtf8(title), fields);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(kBoxLeft, 130, 320, height);
        b->hide();
        return b;
    };
    auto secret = [](QGroupBox *b, const char *caption, const char *name, int y) {
        auto *l = new QLabel(QString::fromUtf8(caption), b);
        l->setGeometry(12, y, 100, 21);
        auto *e = new QLineEdit(b);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(116, y, 190, 21);
        // The editors in the boxes are masked and bound to no field; their text reaches the row
        // only through takePassword.
        e->setEchoMode(QLineEdit::Password);
        l->setBuddy(e);
        return e;
    };
    cxcriar_password = box(" Criar Password ", "cxcriar_password", 70);
    cxpass = secret(cxcriar_password, "Password", "cxpass", 18);
    cxpass1 = secret(cxcriar_password, "Confirmar Pass", "cxpass1", 43);
    cxaltera_password = box(" Alterar Password ", "cxaltera_password", 96);
    cxold_pass = secret(cxaltera_password, "Password", "cxold_pass", 18);
    cxnewpass = secret(cxaltera_password, "Nova Password", "cxnewpass", 43);
    cxnewpass1 = secret(cxaltera_password, "Confirmar Pass", "cxnewpass1", 68);

    // The bar works on the same Dataset, and its permits question is answered by this page.
    Panel34_ = new RecordBar(ds, kBar, this);
    Panel34_->permits = [this](Right right) { return permits(right); };

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(fields, 1);
    page->addWidget(Panel34_);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The style text passes through look::styleSheet, which handles the @text and @accent names.
    setStyleSheet(
        look::styleSheet(QStringLiteral("QLabel, QGroupBox, QCheckBox { color: @text; font-family: Verdana;"
                                        " font-size: 8pt; }\n"
                                        "QGroupBox { background-color: white; border: 1px solid @accent;"
                                        " margin-top: 7px; }\n"
                                        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                                        " left: 10px; padding: 0px; background-color: white; }\n"
                                        "QLineEdit { lineedit-password-character: 42; }")));
    applyEditStyle(this);

    // Tab order covers the twelve field widgets, the hidden password editors included, then the
    // bar's nine buttons, linked in pairs.
    QList<QWidget *> order{nome_,         contacto_, funcao_, inserir,    editar,    eliminar,
                           cxButton_pass, cxpass,    cxpass1, cxold_pass, cxnewpass, cxnewpass1};
    for (int b = 0; b < 9; ++b)
        order << Panel34_->button(RecordBar::Button(b));
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

} // namespace tal
