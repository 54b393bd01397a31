// "Importar…" on the coin and banknote forms, driven as a collector does: the button clicked, the
// file chosen in the (test's) file dialog, the import dialog worked with keys and clicks, and the
// catalogue read back. What the data filter exports imports back to the same listing.
// Every test runs once for each kind (the global data of initTestCase_data).
#include "data/auth/session.h"
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "records/importdialog.h"
#include "search/Ufiltro_dados.h"
#include "tests/search/driving.h"
#include "tests/support/fakemessages.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"
#include "ui/look/colours.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tal;
using tal::test::typeText;
using namespace Qt::StringLiterals;

namespace {

/// Works the import dialog from inside its modal loop, once it is shown; `shown` tells whether it was.
class WhenDialogShown : public QObject {
public:
    explicit WhenDialogShown(std::function<void(ImportDialog &)> drive) : drive_(std::move(drive))
    {
        // The 10 ms poll fires inside the nested event loop that a modal dialog runs, so the drive
        // function gets to act while the click that opened the dialog has not yet returned.
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<ImportDialog *>(QApplication::activeModalWidget());
            // Waits until the active modal widget is a visible ImportDialog. If it never becomes
            // the active window, the dialog is driven anyway after 100 visible ticks, about one
            // second. `turns_` only counts ticks where the dialog is already visible, because of
            // short-circuiting.
            if (!dialog || !dialog->isVisible() || (!dialog->isActiveWindow() && ++turns_ < 100))
                return;
            // The timer is stopped before driving, so the drive runs at most once. Without this,
            // the `qWait` calls inside a drive would spin the event loop and start it again.
            timer_.stop();
            shown = true;
            drive_(*dialog);
        });
        timer_.start();
    }
    // Stays false when no ImportDialog ever appeared, which lets a test assert that the import was
    // refused before the dialog.
    bool shown = false;

private:
    std::function<void(ImportDialog &)> drive_;
    QTimer timer_;
    int turns_ = 0;
};

// Finds a control by object name and aborts the whole run with that name, instead of letting a
// test dereference null.
template <typename T> T *child(QWidget *parent, const QString &name)
{
    auto *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no control named %s", qPrintable(name));
    return w;
}

