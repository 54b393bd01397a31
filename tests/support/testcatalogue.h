#pragma once
// A catalogue of its own for each test: created from the schema in a temporary folder, dropped
// with the fixture.

#include "data/db/fbclient.h"

#include <QTemporaryDir>

#include <memory>

namespace tal::test {

class TestCatalogue {
public:
    TestCatalogue();
    ~TestCatalogue();
    const QString &path() const { return path_; }
    /// A connection of the test's own to the catalogue, for setting up and checking rows.
    db::Connection &connection() { return *connection_; }
    /// A fresh connection to the same catalogue (a second user, or the program's own).
    std::unique_ptr<db::Connection> connect() const;
    /// Adds `text` to the lookup list `table` (one of the catalogue's own lists); its new key.
    int addLookup(const QString &table, const QString &text);
    /// Writes ini.ini (header and path) into `folder`.
    void writeIni(const QString &folder) const;
    const QTemporaryDir &folder() const { return dir_; }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace tal::test
