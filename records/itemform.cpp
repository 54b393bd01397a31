#include "itemform.h"
#include "ui/formkit/guard.h"

#include "itemphotos.h"
#include "photobox.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <numeric>

namespace tal {

namespace {

const QString kId = QStringLiteral("ID");

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// --- the form -------------------------------------------------------------------------------

ItemForm::ItemForm(const ItemKind &kind, db::Connection &connection, ItemFormOpeners openers, QWidget *parent)
    : RecordForm(parent), kind_(kind), store_(kind, connection), openers_(std::move(openers)),
      main_(new Dataset(connection, kind.data.table, kId, this)),
      history_(new Dataset(connection, kind.data.historyTable, kId, this)),
      photos_(std::make_unique<ItemPhotos>(connection, photoStoreFolder()))
{
    setObjectName(kind.screen.formName);
    main_->setObjectName(kind.data.query);
    history_->setObjectName(kind.data.historyQuery);
    for (const ItemLookup &q : kItemLookups) {
        auto *ds = new Dataset(connection, QString::fromLatin1(q.table), kId, this);
        ds->setObjectName(QString::fromLatin1(q.name));
        lookups_.push_back(ds);
    }

    // The item: personal number before the write, back to the saved item after it (relocation),
    // then whatever the history still had pending; photos follow the current item.
    main_->addBeforePost([this](Dataset &ds) { store_.numberItem(ds); }); // QmoedaBeforePost / QnotaBeforePost
    main_->setAfterPost(Dataset::AfterPost::Relocate);
    main_->addAfterPost([this](Dataset &) {
        // A history row being typed belongs to the item just saved: it is saved under it, not lost.
        if (!savingItemForHistory_ && history_->isEditing())
            guard(this, [this] { history_->finishPending(); });
    });
    main_->addAfterScroll([this](Dataset &) { displayPhotos(true); });
    connect(main_, &Dataset::changed, this, [this] { displayPhotos(false); });

    // The history: linked to the current item at every save, and read again after it.
    history_->addBeforePost([this](Dataset &ds) { historyBeforePost(ds); });
    history_->setAfterPost(Dataset::AfterPost::Rerun);

    watch(*main_);
    watch(*history_);
    buildScreen();
    for (PhotoBox *box : {front_, back_})
        box->setFinder([this](const QString &stored) { return photos_->find(stored); });
}

ItemForm::~ItemForm() = default;

Dataset *ItemForm::lookupQuery(const QString &name) const
{
    return datasetNamed(lookups_, name);
}

QStringList ItemForm::lookupQueryNames() const
{
    return datasetNames(lookups_);
}

// --- opening --------------------------------------------------------------------------------

void ItemForm::FormShow()
{
    guard(this, [this] {
        if (main_->state() == Dataset::State::Inactive)
            main_->openTable();
        if (history_->state() == Dataset::State::Inactive)
            history_->openDetail(*main_, kId, store_.historyStatement());
        for (size_t i = 0; i < lookups_.size(); ++i)
            if (lookups_[i]->state() == Dataset::State::Inactive)
                lookups_[i]->openQuery(lookupStatement(kItemLookups[i]));
    });
}

bool ItemForm::openAt(const QVariant &id)
{
    bool found = false;
    guard(this, [&] {
        if (main_->state() == Dataset::State::Inactive)
            main_->openTable();
        found = main_->locate(id);
    });
    return found;
}

void ItemForm::rereadLookups()
{
    guard(this, [this] {
        std::vector<size_t> order(std::size(kItemLookups));
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [](size_t a, size_t b) { return kItemLookups[a].reread < kItemLookups[b].reread; });
        for (const size_t at : order) {
            Dataset *ds = lookups_[at];
            if (ds->state() == Dataset::State::Inactive) {
                ds->openQuery(lookupStatement(kItemLookups[at]));
            } else {
                ds->refresh();
            }
        }
    });
}

// --- rules of the item ----------------------------------------------------------------------

bool ItemForm::mayDeleteItem()
{
    if (store_.historyRows(main_->value(kId)) > 0) {
        warn(this, kind_.screen.deleteRefusal);
        return false;
    }
    return true;
}

// --- rules of the history -------------------------------------------------------------------

void ItemForm::historyBeforePost(Dataset &history)
{
    // Qhistorico_moedaBeforePost / Qhistorico_notaBeforePost, after the new-row key rule.
    if (main_->state() == Dataset::State::Insert)
        saveItemBeforeHistory(history);
    else if (!main_->hasCurrent()) {
        warn(this, kind_.screen.historyWithoutItem);
        throw Refusal{};
    }
    // Another collector may have deleted the item meanwhile: its history would be left without it.
    // (New catalogues refuse such a row themselves; older ones rely on this.)
    const QVariant item = main_->value(kId);
    if (!store_.itemExists(item)) {
        warn(this, QStringLiteral("Esta ficha já não existe: foi eliminada por outro utilizador. Os dados do quadro "
                                  "não foram guardados!!"));
        throw Refusal{};
    }
    history.setValue(kind_.data.historyLink, item.toInt());
}

void ItemForm::saveItemBeforeHistory(Dataset &history)
{
    // A new item has no key yet: it is saved first, through its whole saving path. If its rules
    // refuse, that throws, and the history row stays in insert state with what was typed.
    std::vector<std::pair<QString, QVariant>> typed;
    for (const db::Column &c : history.columns())
        if (c.name.compare(kId, Qt::CaseInsensitive) != 0)
            typed.emplace_back(c.name, history.value(c.name));
    {
        QScopedValueRollback<bool> saving(savingItemForHistory_, true);
        main_->post();
    }
    // Saving the item read its history again, which dropped the pending row: it comes back,
    // under the item's key, and this save goes on with it.
    history.append();
    history.setValue(kId, 0);
    for (const auto &[name, value] : typed)
        history.setValue(name, value);
}

// --- buttons of the main bar ----------------------------------------------------------------

void ItemForm::runOpened(const ItemFormOpeners::Factory &factory)
{
    if (!factory)
        return;
    if (std::unique_ptr<QDialog> form = factory(*this))
        form->exec();
}

void ItemForm::cxButton10Click()
{
    runOpened(openers_.search);
}

void ItemForm::cxButton21Click()
{
    runOpened(openers_.configuration);
    rereadLookups();
}

void ItemForm::cxButton22Click()
{
    runOpened(openers_.filter);
}

// --- photos ---------------------------------------------------------------------------------

void ItemForm::AbrirImagem1Click()
{
    choosePhoto(Side::Front);
}

void ItemForm::ApagarImagem1Click()
{
    forgetPhoto(Side::Front);
}

void ItemForm::MenuItem11Click()
{
    choosePhoto(Side::Back);
}

void ItemForm::MenuItem22Click()
{
    forgetPhoto(Side::Back);
}

void ItemForm::Image2DblClick()
{
    openPhoto(Side::Front);
}

void ItemForm::Image3DblClick()
{
    openPhoto(Side::Back);
}

QString ItemForm::photoField(Side side) const
{
    return side == Side::Front ? QStringLiteral("FOTO_FRENTE") : QStringLiteral("FOTO_VERSO");
}

void ItemForm::choosePhoto(Side side)
{
    guard(this, [&] {
        Dataset &item = *main_;
        if (!item.isEditing())
            return;
        // The file is named after the item's key, so a new item is saved first, whichever side.
        if (item.state() == Dataset::State::Insert) {
            item.post();
            item.edit();
        }
        const int number = item.value(kId).toInt();
        const QString chosen = messages().openPictureName(this, QString(), pictureDialogFilter());
        if (chosen.isEmpty())
            return;
        const QString code = side == Side::Front ? kind_.data.frontCode : kind_.data.backCode;
        item.setValue(photoField(side), photos_->copyIn(chosen, photoFileName(number, code, chosen)));
        displayPhotos(true);
        photos_->keepInCatalogue(textOf(item.value(photoField(side)))); // so that it travels with the catalogue
    });
}

void ItemForm::forgetPhoto(Side side)
{
    if (!main_->isEditing())
        return;
    main_->setValue(photoField(side), QVariant());
    displayPhotos(true);
}

void ItemForm::openPhoto(Side side)
{
    const QString path = textOf(main_->value(photoField(side)));
    if (!path.isEmpty())
        messages().openWithDesktop(QUrl::fromLocalFile(photos_->openable(path)));
}

void ItemForm::displayPhotos(bool reread)
{
    if (!front_)
        return;
    front_->display(textOf(main_->value(photoField(Side::Front))), reread);
    back_->display(textOf(main_->value(photoField(Side::Back))), reread);
}

} // namespace tal
