// "Copiar" and "Exportar para CSV…" on a grid: the file read back as a spreadsheet would, with
// accents, quotes, separators and line breaks inside values, in pt_PT and in C.
#include "ui/formkit/gridexport.h"
#include "records/Umoeda.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/testcatalogue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tal;

namespace {

/// A minimal CSV reader, as a spreadsheet reads: quoted fields, doubled quotes, line breaks inside
/// quotes; records end with CR LF.
QList<QStringList> readCsv(const QString &text, QChar separator)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote; the second one is
            // skipped so it does not close the field.
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == separator) {
            fields.append(field);
            field.clear();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            fields.append(field);
            records.append(fields);
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    return records;
}

/// Three columns as a history grid has them: a text, a lookup shown by its description, money.
QStandardItemModel *makeModel(QObject *parent)
{
    auto *model = new QStandardItemModel(0, 3, parent);
    // The first header holds the ';' separator and quotes, so the export has to quote and double
    // them for the header to come back unchanged.
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Local; de \"aquisição\""), QStringLiteral("Estado"), QStringLiteral("Valor")});
    const struct {
        const char *text;
        const char *lookup;
        double value;
    } rows[] = {
        {"Feira da Ladra, Lisboa", "Soberba (SOB)", 1234.5},
        {"Leilão \"Numisma\"; lote 7", "Flor de Cunho", -0.25},
        {"Duas\nlinhas\tcom TAB", "Bela", 0},
    };
    for (const auto &r : rows) {
        auto *text = new QStandardItem(QString::fromUtf8(r.text));
        auto *lookup = new QStandardItem;
        lookup->setData(QString::fromUtf8(r.lookup), Qt::DisplayRole);
        // A value under a role other than the display role, which must not show up in the CSV or
        // the clipboard in place of the description.
        lookup->setData(7, Qt::EditRole + 100); // the code stays out of the export
        auto *money = new QStandardItem;
        // The money is held as a double under the edit role only, so its text in the file has to
        // come from formatting the number in the default locale.
        money->setData(r.value, Qt::EditRole);
        model->appendRow({text, lookup, money});
    }
    return model;
}

} // namespace

// Each slot resets the default locale in init and cleanup, because the data rows switch it to
// pt_PT or C and QLocale::setDefault is process-wide, so a locale left behind would change the
// number text expected by the next test.
class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportsEveryRow_data();
    void exportsEveryRow();
    void copiesSelectedRows();
    void historyGridOfTheCoinForm_data();
    void historyGridOfTheCoinForm();
};

void TestGridExport::init()
{
    QLocale::setDefault(QLocale::c());
}

void TestGridExport::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestGridExport::exportsEveryRow_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("values");
    // pt_PT writes the decimal part after a comma, so its rows expect ';' between fields; C keeps
    // ',' as the separator and '.' in numbers. Every value has two decimals, so 0 is expected as
    // "0,00" or "0.00".
    QTest::newRow("pt_PT") << QStringLiteral("pt_PT") << QStringLiteral(";")
                           << QStringList{QStringLiteral("1234,50"), QStringLiteral("-0,25"), QStringLiteral("0,00")};
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral(",")
                       << QStringList{QStringLiteral("1234.50"), QStringLiteral("-0.25"), QStringLiteral("0.00")};
}

void TestGridExport::exportsEveryRow()
{
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    QFETCH(QStringList, values);
    QLocale::setDefault(QLocale(locale));

    test::ScopedFakeMessages fake;
    QTemporaryDir dir;
    // The fake file dialog answers with this path; the accented file name checks that a non-ASCII
    // path is written.
    fake->fileName = dir.filePath(QStringLiteral("histórico.csv"));
    QTableView view;
    view.setModel(makeModel(&view));
    const QList<QAction *> actions = addExportMenu(&view, QStringLiteral("historico"));
    QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Exportar para CSV…"));
    // Only row 1 is selected, yet the test expects all three data rows in the file.
    view.selectRow(1); // the export takes every row, whatever is selected
    actions.at(1)->trigger();
    QCOMPARE(fake->fileDialogs, QStringList{QStringLiteral("Exportar para CSV")});

    QFile file(fake->fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must start with the UTF-8 byte order mark; it is skipped before parsing, and the
    // accented text after it is decoded as UTF-8.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = readCsv(QString::fromUtf8(bytes.mid(3)), separator.at(0));
    // One header record plus the three model rows.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(0), (QStringList{QStringLiteral("Local; de \"aquisição\""), QStringLiteral("Estado"),
                                         QStringLiteral("Valor")}));
    QCOMPARE(records.at(1),
             (QStringList{QStringLiteral("Feira da Ladra, Lisboa"), QStringLiteral("Soberba (SOB)"), values.at(0)}));
    QCOMPARE(records.at(2), (QStringList{QStringLiteral("Leilão \"Numisma\"; lote 7"), QStringLiteral("Flor de Cunho"),
                                         values.at(1)}));
    // The line break and tab inside the value come back whole, so the export must have quoted that
    // field.
    QCOMPARE(records.at(3),
             (QStringList{QStringLiteral("Duas\nlinhas\tcom TAB"), QStringLiteral("Bela"), values.at(2)}));

    // Cancelling the dialog writes nothing.
    QVERIFY(QFile::remove(fake->fileName));
    // An empty file name from the fake dialog stands for the user cancelling it.
    fake->fileName.clear();
    actions.at(1)->trigger();
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("histórico.csv"))));
}

