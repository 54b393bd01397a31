#pragma once
// What a spreadsheet's rows become in the catalogue: a row of an item table and, when any of its
// acquisition columns is filled, one row of the item's history. Each field says where its value
// goes, how it is read, and by which column headings a spreadsheet names it.

#include <QString>
#include <QStringList>

#include <vector>

namespace tal::import {

struct ImportField {
    enum class Kind {
        Text,        ///< as written (a text column: its length is the catalogue's)
        Memo,        ///< as written, into a text blob
        Lookup,      ///< a description of a lookup list, stored as its entry's key
        Amount,      ///< a number with decimals ("12,50", "1 234.50")
        WholeNumber, ///< a whole number
        Date,        ///< a date: 2024-03-07, or in the system's order (07/03/2024 in pt_PT)
    };
    QString caption;     ///< the form's caption ("País"); headings match it
    QString label;       ///< how the import dialog names it, unique among the fields
    QStringList aliases; ///< other headings that mean it ("Descrição")
    QString column;      ///< where the value goes (`COD_PAIS`)
    Kind kind = Kind::Text;
    bool inHistory = false;
    QString lookupTable; ///< the list of a Lookup (`pais`)
    /// A currency is named "Moeda" like its neighbours: a heading that follows its amount's takes it.
    QString follows;
};

struct ImportTarget {
    QString table;            ///< `moeda`
    QString noun;             ///< "moedas", for the summaries
    QString historyTable;     ///< `historico_moeda`
    QString historyLink;      ///< `COD_MOEDA`
    QString personalCode;     ///< `COD_PESSOAL`: its items are numbered per code, as the form numbers them
    QString personalNumber;   ///< `NUM_COD_PESSOAL`
    QString numberingTrigger; ///< the catalogue's own numbering inside the write, when it has it
    std::vector<ImportField> fields;
};

} // namespace tal::import
