#pragma once
// The two kinds of item in the catalogue, coins and banknotes, as two data sheets: what the
// database knows of each (tables, columns, side codes, query names) and how its form lays it out
// (captions, banner, sizes, rows of fields). Plain values, Qt Core only: the item form builds its
// screen from them, and code that opens no window (the filter's statements, a benchmark) reads the
// database half alone.

#include <QSize>
#include <QString>

#include <array>
#include <vector>

namespace tal {

/// One kind's tables and the names that differ between coins and banknotes in them.
struct ItemTable {
    QString table;                     ///< `moeda`
    QString query;                     ///< `Qmoeda`, the form's query over it
    QString historyTable;              ///< `historico_moeda`, the acquisition history
    QString historyQuery;              ///< `Qhistorico_moeda`
    QString historyLink;               ///< `COD_MOEDA`: the history's link to its item
    QString name;                      ///< `DESCRICAO_MOEDA`, the item's name
    QString location;                  ///< `LOCALIZACAO_MOEDA`, the history's storage location
    std::array<QString, 3> currencies; ///< the history's currencies of purchase, sale and collection value
    QString numberingTrigger;          ///< `MOEDA_NUM_COD_PESSOAL`: the catalogue numbers new items itself
    QString frontCode;                 ///< photo side codes in the stored file names ("MF", "MV")
    QString backCode;
};

/// One editor of the item's fields, in a control row of the screen.
struct ItemField {
    QString label;      ///< caption left of the editor; empty for none
    QString objectName; ///< the editor's name (`cxDBLookupComboBox7`)
    QString field;      ///< the bound column
    QString lookup;     ///< the lookup query of a drop-down (`Qcor`); empty for a text box
    int width = 0;
    bool readOnly = false;
};

/// How one kind's form looks and speaks.
struct ItemScreen {
    QString formName;           ///< `Fmoeda`
    QString noun;               ///< "Moeda": the section title is "Dados da Moeda"
    QString banner;             ///< artwork name of the title banner
    QString deleteRefusal;      ///< why an item with history rows cannot be deleted
    QString historyWithoutItem; ///< why a history row cannot be saved while there is no item at all
    QSize clientSize;
    std::vector<std::vector<ItemField>> rows;          ///< the control rows above the notes, top to bottom
    int rowsBesidePhotos = 0;                          ///< how many of them stand left of the photos
    Qt::Orientation photoArrangement = Qt::Horizontal; ///< side by side, or front above back
    QSize photoBox;
    QSize frontPicture;
    QSize backPicture;
    int memoWidth = 0;
};

/// What tells the coin form from the banknote form.
struct ItemKind {
    ItemTable data;
    ItemScreen screen;
};

const ItemKind &coinKind();
const ItemKind &banknoteKind();

/// A lookup list both kinds open: its query's name and how the form reads it.
struct ItemLookup {
    const char *name;   ///< `Qpais`
    const char *select; ///< the statement's words before the table, as the form writes them
    const char *table;
    int reread; ///< its place when the lists are read again after the configuration form has closed
};

/// The fifteen lookup lists, in the order the form opens them (Qpais is read again first).
inline constexpr ItemLookup kItemLookups[] = {
    {"Qepoca", "Select * from ", "epoca", 1},
    {"Qformato", "select * from ", "formato", 2},
    {"Qmetal", "select * from ", "material", 3},
    {"Qestado", "select * from ", "estado", 4},
    {"Qpais", "Select * from ", "pais", 0},
    {"Qcomplemento", "Select * from ", "complemento", 5},
    {"Qcoleccao", "select * from ", "coleccao", 6},
    {"Qsituacao", "Select * from ", "situacao", 7},
    {"Qlocal_aquisicao", "select * from ", "local_aquisicao", 8},
    {"Qmoeda_utilizada", "Select * from ", "moeda_utilizada", 9},
    {"Qlocalizacao", "Select * from ", "localizacao", 10},
    {"Qcodigo_pessoal", "Select * from ", "codigo_pessoal", 11},
    {"Qcor", "Select * from ", "cor", 12},
    {"Qvalor_cunhagem", "Select * from ", "valor_cunhagem", 13},
    {"Qmoeda_cunhagem", "Select * from ", "moeda_cunhagem", 14},
};

/// The statement of a lookup list: every entry, in the order of its text.
QString lookupStatement(const ItemLookup &lookup);

} // namespace tal
