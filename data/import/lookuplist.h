#pragma once
// One lookup list as the importer sees it: its descriptions folded (accents and case ignored) to
// their keys, and the descriptions a file names that the list lacks.

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace tal::db {
class Connection;
class Transaction;
} // namespace tal::db

namespace tal::import {

class LookupList {
public:
    /// More distinct missing descriptions than this in one list: the column is surely the wrong one.
    static constexpr int kMaxMissing = 10000;

    explicit LookupList(QString table) : table_(std::move(table)) {}
    const QString &table() const { return table_; }
    /// The longest description the list takes.
    int descriptionLength() const { return length_; }

    /// Reads the list; two entries with one description count as the first.
    void load(db::Connection &connection);
    /// The key of the entry that `text` describes (accents, case and blanks aside).
    std::optional<int> find(const QString &text);

    /// Notes a description the list lacks, spelt as first met; false when there are too many.
    bool noteMissing(const QString &folded, const QString &text);
    /// The descriptions noted, in the order first met.
    const std::vector<QString> &missing() const { return missing_; }
    void clearMissing();

    /// Writes the missing descriptions inside `transaction`: they are found from then on, until
    /// keepAdded() makes them the list's own or dropAdded() forgets them (the transaction undone).
    void addMissing(db::Transaction &transaction);
    void keepAdded();
    void dropAdded();

private:
    QString table_;
    int length_ = 0;
    QHash<QString, int> keys_;
    QHash<QString, int> added_;
    /// Texts as the file spells them, already found: a file repeats a few spellings many times, and
    /// these need no folding. Bounded, whatever the file.
    QHash<QString, int> found_;
    static constexpr qsizetype kMaxFound = 50000;
    std::vector<QString> missing_;
    QHash<QString, bool> missingFolded_;
};

} // namespace tal::import
