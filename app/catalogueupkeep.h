#pragma once
// An older catalogue gets a new one's guarantees at the first login of a user who may change it:
// what its data allows is added at once; what the data keeps out is told, and its repair offered.

#include "data/auth/session.h"
#include "data/catalogue/repair.h"

class QWidget;

namespace tal {

/// Brings the catalogue up to date for a user who may insert or edit data; says what its data
/// keeps out, and offers the repair to a user who may edit. Database errors reach the error box.
void keepCatalogueUpToDate(QWidget *parent, db::Connection &connection, const AccessRights &rights);

/// The collector's words for what keeps the rules out, one line each.
QStringList obstacleLines(const std::vector<catalogue::Obstacle> &obstacles);
/// The collector's words for what a repair changed, one line each (a long list is cut short).
QStringList repairLines(const catalogue::RepairReport &report);

} // namespace tal
