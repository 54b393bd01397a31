#pragma once
// The fifteen lookup lists of the catalogue: the name a collector knows each by, and the code
// columns of the items and of their histories that hold its entries' keys.

#include "data/db/fbclient.h"

#include <QString>

#include <vector>

namespace tal::catalogue {

/// A code column that holds the `ID` of a lookup entry.
struct LookupUse {
    QString table;       ///< `moeda`, `historico_nota`, …
    QString column;      ///< `COD_PAIS`
    bool asText;         ///< the key kept as decimal text (`COR`, `METAL`, …)
    bool banknote;       ///< a banknote's table (or its history's)
    QString historyLink; ///< for a history table, its link to the item (`COD_MOEDA`); empty otherwise
};

struct LookupList {
    QString table; ///< as the catalogue names it, in capitals (`MOEDA_CUNHAGEM`)
    QString name;  ///< the caption of the fields that use it ("Moeda de Cunhagem")
    std::vector<LookupUse> uses;
};

/// Every lookup list of the catalogue.
const std::vector<LookupList> &lookupLists();
/// The list kept in `table` (any letter case); null for a table that is no lookup list of ours.
const LookupList *lookupList(const QString &table);

/// How many coins and banknotes use an entry, in their own fields or in their history.
struct LookupUsage {
    int coins = 0;
    int banknotes = 0;
    bool none() const { return coins == 0 && banknotes == 0; }
    /// "2 moedas e 1 nota"
    QString text() const;
};

/// Counts the items that use entry `id` of `list`, inside transaction `t`.
LookupUsage lookupUsage(db::Transaction &t, const LookupList &list, int id);

} // namespace tal::catalogue
