#pragma once
// Creating a catalogue: a new database file with the schema, and optionally the starting lists.

#include "data/db/fbclient.h"

#include <QStringList>

namespace tal::catalogue {

/// The schema script shipped with the program (compiled in).
QString schemaScript();
/// Cuts an isql script into statements, honouring SET TERM and skipping COMMIT and comments.
QStringList splitScript(const QString &script);

/// Creates the database file at `path` and runs the schema script in it.
void createWithSchema(const QString &path, const db::Credentials &credentials = db::Credentials::fromEnvironment());

} // namespace tal::catalogue