void TestGridExport::copiesSelectedRows()
{
    QLocale::setDefault(QLocale(QStringLiteral("pt_PT")));
    QTableView view;
    view.setModel(makeModel(&view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QList<QAction *> actions = addExportMenu(&view, QStringLiteral("historico"));
    // The view is shown and exposed so that the Ctrl+C key click reaches it.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.selectRow(2);
    // Rows 2 and 0 are selected, in that order and not next to each other; the clipboard still
    // lists them in model order, 0 and then 2, under the header.
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Clearing first makes sure the compared text comes from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // The clipboard uses tabs and LF with no quoting: the header's quotes stay as they are, and
    // the line break and tab inside a value become spaces.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Local; de \"aquisição\"\tEstado\tValor\n"
                                                               "Feira da Ladra, Lisboa\tSoberba (SOB)\t1234,50\n"
                                                               "Duas linhas com TAB\tBela\t0,00\n"));
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Copiar"));
}

void TestGridExport::historyGridOfTheCoinForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("value");
    QTest::newRow("pt_PT") << QStringLiteral("pt_PT") << QStringLiteral(";") << QStringLiteral("1234,50");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral(",") << QStringLiteral("1234.50");
}

void TestGridExport::historyGridOfTheCoinForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    QFETCH(QString, value);
    QLocale::setDefault(QLocale(locale));

    test::TestCatalogue catalogue;
    db::Connection &c = catalogue.connection();
    // The place holds a quote, the ';' separator and a comma, so it needs quoting whichever
    // separator the locale picks.
    const QString place = QStringLiteral("Feira \"da\" Ladra; Lisboa, Portugal");
    const int local =
        c.execute(QStringLiteral("insert into local_aquisicao (id, descricao) values (0, ?) returning id"), {place})
            .returning.value(0)
            .toInt();
    const int coin = c.execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (0, ?) returning id"),
                               {QStringLiteral("Coroa")})
                         .returning.value(0)
                         .toInt();
    // One history row joins the coin and the place, with value 1234.5 and quantity 2, so the grid
    // shows exactly one row.
    c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, local_aquisicao, data_aquisicao, "
                             "valor_comercial, qtd) values (0, ?, ?, ?, ?, ?)"),
              {coin, local, QDate(2024, 5, 18), 1234.5, 2});

    test::ScopedFakeMessages fake;
    QTemporaryDir dir;
    fake->fileName = dir.filePath(QStringLiteral("historico.csv"));
    TFmoeda form(c);
    form.show(); // FormShow opens the queries
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The grid and its action are looked up by object name inside the coin form, not built by the
    // test.
    auto *view = test::find<QTableView>(&form, "cxGrid1DBTableView1");
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto *exportCsv = test::find<QAction>(view, "acExportarCsv");
    QVERIFY(exportCsv);
    exportCsv->trigger();

    QFile file(fake->fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = readCsv(QString::fromUtf8(bytes.mid(3)), separator.at(0));
    QCOMPARE(records.size(), 2);
    const QStringList header = records.at(0);
    const QStringList row = records.at(1);
    // Header and data record have the same number of fields, so no separator inside a value split
    // it.
    QCOMPARE(row.size(), header.size());
    QCOMPARE(header.at(0), QStringLiteral("Local Aquisição"));
    QCOMPARE(row.at(0), place);                                        // the lookup's description, not its code
    QCOMPARE(row.at(1), view->model()->index(0, 1).data().toString()); // the date as the grid shows it
    // The money and quantity columns are found by header text, so these checks do not depend on
    // column order.
    QCOMPARE(row.at(int(header.indexOf(QStringLiteral("Valor Colecção")))), value);
    QCOMPARE(row.at(int(header.indexOf(QStringLiteral("Qtd")))), QStringLiteral("2"));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
