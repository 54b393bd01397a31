/*
 * Runs a private Firebird server for tests. The constructor builds a root in a temporary folder:
 * it copies plugins.conf, links in the installation's libraries, messages and plugins, and writes
 * a databases.conf and firebird.conf of its own. It then makes a security database through isql
 * with a random SYSDBA password and starts the server, choosing a new port at most twice more.
 * serverEnvironment() points isql and the server at that root. start(), kill(), pause() and
 * resume() drive the one QProcess in process_, and portAnswers() is how they tell whether the
 * server listens. makeDefaultAccount() sets ISC_USER and ISC_PASSWORD, which the destructor puts
 * back after killing the server.
 */
#include "ownserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tal::test {

namespace {

// Fixed installation paths: installed() checks the first two, and the constructor copies and links
// from the third.
const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");
const QString kInstallRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");

/// A port on 127.0.0.1 that nothing listens on now (the kernel's choice).
int freePort()
{
    // Binding to port 0 lets the kernel pick a free port, read back with getsockname. The socket
    // is closed at once, so the port is only known free at that moment. Any failing step gives 0,
    // which writeConfiguration() replaces with a new choice and start() refuses.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // True only when the file opened and every byte was written; an existing file is cut to
    // nothing first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

std::optional<QByteArray> variable(const char *name)
{
    // Gives nullopt for an unset variable, as distinct from one set to an empty value, so
    // restoreVariable() can unset it again rather than leave it empty.
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void restoreVariable(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

OwnServer::OwnServer()
{
    // Without the programs nothing is prepared and the server is never started, so isRunning()
    // stays false.
    if (!installed()) {
        error_ = QStringLiteral("no Firebird server installed (%1, %2)").arg(kServer, kIsql);
        return;
    }
    const QDir root(root_.path());
    data_ = root.filePath(QStringLiteral("data"));
    // lock receives the server's lock files (FIREBIRD_LOCK in serverEnvironment()), and data the
    // catalogues that database() and file() name.
    if (!root.mkpath(QStringLiteral("lock")) || !root.mkpath(QStringLiteral("data"))) {
        error_ = QStringLiteral("cannot make the server's folders in ") + root.path();
        return;
    }
    QFile::copy(QDir(kInstallRoot).filePath(QStringLiteral("plugins.conf")),
                root.filePath(QStringLiteral("plugins.conf")));
    // Links rather than copies: the root sees the installation's files for these entries without
    // duplicating them. Failures of the copy and the links are not checked.
    for (const char *entry : {"firebird.msg", "intl", "lib", "plugins", "UDF"})
        QFile::link(QDir(kInstallRoot).filePath(QLatin1String(entry)), root.filePath(QLatin1String(entry)));
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    // The alias security.db points at the root's own security3.fdb and forbids attaching to it
    // over the network.
    if (!writeFile(root.filePath(QStringLiteral("databases.conf")),
                   QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(security).toUtf8())) {
        error_ = QStringLiteral("cannot write the server's configuration");
        return;
    }

    // A security database of its own, made empty through the embedded engine: the Srp plugin adds
    // its tables with the first user. The installation's own is neither read nor changed. The
    // password goes in on standard input, never on a command line.
    QString password;
    // Twenty characters drawn from a fixed run of letters and digits; none is a quote, so the
    // password needs no escaping in the SQL below.
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(
            "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[QRandomGenerator::global()->bounded(56)]);
    credentials_ = {QStringLiteral("SYSDBA"), password};
    // port_ is still 0 here, so this also picks the first free port while writing the
    // firebird.conf that names the security database isql is about to create.
    if (!writeConfiguration())
        return;
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(kIsql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    // The script creates the database and its first Srp user, then commits. A single quote in the
    // path is doubled for the SQL literal, e.g. /tmp/a'b becomes /tmp/a''b.
    isql.write(QStringLiteral("create database '%1';\ncreate or alter user SYSDBA password '%2' using plugin Srp;\n"
                              "commit;\n")
                   .arg(QString(security).replace(QLatin1Char('\''), QStringLiteral("''")), password)
                   .toUtf8());
    isql.closeWriteChannel();
    // Sixty seconds at most. A timeout or a non-zero exit kills isql, waits for it, and keeps its
    // merged output in the error.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0) {
        isql.kill();
        isql.waitForFinished();
        error_ =
            QStringLiteral("cannot make the server's security database: ") + QString::fromLocal8Bit(isql.readAll());
        return;
    }
    // Only the owner may read or write the security database from now on.
    QFile::setPermissions(security, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The port was free when it was chosen; should another program take it first, choose again.
    for (int attempt = 1; !start() && attempt < 3; ++attempt) {
        // start() runs before the count is checked, so there are at most three starts: one on the
        // first port and two after choosing again. A failed writeConfiguration() ends the loop
        // with its own error; otherwise error_ keeps the last start()'s reason.
        port_ = freePort();
        if (!writeConfiguration())
            return;
    }
}

bool OwnServer::installed()
{
    return QFileInfo(kServer).isExecutable() && QFileInfo(kIsql).isExecutable();
}

QProcessEnvironment OwnServer::serverEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes the server and isql read this root's configuration and security database.
    // Removing ISC_USER and ISC_PASSWORD keeps an account set by makeDefaultAccount() out of their
    // environment.
    env.insert(QStringLiteral("FIREBIRD"), root_.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), QDir(root_.path()).filePath(QStringLiteral("lock")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

bool OwnServer::writeConfiguration()
{
    // A port already chosen is kept, so a rewrite after a failed start uses the port the caller
    // has just set.
    if (port_ == 0)
        port_ = freePort();
    // 127.0.0.1 by number: a minimal system may not say where "localhost" is.
    const QDir root(root_.path());
    if (writeFile(root.filePath(QStringLiteral("firebird.conf")),
                  QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n"
                                 "UdfAccess = None\n")
                      .arg(port_)
                      .arg(root.filePath(QStringLiteral("security3.fdb")))
                      .toUtf8()))
        return true;
    error_ = QStringLiteral("cannot write the server's configuration");
    return false;
}

OwnServer::~OwnServer()
{
    kill();
    // The variables are touched only when makeDefaultAccount() ran; each is restored to its old
    // value or unset again.
    if (accountSet_) {
        restoreVariable("ISC_USER", previousUser_);
        restoreVariable("ISC_PASSWORD", previousPassword_);
    }
}

bool OwnServer::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

void OwnServer::makeDefaultAccount()
{
    // Only the first call records the old values, so a second call does not save this server's own
    // account as the one to restore.
    if (!accountSet_) {
        previousUser_ = variable("ISC_USER");
        previousPassword_ = variable("ISC_PASSWORD");
        accountSet_ = true;
    }
    qputenv("ISC_USER", credentials_.user.toUtf8());
    qputenv("ISC_PASSWORD", credentials_.password.toUtf8());
}

QString OwnServer::database(const QString &name) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(file(name));
}

QString OwnServer::file(const QString &name) const
{
    return QDir(data_).filePath(name);
}

bool OwnServer::portAnswers() const
{
    // A loopback connect that succeeds means something listens on port_; a refused connection or a
    // socket failure gives false.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port_));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool OwnServer::start()
{
    if (isRunning())
        return true;
    if (port_ == 0) {
        error_ = QStringLiteral("no free port");
        return false;
    }
    // The server does not end when its port is taken: it would wait there, deaf.
    if (portAnswers()) {
        error_ = QStringLiteral("port %1 is taken by another program").arg(port_);
        return false;
    }
    // Replaces any earlier process object, for instance one left by a server that exited on its
    // own.
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(serverEnvironment());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The server dies with the test, however the test ends.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(kServer, {});
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("the server did not start: ") + process_->errorString();
        return false;
    }
    // Polls every 100 ms for up to 30 s, stopping early if the server exits. On failure its merged
    // output goes into the error before kill() cleans up.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (portAnswers())
            return true;
        if (process_->state() != QProcess::Running)
            break;
        QThread::msleep(100);
    }
    error_ = QStringLiteral("the server does not answer on port %1: ").arg(port_) +
             QString::fromLocal8Bit(process_->readAll());
    kill();
    return false;
}

void OwnServer::kill()
{
    if (!process_)
        return;
    // Sends SIGCONT, then SIGKILL, then waits up to 10 s before the QProcess is dropped.
    if (process_->state() != QProcess::NotRunning) {
        ::kill(pid_t(process_->processId()), SIGCONT);
        process_->kill();
        process_->waitForFinished(10000);
    }
    process_.reset();
    // The port is free again once the kernel has closed the listening socket.
    const QDeadlineTimer deadline(5000);
    while (portAnswers() && !deadline.hasExpired())
        QThread::msleep(50);
}

void OwnServer::pause()
{
    // QProcess does not see SIGSTOP, so a paused server still counts as running; that is what lets
    // resume() reach it.
    if (isRunning())
        ::kill(pid_t(process_->processId()), SIGSTOP);
}

void OwnServer::resume()
{
    if (isRunning())
        ::kill(pid_t(process_->processId()), SIGCONT);
}

} // namespace tal::test
