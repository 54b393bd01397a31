#pragma once
// Where a catalogue lives, read from its connection string as ini.ini or the command line gives
// it: a file on this machine, or a file on a Firebird server ("host:path", "host/port:path",
// "[::1]:path" or "inet://host:port/path"). The one reading of that string, as the Firebird
// client reads it, for every part of the program that needs to know.

#include <QString>

namespace tal::db {

class CatalogueLocation {
public:
    explicit CatalogueLocation(const QString &connectionString);

    /// The connection string as it was given.
    const QString &text() const { return text_; }
    /// Whether the file is on a server (reached through its host) rather than on this machine.
    bool isRemote() const { return !host_.isEmpty(); }
    /// The server's name or address ("[::1]" keeps its brackets); empty for a file on this machine.
    const QString &host() const { return host_; }
    /// The server's port or service as written; empty when none was given (3050 then).
    const QString &port() const { return port_; }
    /// The file's path: on the server, or on this machine as written.
    const QString &path() const { return path_; }
    /// A path on a Windows drive (C:\...), which names no file on a computer of another system.
    bool isWindowsDrivePath() const;
    /// The services manager that reaches the file: "service_mgr" here, "host[/port]:service_mgr" on a server.
    QString serviceManager() const;
    /// The server as a collector's message names it: `"servidor", porta 3050`; empty for a file here.
    QString serverText() const;

private:
    QString text_;
    QString host_;
    QString port_;
    QString path_;
};

} // namespace tal::db
