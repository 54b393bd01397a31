// Connection strings as ini.ini and the command line give them, read the way the Firebird client
// reads them: which name a server, and which a file on this machine.
#include "data/db/cataloguelocation.h"

#include <QTest>

using tal::db::CatalogueLocation;
using namespace Qt::StringLiterals;

class TestCatalogueLocation : public QObject {
    Q_OBJECT

private slots:
    void readsTheConnectionString_data();
    void readsTheConnectionString();
};

// Each row gives a connection string and the parts it must be read into.
void TestCatalogueLocation::readsTheConnectionString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: a file on this machine
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windowsDrive");
    // The service manager to reach: "service_mgr" alone for a local file, otherwise the host and
    // any port part put before it.
    QTest::addColumn<QString>("serviceManager");
    // Text naming the server and its port for messages, empty for a local file.
    QTest::addColumn<QString>("serverText");

    // The service manager name every local row expects.
    const QString here = QStringLiteral("service_mgr");
    QTest::newRow("absolute file") << u"/home/joão/colecao.fdb"_s << QString() << QString()
                                   << u"/home/joão/colecao.fdb"_s << false << here << QString();
    QTest::newRow("relative file") << u"colecao.fdb"_s << QString() << QString() << u"colecao.fdb"_s << false << here
                                   << QString();
    // A colon after a path that starts with "/" does not make what comes before it a host.
    QTest::newRow("colon inside a path") << u"/dados/a:b.fdb"_s << QString() << QString() << u"/dados/a:b.fdb"_s
                                         << false << here << QString();
    // A single letter before the colon reads as a drive letter, not a host name.
    QTest::newRow("Windows drive") << u"C:\\desenvolvimento\\Talerium\\BD.GDB"_s << QString() << QString()
                                   << u"C:\\desenvolvimento\\Talerium\\BD.GDB"_s << true << here << QString();
    QTest::newRow("Windows drive, forward slash")
        << u"d:/BD.GDB"_s << QString() << QString() << u"d:/BD.GDB"_s << true << here << QString();
    // No port is given, so the port stays empty while the server text shows 3050.
    QTest::newRow("host:path") << u"servidor:/var/lib/firebird/colecao.fdb"_s << u"servidor"_s << QString()
                               << u"/var/lib/firebird/colecao.fdb"_s << false << u"servidor:service_mgr"_s
                               << u"\"servidor\", porta 3050"_s;
    QTest::newRow("host/port:path") << u"10.0.0.7/3051:/dados/c.fdb"_s << u"10.0.0.7"_s << u"3051"_s
                                    << u"/dados/c.fdb"_s << false << u"10.0.0.7/3051:service_mgr"_s
                                    << u"\"10.0.0.7\", porta 3051"_s;
    // The part after "/" may be a service name, and it is shown as it stands.
    QTest::newRow("host/service:path") << u"servidor/gds_db:colecao"_s << u"servidor"_s << u"gds_db"_s << u"colecao"_s
                                       << false << u"servidor/gds_db:service_mgr"_s << u"\"servidor\", porta gds_db"_s;
    // A drive letter in a server's path leaves windowsDrive false; the flag is only set for local
    // files.
    QTest::newRow("Windows server") << u"servidor:C:\\dados\\BD.GDB"_s << u"servidor"_s << QString()
                                    << u"C:\\dados\\BD.GDB"_s << false << u"servidor:service_mgr"_s
                                    << u"\"servidor\", porta 3050"_s;
    // An IPv6 host keeps its brackets in host(), the service manager and the server text.
    QTest::newRow("IPv6 address") << u"[::1]/3052:/dados/c.fdb"_s << u"[::1]"_s << u"3052"_s << u"/dados/c.fdb"_s
                                  << false << u"[::1]/3052:service_mgr"_s << u"\"[::1]\", porta 3052"_s;
    // URL forms are turned into the host/port:service_mgr form, and the double slash leaves an
    // absolute path.
    QTest::newRow("URL with port") << u"inet://servidor:3052//dados/c.fdb"_s << u"servidor"_s << u"3052"_s
                                   << u"/dados/c.fdb"_s << false << u"servidor/3052:service_mgr"_s
                                   << u"\"servidor\", porta 3052"_s;
    QTest::newRow("URL without port") << u"inet4://servidor/colecao"_s << u"servidor"_s << QString() << u"colecao"_s
                                      << false << u"servidor:service_mgr"_s << u"\"servidor\", porta 3050"_s;
    // Empty text reads as a local file with an empty path.
    QTest::newRow("empty") << QString() << QString() << QString() << QString() << false << here << QString();
}

void TestCatalogueLocation::readsTheConnectionString()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, path);
    QFETCH(bool, windowsDrive);
    QFETCH(QString, serviceManager);
    QFETCH(QString, serverText);

    // All parts come from this one constructor call, and text() returns the input unchanged.
    const CatalogueLocation location(text);
    QCOMPARE(location.text(), text);
    // In every row, remoteness goes with having a non-empty host.
    QCOMPARE(location.isRemote(), !host.isEmpty());
    QCOMPARE(location.host(), host);
    QCOMPARE(location.port(), port);
    QCOMPARE(location.path(), path);
    QCOMPARE(location.isWindowsDrivePath(), windowsDrive);
    QCOMPARE(location.serviceManager(), serviceManager);
    QCOMPARE(location.serverText(), serverText);
}

QTEST_GUILESS_MAIN(TestCatalogueLocation)
#include "tst_cataloguelocation.moc"
