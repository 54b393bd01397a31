#pragma once
// A Firebird server of the test's own: a private root (configuration, security database, lock
// folder) in a temporary folder and a free port on 127.0.0.1, so that a test can stop, kill, pause
// and start it again without touching any other server on the machine.

#include "data/db/fbclient.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace tal::test {

class OwnServer {
public:
    /// Prepares the root and starts the server; `error()` says why when it could not.
    OwnServer();
    ~OwnServer(); ///< kills the server and waits for it

    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool isRunning() const;
    const QString &error() const { return error_; }
    int port() const { return port_; }
    /// The account of this server (SYSDBA with a password made for the run).
    const db::Credentials &credentials() const { return credentials_; }
    /// Makes this server's account the one every connection of the test process attaches with
    /// (ISC_USER / ISC_PASSWORD, as Credentials::fromEnvironment() reads them).
    void makeDefaultAccount() const;
    /// "127.0.0.1/port:folder/name": a catalogue file in the server's folder, reached through it.
    QString database(const QString &name) const;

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

    QTemporaryDir root_;
    QString data_;
    int port_ = 0;
    db::Credentials credentials_;
    std::unique_ptr<QProcess> process_;
    QString error_;
};

} // namespace tal::test
