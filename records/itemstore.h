#pragma once
// What the item forms ask of the catalogue beyond their datasets, for one kind of item: the
// statement of an item's history, the personal number of a saved item, and whether an item still
// has history rows or still exists. Qt Core only, beside the kinds' data sheets.

#include "data/db/dataset.h"
#include "records/itemkind.h"

#include <optional>

namespace tal {

class ItemStore {
public:
    ItemStore(const ItemKind &kind, db::Connection &connection);

    /// The statement of one item's history (its key the one parameter), in the order of entry.
    QString historyStatement() const;

    /// The personal-number rule, before an item is written: a new item with a code, or an item
    /// whose code has changed, gets one more than the highest number among the saved items with
    /// that code. An unchanged or cleared code keeps the number as it is. A catalogue that numbers
    /// items itself (inside the write) is left to do so.
    void numberItem(Dataset &item);
    /// One more than the highest personal number among the saved items with this code.
    int nextPersonalNumber(const QString &code);
    /// Whether the catalogue numbers new items itself (its personal-number trigger), asked once.
    bool catalogueNumbersItems();

    /// How many history rows the item has, counted in the database (rows another collector has
    /// just added count too).
    int historyRows(const QVariant &item);
    /// Whether the item is still saved (another collector may have deleted it meanwhile).
    bool itemExists(const QVariant &item);

private:
    const ItemKind &kind_;
    db::Connection &connection_;
    std::optional<bool> catalogueNumbers_;
};

} // namespace tal
