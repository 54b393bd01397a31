#pragma once
// The search context: one application-wide text that tells the quick search whom it serves.
// The banknote form sets it to "notas" while its search is on screen; otherwise it is empty.

#include <QString>

namespace tal {

/// The current search context ("notas" for banknotes; anything else, empty included, means coins).
inline QString &searchContext()
{
    static QString context;
    return context;
}

/// Sets the search context for the lifetime of this object, then empties it again.
class SearchContextScope {
public:
    explicit SearchContextScope(const QString &context) { searchContext() = context; }
    ~SearchContextScope() { searchContext().clear(); }
    SearchContextScope(const SearchContextScope &) = delete;
    SearchContextScope &operator=(const SearchContextScope &) = delete;
};

} // namespace tal
