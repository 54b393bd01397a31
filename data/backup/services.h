#pragma once
// Backups of a catalogue through Firebird's services manager: the work gbak and gfix do, done in
// this process by the embedded engine for a file on this machine, or by the server for
// "host:path" (the backup file is then a path on the server too).

#include "data/db/fbclient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tal::backup {

/// What the services manager reported as an error: its text, as the engine wrote it.
class ServiceError : public std::runtime_error {
public:
    ServiceError(const QString &text, int code);
    const QString &text() const { return text_; }
    /// The first engine code of the status.
    int code() const { return code_; }

private:
    QString text_;
    int code_;
};

/// A catalogue name split for the services manager.
struct Target {
    QString manager;  ///< "service_mgr" or "host:service_mgr"
    QString database; ///< the path as the manager sees it
    bool local = true;
    static Target of(const QString &catalogue);
};

/// Each line of the service's report, as it comes (the work in progress); returns nothing.
using LineSink = std::function<void(const QString &line)>;

struct Options {
    db::Credentials credentials = db::Credentials::fromEnvironment();
    LineSink onLine;
    /// Set from another thread to stop waiting for the service: the call then throws Cancelled.
    const std::atomic_bool *cancel = nullptr;
};

/// Thrown when Options::cancel was set while the service ran.
struct Cancelled : std::exception {
    const char *what() const noexcept override { return "cancelled"; }
};

/// Writes a backup of `catalogue` into `file` (as gbak -b; an existing file is replaced).
void backupCatalogue(const QString &catalogue, const QString &file, const Options &options = {});
/// Creates `catalogue` from the backup `file` (as gbak -c); refuses when the catalogue exists.
void restoreCatalogue(const QString &file, const QString &catalogue, const Options &options = {});
/// Validates every page and record of `catalogue` (as gfix -v -full), changing nothing; returns
/// the lines of the report that name a problem, empty when the catalogue is sound.
QStringList checkCatalogue(const QString &catalogue, const Options &options = {});

/// Ends the process with `code`. Once the embedded engine has run a service in this process, its
/// own shutdown at exit crashes now and then (Firebird 3.0's fbsvcmgr does the same): the process
/// then ends at once, after the standard streams are flushed. Call only when every attachment is
/// detached and every service has ended, so that nothing is left unwritten. Otherwise returns
/// `code` for main() to return.
int finishProcess(int code);

} // namespace tal::backup
