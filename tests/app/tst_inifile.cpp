// ini.ini as the in-memory table dxMem_ini reads it: lines, header names, TAB-cut values.
#include "app/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tal;

using Rows = QStringList;
// Registers std::optional<QStringList> so QTest can carry it in a data column. An empty optional
// means the content held no line at all, which is not the same as a table with zero rows.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void tableKeepsItsRowsWhenTheFileHoldsNoLine();
};

// Each row gives the raw file bytes, whether ini::parse must throw IniError, and the expected
// CAMINHO_BD value of each record in order. The rows column is not read when refused is true.
void TestIniFile::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<std::optional<QStringList>>("rows");
    const auto rows = [](const QStringList &r) { return std::optional<QStringList>(r); };
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    const QString path = S("/srv/bd/BD.GDB");
    // Default-constructed, so isNull() is true, which parse() checks against each field it gets.
    const QString none; // a record that leaves CAMINHO_BD empty
    // 300 bytes: one slash and 299 'p', so the cut to the first 250 characters is visible.
    const QByteArray longPath = "/" + QByteArray(299, 'p');

    QTest::newRow("CR LF") << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\r\n") << false << rows({path});
    QTest::newRow("LF") << QByteArray("CAMINHO_BD\n/srv/bd/BD.GDB\n") << false << rows({path});
    // A lone CR ends a line just as LF and CR LF do.
    QTest::newRow("CR") << QByteArray("CAMINHO_BD\r/srv/bd/BD.GDB\r") << false << rows({path});
    QTest::newRow("no final break") << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB") << false << rows({path});
    QTest::newRow("header in lower case") << QByteArray("caminho_bd\r\n/srv/bd/BD.GDB") << false << rows({path});
    QTest::newRow("unknown column skipped")
        << QByteArray("X\tCAMINHO_BD\r\na\t/srv/bd/BD.GDB\r\n") << false << rows({path});
    QTest::newRow("two records, both kept in order")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\r\n/outra/BD.GDB\r\n") << false << rows({path, S("/outra/BD.GDB")});
    QTest::newRow("header only: emptied, no row") << QByteArray("CAMINHO_BD\r\n") << false << rows({});
    QTest::newRow("header only, no break") << QByteArray("CAMINHO_BD") << false << rows({});
    // The empty line after the header is a record of its own, so a null entry comes before the
    // path.
    QTest::newRow("first record an empty line")
        << QByteArray("CAMINHO_BD\r\n\r\n/srv/bd/BD.GDB\r\n") << false << rows({none, path});
    // Unlike CR LF, LF followed by CR is read as two breaks, so the CR opens an empty record.
    QTest::newRow("LF CR is two breaks") << QByteArray("CAMINHO_BD\n\r/srv/bd/BD.GDB") << false << rows({none, path});
    // With the mark in front, the header no longer matches CAMINHO_BD. The record's value goes to
    // no known column and the field stays empty.
    QTest::newRow("byte-order mark spoils the name") << QByteArray("\xEF\xBB\xBF"
                                                                   "CAMINHO_BD\r\n/srv/bd/BD.GDB\r\n")
                                                     << false << rows({none});
    QTest::newRow("names are not trimmed") << QByteArray("CAMINHO_BD \r\n/srv/bd/BD.GDB") << false << rows({none});
    QTest::newRow("trailing spaces kept")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB  \r\n") << false << rows({path + S("  ")});
    // The bytes are ASCII, so fromLatin1 of the first 250 bytes gives the expected 250 characters.
    QTest::newRow("300 characters cut to 250") << (QByteArray("CAMINHO_BD\r\n") + longPath + "\r\n") << false
                                               << rows({QString::fromLatin1(longPath.left(250))});
    QTest::newRow("TAB at the end of a record")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\t\r\n") << false << rows({path});
    QTest::newRow("TAB at the end of the header")
        << QByteArray("CAMINHO_BD\t\r\n/srv/bd/BD.GDB\r\n") << false << rows({path});
    QTest::newRow("two TABs give an empty piece")
        << QByteArray("X\t\tCAMINHO_BD\r\na\t\t/srv/bd/BD.GDB\r\n") << false << rows({path});
    QTest::newRow("empty piece leaves the field empty")
        << QByteArray("CAMINHO_BD\tX\r\n\ta\r\n") << false << rows({none});
    // Both names match regardless of case, so the second column's value /b overwrites /a.
    QTest::newRow("a later column of the same name wins")
        << QByteArray("CAMINHO_BD\tcaminho_bd\r\n/a\t/b\r\n") << false << rows({S("/b")});
    QTest::newRow("Windows-1252 text") << QByteArray("CAMINHO_BD\r\nC:\\Colec\xE7\xF5"
                                                     "es\\BD.GDB\r\n")
                                       << false << rows({S("C:\\Colecções\\BD.GDB")});
    QTest::newRow("UTF-8 text (written on Linux)")
        << QByteArray("CAMINHO_BD\r\n/home/jo\xC3\xA3o/Cole\xC3\xA7\xC3\xA3o.fdb\r\n") << false
        << rows({QStringLiteral("/home/joão/Coleção.fdb")});
    // The explicit length keeps the bytes after the embedded NUL in the array, so it is parse
    // itself that stops at the NUL.
    QTest::newRow("content ends at the first NUL")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\0\r\n/outra\r\n", 36) << false << rows({path});
    // No line at all gives an empty optional. Compare a lone break below, which is one empty
    // header line and gives an empty list.
    QTest::newRow("empty file: no line") << QByteArray() << false << std::optional<QStringList>();
    QTest::newRow("NUL first: no line") << QByteArray("\0CAMINHO_BD\r\n/x\r\n", 17) << false
                                        << std::optional<QStringList>();
    QTest::newRow("a lone break is one empty line") << QByteArray("\r\n") << false << rows({});
    // A record with more TAB pieces than the header has names makes parse throw.
    QTest::newRow("more values than names")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\ty\r\n") << true << std::optional<QStringList>();
    // An empty header line has no names, so any value is one too many.
    QTest::newRow("values under an empty header")
        << QByteArray("\r\n/srv/bd/BD.GDB\r\n") << true << std::optional<QStringList>();
    // The good first record is not returned. The throw refuses the whole content.
    QTest::newRow("a bad later record refuses the file")
        << QByteArray("CAMINHO_BD\r\n/srv/bd/BD.GDB\r\na\tb\r\n") << true << std::optional<QStringList>();
}

