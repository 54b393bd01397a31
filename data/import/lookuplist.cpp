/*
 * Matches a file's descriptions to lookup-list keys through folded text. load fills the list's own
 * keys, find looks them up, and noteMissing gathers what is lacking. addMissing, keepAdded and
 * dropAdded follow the write's transaction, so added keys are found during it and then kept or
 * forgotten with it.
 */
#include "data/import/lookuplist.h"

#include "data/db/fbclient.h"
#include "data/import/textfold.h"

namespace tal::import {

void LookupList::load(db::Connection &connection)
{
    keys_.clear();
    found_.clear();
    const db::ResultSet rows =
        connection.query(QStringLiteral("select id, descricao from ") + table_ + QStringLiteral(" order by id"));
    // The description column's length, or 0 when the query gives fewer than two columns.
    length_ = rows.columns->size() > 1 ? (*rows.columns)[1].length : 0;
    for (const db::Row &row : rows.rows) {
        const QString folded = foldedText(row.value(1).toString());
        // Rows come in id order, so of two entries folding to one text the lower id keeps it;
        // blank descriptions are skipped.
        if (!folded.isEmpty() && !keys_.contains(folded))
            keys_.insert(folded, row.value(0).toInt());
    }
}

std::optional<int> LookupList::find(const QString &text)
{
    if (const auto it = found_.constFind(text); it != found_.constEnd())
        return *it;
    const QString folded = foldedText(text);
    std::optional<int> key;
    if (const auto it = keys_.constFind(folded); it != keys_.constEnd())
        key = *it;
    else if (const auto added = added_.constFind(folded); added != added_.constEnd())
        key = *added;
    // Only hits are cached, so a text the list lacks is folded again on each lookup; once full,
    // the cache stops growing.
    if (key && found_.size() < kMaxFound)
        found_.insert(text, *key);
    return key;
}

bool LookupList::noteMissing(const QString &folded, const QString &text)
{
    if (missingFolded_.contains(folded))
        return true;
    if (int(missing_.size()) >= kMaxMissing)
        return false;
    missingFolded_.insert(folded, true);
    missing_.push_back(text.simplified());
    return true;
}

void LookupList::clearMissing()
{
    missing_.clear();
    missingFolded_.clear();
}

void LookupList::addMissing(db::Transaction &transaction)
{
    const QString insert =
        QStringLiteral("insert into ") + table_ + QStringLiteral(" (id, descricao) values (0, ?) returning id");
    for (const QString &text : missing_)
        added_.insert(foldedText(text), transaction.execute(insert, {text}).returning.value(0).toInt());
}

void LookupList::dropAdded()
{
    added_.clear();
    found_.clear(); // some were found among them
}

void LookupList::keepAdded()
{
    keys_.insert(added_);
    added_.clear();
    clearMissing();
}

} // namespace tal::import