QStringList items(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Reads each column's header text, in column order; the preview's headers are compared as one
// list.
QStringList headers(QTableWidget *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

/// A CSV file's lines after the header, sorted (the filter lists in the database's order).
QStringList sortedRows(const QByteArray &csv)
{
    QStringList lines = QString::fromUtf8(csv).split(u"\r\n"_s);
    const QString header = lines.takeFirst();
    std::sort(lines.begin(), lines.end());
    return QStringList{header} + lines;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void importsThroughTheDialog();
    void aColumnGivenAnotherField();
    void aFieldTheColumnCannotFillIsGivenBack();
    void problemsKeepEveryRowOut();
    void filesRefusedBeforeTheDialog_data();
    void filesRefusedBeforeTheDialog();
    void refusedWhileEditingOrWithoutTheRight();
    void whatTheFilterExportsImportsBack();
    void screenshots();

private:
    // The table name is spliced straight into SQL, including the `historico_` and `descricao_`
    // names built from it.
    QString table() const { return banknote_ ? u"nota"_s : u"moeda"_s; }
    // The word the form uses for the first column's field; it is also the CSV header the dialog
    // maps to that field.
    QString noun() const { return banknote_ ? u"Nota"_s : u"Moeda"_s; }
    db::Connection &db() { return cat_->connection(); }
    test::FakeMessages &boxes() { return **boxes_; }
    // `what` is a table name pasted into the query, not a bound parameter.
    int count(const QString &what) { return db().scalar(u"select count(*) from "_s + what).toInt(); }
    // Writes `text` as UTF-8 into the catalogue's folder, truncating any earlier file of that
    // name. The expected messages name "folha.csv", the default.
    QString file(const QString &text, const QString &name = u"folha.csv"_s)
    {
        const QString path = cat_->folder().filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toUtf8());
        return path;
    }
    // Builds the coin or banknote form over the given connection. It then waits until the window
    // is active, so the key and mouse events the tests send reach it.
    void open(db::Connection &connection)
    {
        if (banknote_)
            form_ = std::make_unique<TFnota>(connection);
        else
            form_ = std::make_unique<TFmoeda>(connection);
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    /// "Importar…" with `path` answered in the file dialog.
    void clickImport(const QString &path)
    {
        boxes().fileName = path;
        QTest::mouseClick(child<QPushButton>(form_.get(), u"btImportar"_s), Qt::LeftButton);
    }

    // A fresh catalogue per test, made in init(). The last two members must be released before it,
    // in the order cleanup() uses.
    std::unique_ptr<test::TestCatalogue> cat_;
    std::unique_ptr<db::Connection> app_;
    // While this lives, message boxes and file dialogs are recorded by FakeMessages instead of
    // shown, and `fileName` supplies the file dialog's answer.
    std::unique_ptr<test::ScopedFakeMessages> boxes_;
    std::unique_ptr<ItemForm> form_;
    bool banknote_ = false;
};

// Global data: every test below runs twice, once per row, and init() reads the row.
void TestImport::initTestCase_data()
{
    QTest::addColumn<bool>("banknote");
    QTest::newRow("moedas") << false;
    QTest::newRow("notas") << true;
}

void TestImport::init()
{
    QFETCH_GLOBAL(bool, banknote);
    banknote_ = banknote;
    cat_ = std::make_unique<test::TestCatalogue>();
    app_ = cat_->connect();
    boxes_ = std::make_unique<test::ScopedFakeMessages>();
    // Rights changed by a test, such as `insert` turned off, must not leak into the next one, so
    // the session is reset here and in cleanup().
    session() = Session{};
}

// The form goes first because it works on `app_`, and the connection before the catalogue it
// belongs to.
void TestImport::cleanup()
{
    form_.reset();
    app_.reset();
    boxes_.reset();
    cat_.reset();
    session() = Session{};
}

void TestImport::importsThroughTheDialog()
{
    // The personal code's id is needed for the existing item inserted below, so the imported items
    // are numbered after it.
    const int code = cat_->addLookup(u"codigo_pessoal"_s, u"Código A"_s);
    cat_->addLookup(u"pais"_s, u"Portugal"_s);
    cat_->addLookup(u"moeda_utilizada"_s, u"Euro"_s);
    // An item with personal number 1 already holds the code. The two imported rows, which match
    // the same code, are expected to get 2 and 3.
    db().execute(u"insert into "_s + table() + u" (id, descricao_"_s + table() +
                     u", cod_pessoal, num_cod_pessoal) values (0, 'antiga', ?, 1)"_s,
                 {QString::number(code)});
    // Lower-case "portugal" and "código a" are expected to match the existing lookups, while
    // "Macau" is missing from the country list. "12,50" uses a decimal comma and is read as 12.5.
    // The second row's value is empty, so only one history line results.
    const QString path = file(u"%1;Ano;País;Cod. Pessoal;Valor Colecção;Moeda\r\n"
                              u"Cruzado;1500;portugal;código a;12,50;Euro\r\n"
                              u"Pataca;1900;Macau;Código A;;\r\n"_s.arg(noun()));
    open(*app_);

    QStringList mapped;
    QStringList missing;
    QStringList previewHeaders;
    int previewRows = 0;
    QString file;
    WhenDialogShown dialog([&](ImportDialog &d) {
        file = child<QLabel>(&d, u"lbFicheiro"_s)->text();
        // Six columns are in the file, so six mapping combo boxes are read.
        for (int c = 1; c <= 6; ++c)
            mapped << child<QComboBox>(&d, u"cbCampo%1"_s.arg(c))->currentText();
        missing = items(child<QListWidget>(&d, u"lsFaltam"_s));
        previewHeaders = headers(child<QTableWidget>(&d, u"tbPrevisao"_s));
        previewRows = child<QTableWidget>(&d, u"tbPrevisao"_s)->rowCount();
        // Enter before agreeing to the missing description: refused, and the dialog stays.
        QTest::keyClick(&d, Qt::Key_Return);
        QVERIFY(d.isVisible());
        auto *agree = child<QCheckBox>(&d, u"ckAcrescentar"_s);
        agree->setFocus();
        QTest::keyClick(agree, Qt::Key_Space);
        QVERIFY(agree->isChecked());
        // Enter with the box ticked accepts the dialog; that runs the import and closes it.
        QTest::keyClick(agree, Qt::Key_Return);
    });
    clickImport(path);
    QVERIFY(dialog.shown);
    QCOMPARE(boxes().fileDialogs, QStringList{u"Importar de uma folha de cálculo"_s});
    QCOMPARE(file, u"Ficheiro: folha.csv (UTF-8, campos separados por ponto e vírgula)"_s);
    QCOMPARE(mapped, (QStringList{noun(), u"Ano"_s, u"País"_s, u"Cod. Pessoal"_s, u"Valor Colecção (histórico)"_s,
                                  u"Moeda do valor de colecção (histórico)"_s}));
    QCOMPARE(missing, QStringList{u"País (lista PAIS): Macau"_s});
    // The preview puts "Linha" and "Problemas" before the mapped fields.
    QCOMPARE(previewHeaders, (QStringList{u"Linha"_s, u"Problemas"_s} + mapped));
    QCOMPARE(previewRows, 2);
    const QString plural = table() + u's';
    // The first text comes from the refused Enter and the second is the final summary. "1 com uma
    // linha de histórico" counts only Cruzado, since Pataca has no value.
    QCOMPARE(boxes().texts(),
             (QStringList{u"Há uma descrição que não existe nas listas do catálogo. Aceite acrescentá-las às listas ou "
                          u"corrija o ficheiro: nenhuma das %1 foi importada!!"_s.arg(plural),
                          u"Foram importadas 2 %1, 1 com uma linha de histórico. Descrições acrescentadas às listas: "
                          u"País (lista PAIS): 1."_s.arg(plural)}));

    // In the catalogue, numbered after the item already there with that code.
    const db::ResultSet rows = db().query(u"select a.descricao_"_s + table() +
                                          u", a.ano, p.descricao, a.num_cod_pessoal "
                                          u"from "_s +
                                          table() +
                                          u" a left join pais p on p.id = a.cod_pais "
                                          u"where a.descricao_"_s +
                                          table() + u" <> 'antiga' order by a.id"_s);
    // Ordered by id, so the rows come in file order, with numbers 2 and 3 following the existing
    // 1.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.rows[0], (db::Row{u"Cruzado"_s, u"1500"_s, u"Portugal"_s, 2}));
    QCOMPARE(rows.rows[1], (db::Row{u"Pataca"_s, u"1900"_s, u"Macau"_s, 3}));
    QCOMPARE(db().scalar(u"select sum(valor_comercial) from historico_"_s + table()).toDouble(), 12.5);
    QCOMPARE(count(u"historico_"_s + table()), 1);
    // On the form: the last item imported, its new country in the list.
    QCOMPARE(child<QLineEdit>(form_.get(), u"cxTextEdit1"_s)->text(), u"Pataca"_s);
    QCOMPARE(child<QComboBox>(form_.get(), u"cxDBLookupComboBox4"_s)->currentText(), u"Macau"_s);
    QCOMPARE(child<QLineEdit>(form_.get(), u"cxDBTextEdit5"_s)->text(), u"3"_s);
}

void TestImport::aColumnGivenAnotherField()
{
    // Tab-separated this time. "Referência" maps to nothing at first, as `before` shows.
    const QString path = file(u"%1\tAno\tReferência\r\nDobra\t1750\tKM 12\r\n"_s.arg(noun()));
    open(*app_);
    QStringList before;
    QStringList after;
    QStringList previewHeaders;
    WhenDialogShown dialog([&](ImportDialog &d) {
        for (int c = 1; c <= 3; ++c)
            before << child<QComboBox>(&d, u"cbCampo%1"_s.arg(c))->currentText();
        // "Referência" fills nothing; the collector gives it the universal code, by typing.
        auto *third = child<QComboBox>(&d, u"cbCampo3"_s);
        third->setFocus();
        typeText(third, u"Cod. Universal"_s);
        // The year's field given to it too: the year's column lets it go.
        auto *second = child<QComboBox>(&d, u"cbCampo2"_s);
        second->setFocus();
        // Giving the field already chosen for column 3 to column 2 releases it from column 3,
        // which falls back to "(não importar)".
        typeText(second, u"Cod. Universal"_s);
        // The dialog applies a change only after `kSettleMs`; waiting 100 ms more lets that happen
        // before reading.
        QTest::qWait(ImportDialog::kSettleMs + 100);
        for (int c = 1; c <= 3; ++c)
            after << child<QComboBox>(&d, u"cbCampo%1"_s.arg(c))->currentText();
        third->setFocus();
        // Column 3 now takes the year. The result is swapped: 1750 goes to the universal code and
        // "KM 12" to the year, as the stored row confirms.
        typeText(third, u"Ano"_s);
        QTest::qWait(ImportDialog::kSettleMs + 100);
        previewHeaders = headers(child<QTableWidget>(&d, u"tbPrevisao"_s));
        QTest::mouseClick(child<QPushButton>(&d, u"btImportar"_s), Qt::LeftButton);
    });
    clickImport(path);
    QVERIFY(dialog.shown);
    QCOMPARE(before, (QStringList{noun(), u"Ano"_s, u"(não importar)"_s}));
    QCOMPARE(after, (QStringList{noun(), u"Cod. Universal"_s, u"(não importar)"_s}));
    QCOMPARE(previewHeaders, (QStringList{u"Linha"_s, u"Problemas"_s, noun(), u"Cod. Universal"_s, u"Ano"_s}));
    const db::ResultSet rows = db().query(u"select descricao_"_s + table() + u", ano, cod_universal from "_s + table());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.rows[0], (db::Row{u"Dobra"_s, u"KM 12"_s, u"1750"_s}));
}

void TestImport::aFieldTheColumnCannotFillIsGivenBack()
{
    // A column of references given the country list: more countries missing than any list lacks.
    QString text = u"%1;Referência\r\n"_s.arg(noun());
    // Runs from 0 to 10000 inclusive, so 10001 distinct references. That is one more than the
    // limit named in the warning, and the summary's count confirms it.
    for (int i = 0; i <= 10000; ++i)
        text += u"Moeda %1;REF-%1\r\n"_s.arg(i);
    const QString path = file(text);
    open(*app_);
    QString chosen;
    QString summary;
    bool stayed = false;
    WhenDialogShown dialog([&](ImportDialog &d) {
        auto *second = child<QComboBox>(&d, u"cbCampo2"_s);
        second->setFocus();
        // Choosing "País" for the references column is refused with a warning, and the combo box
        // goes back to "(não importar)".
        typeText(second, u"País"_s);
        QTest::qWait(ImportDialog::kSettleMs + 100);
        chosen = second->currentText();
        summary = child<QLabel>(&d, u"lbResumo"_s)->text();
        stayed = d.isVisible();
        QTest::mouseClick(child<QPushButton>(&d, u"btCancelar"_s), Qt::LeftButton);
    });
    clickImport(path);
    QVERIFY(dialog.shown);
    QVERIFY(stayed);
    QCOMPARE(chosen, u"(não importar)"_s);
    QVERIFY2(summary.startsWith(u"10001 %1s para importar"_s.arg(table())), qPrintable(summary));
    QCOMPARE(boxes().texts(),
             QStringList{u"A coluna \"Referência\" tem mais de 10000 valores diferentes que não existem na lista "
                         u"\"País\": confirme que é esse o campo que ela preenche!!"_s});
    // Cancelling after the refusal writes nothing: no items, and no countries added to the list.
    QCOMPARE(count(table()), 0);
    QCOMPARE(count(u"pais"_s), 0);
}

void TestImport::problemsKeepEveryRowOut()
{
    cat_->addLookup(u"pais"_s, u"Portugal"_s);
    const QString path = file(u"%1;Ano;País;Valor Compra;Data Aquisição\r\n"
                              u"Boa;1900;Portugal;1,50;01/02/2003\r\n"
                              u"Δραχμή;1970;Portugal;;\r\n"
                              u"Má;1900;Portugal;muito;\r\n"
                              u"Pior;1900;Portugal;;30/02/2003;a mais\r\n"_s.arg(noun()));
    open(*app_);
    QStringList problems;
    QString summary;
    QColor shade;
    bool stayed = false;
    WhenDialogShown dialog([&](ImportDialog &d) {
        problems = items(child<QListWidget>(&d, u"lsProblemas"_s));
        summary = child<QLabel>(&d, u"lbResumo"_s)->text();
        shade = child<QTableWidget>(&d, u"tbPrevisao"_s)->item(1, 0)->background().color();
        // Importar is refused while any row has a problem, and the dialog stays open for Cancelar.
        QTest::mouseClick(child<QPushButton>(&d, u"btImportar"_s), Qt::LeftButton);
        stayed = d.isVisible();
        QTest::mouseClick(child<QPushButton>(&d, u"btCancelar"_s), Qt::LeftButton);
    });
    clickImport(path);
    QVERIFY(dialog.shown);
    QVERIFY(stayed);
    QCOMPARE(problems.size(), 4);
    QCOMPARE(problems[0],
             u"Linha 3: o campo \"%1\" tem caracteres que o catálogo não consegue guardar: Δ ρ α χ μ ή"_s.arg(noun()));
    QCOMPARE(problems[1], u"Linha 4: \"muito\" não é um número (campo \"Valor Compra (histórico)\")"_s);
    QCOMPARE(problems[2], u"Linha 5: a linha tem 6 campos e o cabeçalho só tem 5"_s);
    QVERIFY2(problems[3].startsWith(u"Linha 5: \"30/02/2003\" não é uma data"_s), qPrintable(problems[3]));
    QCOMPARE(
        summary,
        u"4 %1s para importar, 3 com uma linha de histórico. 3 linhas do ficheiro têm problemas (4 no "
        u"total). Corrija-as na folha de cálculo e importe de novo: nenhuma das %1s foi importada!!"_s.arg(table()));
    QCOMPARE(shade, look::kProblem);
    QCOMPARE(
        boxes().texts(),
        QStringList{u"3 linhas do ficheiro têm problemas (4 no total). Corrija-as na folha de cálculo e importe de "
                    u"novo: nenhuma das %1s foi importada!!"_s.arg(table())});
    QCOMPARE(count(table()), 0);
    QCOMPARE(count(u"historico_"_s + table()), 0);
}

void TestImport::filesRefusedBeforeTheDialog_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << u"O ficheiro \"folha.csv\" está vazio: não há nada para importar!!"_s;
    QTest::newRow("a header only") << QByteArray("Moeda;Ano\r\n")
                                   << u"O ficheiro \"folha.csv\" só tem a linha de cabeçalho: não há linhas para "
                                      u"importar!!"_s;
    // The length is given because the bytes contain zeros, which would end the literal early
    // without it.
    QTest::newRow("a spreadsheet not saved as CSV")
        << QByteArray("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 14)
        << u"O ficheiro \"folha.csv\" não é um ficheiro de texto (CSV): parece ser um ficheiro binário. Guarde a folha "
           u"de cálculo como CSV e importe esse ficheiro!!"_s;
}

void TestImport::filesRefusedBeforeTheDialog()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Written as raw bytes, not through file(), which would encode a QString as UTF-8 and could
    // not hold these bytes.
    const QString path = cat_->folder().filePath(u"folha.csv"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    open(*app_);
    // Rejects the dialog if it wrongly appears, so a regression fails on `shown` instead of
    // leaving the test stuck in the modal loop.
    WhenDialogShown dialog([](ImportDialog &d) { d.reject(); });
    clickImport(path);
    QVERIFY(!dialog.shown);
    QCOMPARE(boxes().texts(), QStringList{message});
    // A refused file is reported as a warning, not as information.
    QCOMPARE(boxes().requests.front().kind, MessageRequest::Kind::Warning);
    QCOMPARE(count(table()), 0);
}

void TestImport::refusedWhileEditingOrWithoutTheRight()
{
    const QString path = file(u"%1\r\nCruzado\r\n"_s.arg(noun()));
    open(*app_);
    WhenDialogShown dialog([](ImportDialog &d) { d.reject(); });
    // "Novo" puts the form in editing, and importing is refused while that lasts.
    QTest::mouseClick(child<QPushButton>(form_.get(), u"cxButton5"_s), Qt::LeftButton); // Novo
    clickImport(path);
    QCOMPARE(boxes().texts(), QStringList{u"Guarde ou cancele primeiro o que está a editar, e importe depois!!"_s});
    QTest::mouseClick(child<QPushButton>(form_.get(), u"cxButton9"_s), Qt::LeftButton); // Cancelar
    // Clears the first refusal so the next comparison sees only the rights message.
    boxes().clear();
    session().rights.insert = false;
    clickImport(path);
    QCOMPARE(boxes().texts(), QStringList{u"Não tem permissão para inserir dados!!"_s});
    // Without the right to insert, the refusal comes before the file dialog is ever asked for.
    QVERIFY(boxes().fileDialogs.isEmpty());
    QVERIFY(!dialog.shown);
    QCOMPARE(count(table()), 0);
}

void TestImport::whatTheFilterExportsImportsBack()
{
    // A catalogue with items of every sort: lookups filled or not, several acquisitions, none, and
    // texts a CSV file must quote.
    const auto add = [&](const QString &description, const QString &year, const char *format, const char *country,
                         std::initializer_list<double> values) {
        // A null `text` stores a null key. Otherwise the entry is added to `list` and its id is
        // stored.
        const auto key = [&](const QString &list, const char *text) {
            return text ? QVariant(cat_->addLookup(list, QString::fromUtf8(text))) : QVariant();
        };
        // The era is filled only when a format is given, and the collection only when a country
        // is. That gives rows with every mix of filled and empty lookups.
        const int id = db().execute(u"insert into "_s + table() + u" (id, descricao_"_s + table() +
                                        u", ano, cod_formato, cod_pais, cod_epoca, cod_coleccao) "
                                        u"values (0, ?, ?, ?, ?, ?, ?) returning id"_s,
                                    {description, year, key(u"formato"_s, format), key(u"pais"_s, country),
                                     key(u"epoca"_s, format ? "Monarquia" : nullptr),
                                     key(u"coleccao"_s, country ? "Colecção Ibérica" : nullptr)})
                           .returning[0]
                           .toInt();
        // One history row per value, each with quantity 1. An empty list leaves the item without
        // acquisitions.
        for (const double v : values)
            db().execute(u"insert into historico_"_s + table() + u" (id, cod_"_s + table() +
                             u", valor_comercial, qtd) values (0, ?, ?, 1)"_s,
                         {id, v});
    };
    // Quotes and a semicolon force the exporter to quote and double quotes; the check at the end
    // looks for exactly that.
    add(u"Cruzado \"novo\"; de ouro"_s, u"1500"_s, "Redonda", "Portugal", {1234.5, 0.25});
    add(u"Tostão\nsegunda linha"_s, u"1900"_s, "Redonda", "Brasil", {});
    add(u"Pataca, prata"_s, QString(), nullptr, "Macau", {10.0});
    add(u"Sem nada"_s, QString(), nullptr, nullptr, {});

    // Works the filter window on the given connection and chooses the coin or banknote listing.
    // The export action then writes to `path`, which is answered through the fake file dialog.
    const auto exportFilter = [&](db::Connection &connection, const QString &path) {
        TFfiltro filter(connection);
        filter.show();
        filter.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&filter));
        test::fill(&filter, {{u"cxfiltro"_s, banknote_ ? u"Notas"_s : u"Moedas"_s}});
        test::click(&filter, "cxButton1");
        boxes().fileName = path;
        child<QAction>(&filter, u"acExportarCsv"_s)->trigger();
    };
    const QString exported = cat_->folder().filePath(u"filtro.csv"_s);
    exportFilter(*app_, exported);

    // Into a new catalogue without a single list entry, through its form.
    test::TestCatalogue other;
    // Declared after `other`, so this connection is destroyed before its catalogue at the end of
    // the test.
    auto otherApp = other.connect();
    open(*otherApp);
    WhenDialogShown dialog([](ImportDialog &d) {
        auto *agree = child<QCheckBox>(&d, u"ckAcrescentar"_s);
        agree->setFocus();
        QTest::keyClick(agree, Qt::Key_Space);
        QTest::mouseClick(child<QPushButton>(&d, u"btImportar"_s), Qt::LeftButton);
    });
    clickImport(exported);
    QVERIFY(dialog.shown);
    // Exactly one information message: the import's summary.
    QCOMPARE(boxes().count(MessageRequest::Kind::Information), 1);
    // The form works on `otherApp`, which dies at the end of this function, before cleanup() would
    // reset the form.
    form_.reset();

    const QString again = cat_->folder().filePath(u"de novo.csv"_s);
    exportFilter(*otherApp, again);
    QFile first(exported);
    QFile second(again);
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    // The export from the re-imported catalogue must equal the first export line for line, apart
    // from order.
    QCOMPARE(sortedRows(second.readAll()), sortedRows(before));
    // The whole field is quoted and each inner quote is doubled.
    QVERIFY(before.contains("\"Cruzado \"\"novo\"\"; de ouro\""));
    // Only substrings are checked, so this does not fix how the exporter formats numbers.
    QVERIFY(before.contains("1234") && before.contains("10"));
}

