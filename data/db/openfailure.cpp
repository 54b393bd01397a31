#include "data/db/openfailure.h"

#include "data/db/fbclient.h"

#include <ibase.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace tal::db {

namespace {

/// The owner of `file` when another user owns it; empty otherwise (or where owners are not known).
QString otherOwnerOf(const QFileInfo &file)
{
#ifdef Q_OS_UNIX
    if (file.exists() && file.ownerId() != uint(geteuid()))
        return file.owner().isEmpty() ? QString::number(file.ownerId()) : file.owner();
#else
    Q_UNUSED(file)
#endif
    return {};
}

bool onReadOnlyDisk(const QString &path)
{
#ifdef Q_OS_UNIX
    struct statvfs disk {};
    return statvfs(QFile::encodeName(path).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
#else
    Q_UNUSED(path)
    return false;
#endif
}

QStringList catalogueFilesIn(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral("*.fdb"), QStringLiteral("*.gdb"), QStringLiteral("*.FDB"), QStringLiteral("*.GDB")},
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

} // namespace

OpenFailure OpenFailure::of(const DbError &error)
{
    OpenFailure f;
    f.database = error.database();
    if (!error.duringAttach())
        return f;
    // A connection string naming a server has no file here: only the codes speak for it.
    const QFileInfo file(f.database);
    const bool here = file.exists();

    if (error.hasCode(isc_wrong_ods)) {
        // The engine gives the file's structure and minor version, then its own.
        const QList<int> &n = error.numbers();
        if (n.size() >= 3) {
            f.foundStructure = n[0];
            f.foundMinor = n[1];
            f.supportedStructure = n[2];
            f.kind = f.foundStructure > f.supportedStructure ? Kind::NewerStructure : Kind::OlderStructure;
        }
        return f;
    }
    if (error.hasCode(isc_bad_db_format)) {
        f.kind = Kind::NotADatabase;
        return f;
    }
    if (error.hasCode(isc_no_priv) && here && file.isFile()) {
        // The engine could open the file for reading only.
        f.kind = Kind::ReadOnly;
        f.otherOwner = otherOwnerOf(file);
        f.readOnlyDisk = onReadOnlyDisk(file.absolutePath());
        return f;
    }
    if (error.code() != isc_io_error)
        return f;
    if (error.isNotFound()) {
        f.kind = Kind::NotFound;
        return f;
    }
    switch (error.osError()) {
    case EISDIR:
        f.kind = Kind::Directory;
        break;
    case EACCES:
    case EPERM:
        f.kind = Kind::NoReadPermission;
        f.otherOwner = otherOwnerOf(file);
        break;
    case 0:
        // Fewer bytes than a database's first page, which the engine tells in a text of its own
        // after the I/O code (another program holding the file has a code of its own instead).
        if (here && file.isFile() && error.hasCode(isc_random) && !error.hasCode(isc_already_opened))
            f.kind = file.size() == 0 ? Kind::EmptyFile : Kind::NotADatabase;
        break;
    default:
        break;
    }
    // Another system may report a folder otherwise; the path itself says what it is.
    if (f.kind == Kind::Other && here && file.isDir())
        f.kind = Kind::Directory;
    if (f.kind == Kind::Directory)
        f.catalogueFiles = catalogueFilesIn(f.database);
    return f;
}

} // namespace tal::db
