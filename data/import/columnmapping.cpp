/*
 * Guesses the column-to-field mapping one heading at a time, left to right. Each folded heading is
 * compared with the caption, label and aliases of every field still free, and the first free match
 * is taken.
 */
#include "data/import/columnmapping.h"

#include "data/import/textfold.h"

#include <algorithm>

namespace tal::import {

namespace {

bool named(const ImportField &field, const QString &heading)
{
    // An empty folded heading never matches, even a field whose caption would also fold to
    // nothing.
    if (heading.isEmpty())
        return false;
    if (foldedHeading(field.caption) == heading || foldedHeading(field.label) == heading)
        return true;
    return std::any_of(field.aliases.begin(), field.aliases.end(),
                       [&](const QString &alias) { return foldedHeading(alias) == heading; });
}

} // namespace

std::vector<int> guessMapping(const QStringList &headings, const ImportTarget &target)
{
    std::vector<int> mapping(size_t(headings.size()), -1);
    std::vector<bool> taken(target.fields.size(), false);
    for (qsizetype c = 0; c < headings.size(); ++c) {
        const QString heading = foldedHeading(headings[c]);
        std::vector<int> candidates;
        for (size_t f = 0; f < target.fields.size(); ++f)
            if (!taken[f] && named(target.fields[f], heading))
                candidates.push_back(int(f));
        if (candidates.empty())
            continue;
        int chosen = candidates.front();
        // Ties are broken by the column before: if that column went to a field whose column is X,
        // a candidate whose follows is X wins (the last such candidate, if there are several).
        if (candidates.size() > 1 && c > 0 && mapping[size_t(c - 1)] >= 0) {
            const QString &before = target.fields[size_t(mapping[size_t(c - 1)])].column;
            for (int f : candidates)
                if (target.fields[size_t(f)].follows == before)
                    chosen = f;
        }
        mapping[size_t(c)] = chosen;
        taken[size_t(chosen)] = true;
    }
    return mapping;
}

} // namespace tal::import