void TestImport::screenshots()
{
    // A tool rather than a test: scripts/screenshots runs it with TALERIUM_SCREENSHOTS set.
    if (qEnvironmentVariableIsEmpty("TALERIUM_SCREENSHOTS"))
        QSKIP("pictures of the screens: run scripts/screenshots");
    cat_->addLookup(u"pais"_s, u"Portugal"_s);
    cat_->addLookup(u"moeda_utilizada"_s, u"Euro"_s);
    // Mixes valid rows, dates in two styles, a non-number and Greek text, so the dialog is
    // captured with both good rows and problems.
    const QString path = file(u"%1;Ano;País;Valor Compra;Moeda;Data Aquisição;Nº catálogo\r\n"
                              u"1 Escudo Bronze;1927;Portugal;12,50;Euro;17/05/2023;KM 576\r\n"
                              u"50 Centavos;1928;Portugal;3;Euro;;KM 577\r\n"
                              u"5 Patacas;1952;Macau;40;Euro;2023-06-01;KM 3\r\n"
                              u"Dracma;1976;Ελλάδα;abc;;;\r\n"_s.arg(noun()));
    open(*app_);
    // The form is captured before the import starts.
    test::screenshot(form_.get(), banknote_ ? u"Fnota_importar"_s : u"Fmoeda_importar"_s);
    WhenDialogShown dialog([&](ImportDialog &d) {
        // Gives the dialog a moment to paint before it is captured.
        QTest::qWait(20);
        test::screenshot(&d, banknote_ ? u"Fimportar_notas"_s : u"Fimportar_moedas"_s);
        // Nothing is imported; only the pictures matter.
        d.reject();
    });
    clickImport(path);
    QVERIFY(dialog.shown);
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