void TestIniFile::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    QFETCH(std::optional<QStringList>, rows);
    // A refused row checks only the throw, since there is no result to compare.
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(ini::IniError, ini::parse(content));
        return;
    }
    const std::optional<QStringList> got = ini::parse(content);
    // A presence mismatch fails here, before *got would be dereferenced.
    QCOMPARE(got.has_value(), rows.has_value());
    if (rows) {
        QCOMPARE(*got, *rows);
        for (qsizetype i = 0; i < rows->size(); ++i) // empty fields are null, as an unset field reads
            QCOMPARE(got->at(i).isNull(), rows->at(i).isNull());
    }
}

// One MemTable is loaded from a series of file contents, so each load starts from what the
// previous one left.
void TestIniFile::tableKeepsItsRowsWhenTheFileHoldsNoLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ini.ini"));
    const auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    ini::MemTable table;
    write("CAMINHO_BD\r\n/a/BD.GDB\r\n");
    table.load(path);
    QCOMPARE(table.firstCaminhoBd(), QStringLiteral("/a/BD.GDB"));
    // An empty file holds no line, so load keeps the rows of the previous load.
    write("");
    table.load(path);
    QCOMPARE(table.firstCaminhoBd(), QStringLiteral("/a/BD.GDB"));
    // A bad record stops the loading: the table was emptied, and keeps the records stored before.
    write("CAMINHO_BD\r\n/b\r\n\r\n/c\tx\r\n/d\r\n");
    QVERIFY_THROWS_EXCEPTION(ini::IniError, table.load(path));
    // The table holds /b and the empty record read before the bad one. /d, which comes after the
    // bad record, is never read.
    QCOMPARE(table.rows(), QStringList({QStringLiteral("/b"), QString()}));
    write("");
    table.load(path);
    // Another empty file changes nothing, so the rows kept from the failed load still give /b.
    QCOMPARE(table.firstCaminhoBd(), QStringLiteral("/b"));
    write("CAMINHO_BD\r\n/b\tx\r\n");
    QVERIFY_THROWS_EXCEPTION(ini::IniError, table.load(path));
    // The bad record is the first one, so the emptied table has no rows and the first path
    // compares equal to an empty string.
    QCOMPARE(table.firstCaminhoBd(), QString());
    QFile::remove(path);
    try {
        table.load(path);
        QFAIL("a missing file must not load");
    } catch (const ini::IniError &e) {
        // The error text names the path and the system's reason with no final full stop. The
        // message box in the main window adds one.
        QCOMPARE(e.text(), QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
    }
}

// Runs with QCoreApplication; these tests need no widgets.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
