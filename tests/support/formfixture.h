#pragma once
// What a form test starts from: a catalogue of its own, the program's connection to it, the
// message boxes answered by a fake, and nobody logged in (every right). A test makes one in
// init() and drops it in cleanup(), after its forms.

#include "tests/support/fakemessages.h"
#include "tests/support/testcatalogue.h"

#include <memory>
#include <optional> // a test holds its fixture in one, made in init() and reset in cleanup()

namespace tal::test {

class FormFixture {
public:
    FormFixture();
    ~FormFixture(); ///< the boxes, the program's connection, the catalogue; nobody logged in again
    FormFixture(const FormFixture &) = delete;
    FormFixture &operator=(const FormFixture &) = delete;

    TestCatalogue &catalogue() { return catalogue_; }
    /// The test's own connection, for setting up and checking rows.
    db::Connection &db() { return catalogue_.connection(); }
    /// The program's connection, the one the forms are given.
    db::Connection &app() { return *app_; }
    FakeMessages &boxes() { return *boxes_; }
    /// Adds `text` to the lookup list `table`; its new key.
    int addLookup(const QString &table, const QString &text) { return catalogue_.addLookup(table, text); }

private:
    TestCatalogue catalogue_;
    std::unique_ptr<db::Connection> app_;
    ScopedFakeMessages boxes_;
};

} // namespace tal::test
