#pragma once
// A Firebird server of the test's own: a private root (configuration, security database, lock
// folder) in a temporary folder and a free port on 127.0.0.1, so that a test can stop, kill, pause
// and start it again without touching any other server, nor the installation's own security
// database. It runs under the test's account, root included, and needs only the installed
// programs (firebird3.0-server and isql-fb).

#include "data/db/fbclient.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

namespace tal::test {

class OwnServer {
public:
    /// Prepares the root and starts the server; `error()` says why when it could not.
    OwnServer();
    ~OwnServer(); ///< kills the server and waits for it

    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    /// Whether the server and isql-fb are installed: without them the tests that need a server
    /// are skipped; with them a server that does not start is a failure.
    static bool installed();

    bool isRunning() const;
    const QString &error() const { return error_; }
    int port() const { return port_; }
    /// The account of this server (SYSDBA with a password made for the run).
    const db::Credentials &credentials() const { return credentials_; }
    /// Makes this server's account the one every connection of the test process (and of the
    /// programs it starts) attaches with, while the server lives: ISC_USER / ISC_PASSWORD, as
    /// Credentials::fromEnvironment() reads them. The previous values come back with the destructor.
    void makeDefaultAccount();
    /// "127.0.0.1/port:folder/name": a catalogue file in the server's folder, reached through it.
    QString database(const QString &name) const;
    /// The same catalogue file as this machine sees it.
    QString file(const QString &name) const;

    /// Starts the server (again) and waits until it answers on its port.
    bool start();
    /// Kills the server at once (a crash or a pulled plug), and waits until it is gone.
    void kill();
    /// Freezes the server (SIGSTOP): it keeps its sockets but answers nothing.
    void pause();
    /// Lets a paused server go on (SIGCONT).
    void resume();

private:
    bool portAnswers() const;
    /// firebird.conf for the current port (a free one chosen when there is none yet).
    bool writeConfiguration();
    /// The server's and isql's environment: this root, its lock folder, no account of the test's.
    QProcessEnvironment serverEnvironment() const;

    QTemporaryDir root_;
    QString data_;
    int port_ = 0;
    db::Credentials credentials_;
    std::unique_ptr<QProcess> process_;
    QString error_;
    /// ISC_USER and ISC_PASSWORD as they were before makeDefaultAccount() (nullopt: unset).
    bool accountSet_ = false;
    std::optional<QByteArray> previousUser_;
    std::optional<QByteArray> previousPassword_;
};

} // namespace tal::test
