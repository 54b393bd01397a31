/*
 * Reads a Firebird connection string once into host, port and path, trying the inet URL form first
 * and then the classic "host[/port]:path" form. A string matching neither, such as a plain local
 * path or "C:\db\x.fdb", keeps an empty host and port and its whole text as the path. The
 * remaining methods derive everything from those parts.
 */
#include "data/db/cataloguelocation.h"

#include <QRegularExpression>

namespace tal::db {

namespace {

const QString kDefaultPort = QStringLiteral("3050");

} // namespace

CatalogueLocation::CatalogueLocation(const QString &connectionString) : text_(connectionString), path_(connectionString)
{
    // The URL form, then the classic one; a single letter before the colon is a drive, not a host.
    static const QRegularExpression url(QStringLiteral("^inet[46]?://([^/:]+|\\[[^\\]]+\\])(?::(\\d+))?/(.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression classic(QStringLiteral("^([^/\\\\:]{2,}|\\[[^\\]]+\\])(?:/(\\w+))?:(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = url.match(connectionString);
    if (!m.hasMatch())
        m = classic.match(connectionString);
    if (!m.hasMatch())
        return;
    host_ = m.captured(1);
    port_ = m.captured(2);
    path_ = m.captured(3);
}

bool CatalogueLocation::isWindowsDrivePath() const
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    // Only a local path is tested, since a server path is read by that server.
    return !isRemote() && drive.match(path_).hasMatch();
}

QString CatalogueLocation::serviceManager() const
{
    if (!isRemote())
        return QStringLiteral("service_mgr");
    // Host "srv" with port "3051" gives "srv/3051:service_mgr"; without a port, "srv:service_mgr".
    return host_ + (port_.isEmpty() ? QString() : QLatin1Char('/') + port_) + QStringLiteral(":service_mgr");
}

QString CatalogueLocation::serverText() const
{
    if (!isRemote())
        return {};
    // A missing port is named as the default 3050.
    return QStringLiteral("\"%1\", porta %2").arg(host_, port_.isEmpty() ? kDefaultPort : port_);
}

} // namespace tal::db
