#pragma once
// The collector's catalogue: one record form for coins and for banknotes, built from each kind's
// data sheet (itemkind.h). Above, the item's fields and its two photos; below, its acquisition
// history with a bar of its own.

#include "ui/formkit/boundeditors.h"
#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/recordbar.h"
#include "ui/formkit/recordform.h"
#include "records/itemkind.h"
#include "records/itemstore.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace tal {

class HistoryGrid;
class ItemPhotos;
class PhotoBox;

class ItemForm;

/// How an item form reaches the areas opened from its bar, given to it by whoever creates it: the
/// form shows what a factory makes modally and destroys it. Unset: the button does nothing.
struct ItemFormOpeners {
    using Factory = std::function<std::unique_ptr<QDialog>(ItemForm &caller)>;
    Factory search;        ///< "Pesquisa": the quick search of the caller's kind; a pick moves its main query
    Factory configuration; ///< "Configurações": afterwards the caller re-reads its lookup lists
    Factory filter;        ///< "Filtro de Dados"
};

class ItemForm : public RecordForm {
    Q_OBJECT
public:
    ItemForm(const ItemKind &kind, db::Connection &connection, ItemFormOpeners openers, QWidget *parent = nullptr);
    ~ItemForm() override;

    const ItemKind &kind() const { return kind_; }
    /// What this form opens from its bar (a form it opens may pass them on to the item forms it opens).
    const ItemFormOpeners &openers() const { return openers_; }
    /// `Qmoeda` or `Qnota`.
    Dataset &mainQuery() { return *main_; }
    /// `Qhistorico_moeda` or `Qhistorico_nota`, following the current item.
    Dataset &historyQuery() { return *history_; }
    /// One of the fifteen lookup queries by name (`Qpais`); null when there is no such query.
    Dataset *lookupQuery(const QString &name) const;
    /// The names of the lookup queries in the order the form opens them.
    QStringList lookupQueryNames() const;

    /// Opens the main query (unless open) and makes the item with this key current, before the
    /// form is shown; the opening step then leaves it there. False when there is no such item.
    bool openAt(const QVariant &id);
    /// The opening step: the main query, the history, then the lookup lists, each unless open.
    void FormShow() override;
    /// Reads the fifteen lookup lists again (after the configuration form has changed them).
    void rereadLookups();

    void cxButton10Click(); ///< "Pesquisa"
    void cxButton21Click(); ///< "Configurações"
    void cxButton22Click(); ///< "Filtro de Dados"

    // The photo boxes: "Abrir Imagem" copies a chosen picture into the photo store and keeps its
    // path; "Apagar Imagem" forgets the path (the file stays in the store); a double-click opens
    // the stored file in the desktop's viewer.
    void AbrirImagem1Click();  ///< front, choose
    void ApagarImagem1Click(); ///< front, forget
    void MenuItem11Click();    ///< back, choose
    void MenuItem22Click();    ///< back, forget
    void Image2DblClick();     ///< front, open
    void Image3DblClick();     ///< back, open
    /// The display step: both boxes show the current item's files.
    void displayPhotos(bool reread = true);

protected:
private:
    // The screen's builders (itemformscreen.cpp), and what they collect on their way: the tab
    // order, and the controls where the main bar's keys work.
    struct ScreenParts {
        QList<QWidget *> focusOrder;
        QList<QWidget *> itemParts;
    };
    void buildScreen();
    QWidget *buildBanner();
    QLayout *buildFields(ScreenParts &parts);
    QLayout *buildPhotos(ScreenParts &parts);
    void buildMainBar(ScreenParts &parts);
    QWidget *buildHistory(ScreenParts &parts);
    std::vector<GridColumn> historyColumns() const;
    QWidget *buildRow(const std::vector<ItemField> &row, int labelWidth, QList<QWidget *> &focusOrder);
    void historyBeforePost(Dataset &history);
    void saveItemBeforeHistory(Dataset &history);
    bool mayDeleteItem();
    void runOpened(const ItemFormOpeners::Factory &factory);
    enum class Side { Front, Back };
    void choosePhoto(Side side);
    void forgetPhoto(Side side);
    void openPhoto(Side side);
    QString photoField(Side side) const;

    const ItemKind &kind_;
    ItemStore store_;
    ItemFormOpeners openers_;
    Dataset *main_;
    Dataset *history_;
    std::vector<Dataset *> lookups_; // in opening order
    RecordBar *mainBar_ = nullptr;
    RecordBar *historyBar_ = nullptr;
    HistoryGrid *grid_ = nullptr;
    PhotoBox *front_ = nullptr;
    PhotoBox *back_ = nullptr;
    std::unique_ptr<ItemPhotos> photos_; // this computer's photo store and the catalogue's pictures
    bool savingItemForHistory_ = false;
};

} // namespace tal
