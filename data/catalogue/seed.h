#pragma once
// The starting lists of a new catalogue: countries and currencies from the system's ISO tables
// (Debian's iso-codes, with their Portuguese names), the collector's usual lists, and a first user.

#include "data/db/fbclient.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tal::catalogue {

/// Where the ISO tables and their translations are read from.
struct IsoSources {
    QString countriesJson = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");
    QString currenciesJson = QStringLiteral("/usr/share/iso-codes/json/iso_4217.json");
    QString countriesMo = QStringLiteral("/usr/share/locale/pt/LC_MESSAGES/iso_3166-1.mo");
    QString currenciesMo = QStringLiteral("/usr/share/locale/pt/LC_MESSAGES/iso_4217.mo");
};

/// The messages of a GNU gettext catalogue (.mo), original text to translation. Entries with a
/// context or plural forms, and the header entry, are left out. Throws std::runtime_error when the
/// file cannot be read or is not a .mo file; an absent file gives an empty table.
QHash<QString, QString> readMoFile(const QString &path);

/// Country names in Portuguese (English where no translation exists), sorted, without repeats.
QStringList countryNames(const IsoSources &sources = {});
/// Currency names in Portuguese with their ISO code, e.g. "Euro (EUR)", plus the old European
/// currencies a collector meets; funds, metals and accounting units are left out.
QStringList currencyNames(const IsoSources &sources = {});

/// One lookup table and the entries a new catalogue starts with.
struct SeedList {
    QString table;
    QStringList entries;
};
/// The starting entries of the fifteen lookup tables.
std::vector<SeedList> seedLists(const IsoSources &sources = {});

/// What seed() added: rows per table (users under "utilizador").
using SeedReport = std::vector<std::pair<QString, int>>;

/// Fills the lookup tables with the starting lists and adds the first user when there is none.
/// Entries already present (same text, regardless of case) are not added again, so seeding twice
/// changes nothing.
SeedReport seed(db::Connection &connection, const IsoSources &sources = {});

} // namespace tal::catalogue
