#include "lockfolder.h"

#include <QByteArray>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tal::db {

namespace {

const char *const kSharedFolder = "/tmp/firebird";

QByteArray accountName()
{
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return QByteArray(account->pw_name);
    return QByteArray::number(::geteuid());
}

/// Made when missing; either way it must be a real folder (no link) of this account's own, or
/// another account could read or steer the lock files.
bool ownFolder(const QByteArray &path)
{
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

QString chooseLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
    struct stat shared {};
    if (::stat(kSharedFolder, &shared) != 0 || ::access(kSharedFolder, W_OK | X_OK) == 0)
        return {};
    const QByteArray folder = QByteArray(kSharedFolder) + '-' + accountName();
    if (!ownFolder(folder)) {
        std::fprintf(stderr,
                     "A pasta %s pertence a outra conta: os ficheiros de bloqueio do Firebird não podem ficar lá.\n",
                     folder.constData());
        return {};
    }
    qputenv("FIREBIRD_LOCK", folder);
    return QString::fromLocal8Bit(folder);
}

} // namespace tal::db
