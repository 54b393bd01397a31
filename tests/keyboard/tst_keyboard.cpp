// The program worked from the keyboard alone, as a collector who does not reach for the mouse:
// from the login to a saved coin and its history row, the side bars, the photos and their menu,
// the grids' Tab, the record bars' keys, the focus marks, clipped cells and the picture dialog.
#include "app/Uprincipal.h"
#include "app/qttexts.h"
#include "config/Uconfig.h"
#include "contacts/Ucontactos.h"
#include "data/auth/passwordhash.h"
#include "ui/formkit/picturedialog.h"
#include "records/Umoeda.h"
#include "records/historygrid.h"
#include "records/photobox.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/formfixture.h"
#include "tests/support/programfolders.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace tal;
using tal::test::typeText;

namespace {

const QColor kAccent(0, 160, 200);

using Folders = test::ProgramFolders;

void writePicture(const QString &path, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

QString focusedName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(nothing)");
}

/// Presses `key` where the focus is, as the keyboard does.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = focused();
    if (!w)
        qFatal("no focus for the key %d", int(key));
    QTest::keyClick(w, key, modifiers);
}

void type(const QString &text)
{
    typeText(focused(), text);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginToCoinWithHistory();
    void sideBars();
    void focusAfterNovoAndEditar_data();
    void focusAfterNovoAndEditar();
    void focusAfterNovoOnOtherForms_data();
    void focusAfterNovoOnOtherForms();
    void recordBarKeys();
    void tabLeavesTheHistoryGrid();
    void photoMenuByKeyboard_data();
    void photoMenuByKeyboard();
    void photoByEnterAndItsHints();
    void focusMarks();
    void clippedCellsShowTheirText();
    void pictureDialogPreview();

private:
    int addLookup(const QString &table, const QString &text) { return fixture_->addLookup(table, text); }
    int addCoin(const QString &text, const QString &front = QString())
    {
        return db()
            .execute(QStringLiteral("insert into moeda (id, descricao_moeda, foto_frente) values (0, ?, ?) "
                                    "returning id"),
                     {text, front.isEmpty() ? QVariant() : QVariant(front)})
            .returning[0]
            .toInt();
    }
    void addHistory(int coin, const QVariant &currency = {})
    {
        db().execute(
            QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial, moeda_valor_comercial, "
                           "qtd) values (0, ?, 10, ?, 1)"),
            {coin, currency});
    }
    db::Connection &db() { return fixture_->db(); }
    test::FakeMessages &boxes() { return fixture_->boxes(); }
    void openCoins()
    {
        form_ = std::make_unique<TFmoeda>(fixture_->app());
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    template <typename T = QWidget> T *find(QAnyStringView name) const { return test::find<T>(form_.get(), name); }
    QTableView *gridView() const { return find<QTableView>("cxGrid1DBTableView1"); }
    HistoryGrid *grid() const { return find<HistoryGrid>("cxGrid1"); }
    int gridColumn(const QString &caption) const
    {
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
                return c;
        qFatal("no column %s", qPrintable(caption));
    }
    /// Puts the focus on a control to start a case from (the cases themselves then go by keys).
    void focusOn(const char *name)
    {
        QWidget *w = find(name);
        w->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), w);
    }

    std::optional<test::FormFixture> fixture_;
    std::unique_ptr<QTemporaryDir> pictures_;
    std::unique_ptr<ItemForm> form_;
};

void TestKeyboard::init()
{
    fixture_.emplace();
    pictures_ = std::make_unique<QTemporaryDir>();
}

void TestKeyboard::cleanup()
{
    form_.reset();
    fixture_.reset();
}

// --- the whole way, keys only -----------------------------------------------------------------

void TestKeyboard::loginToCoinWithHistory()
{
    db().execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                "editar_dados, eliminar_dados) values (0, 'Ana', ?, 1, 1, 1)"),
                 {hashPassword(QStringLiteral("segredo"))});
    addLookup(QStringLiteral("local_aquisicao"), QStringLiteral("Feira da Ladra"));
    addLookup(QStringLiteral("moeda_utilizada"), QStringLiteral("Euro (EUR)"));
    addLookup(QStringLiteral("estado"), QStringLiteral("Soberba"));
    Folders folders;
    fixture_->catalogue().writeIni(folders.work.path());
    TFprincipal w;
    w.setAreaForm<TFmoeda>(TFprincipal::Moeda);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // The login: the user list has the focus; Enter, the password, Enter.
    QCOMPARE(focusedName(), QStringLiteral("cxutilizador"));
    test::screenshot(test::find<QWidget>(&w, "Panel1"), QStringLiteral("login_foco"));
    press(Qt::Key_Return);
    QCOMPARE(focusedName(), QStringLiteral("cxpassword"));
    QTest::keyClicks(focused(), QStringLiteral("segredo"));
    press(Qt::Key_Return);
    QVERIFY(w.loggedIn());
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fm"));

    // Enter on "Ficha Moeda" opens the coin form modally; inside it the collector goes on by keys.
    const QDate bought(2023, 5, 17);
    bool reached = false;
    QTimer::singleShot(0, this, [&] {
        auto *form = qobject_cast<ItemForm *>(QApplication::activeModalWidget());
        struct Closer {
            QWidget *form;
            ~Closer()
            {
                if (form)
                    form->close();
            }
        } closer{form};
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(focusedName(), QStringLiteral("cxTextEdit6")); // the coin's number, first in tab order

        // Ctrl+N: a new coin, typed at once into its description; Ctrl+S saves it.
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(form->mainQuery().state(), Dataset::State::Insert);
        QCOMPARE(focusedName(), QStringLiteral("cxTextEdit1"));
        type(QStringLiteral("1 Escudo 1927 Bronze"));
        press(Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("cxDBLookupComboBox7"));
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form->mainQuery().state(), Dataset::State::Browse);

        // Shift+Tab three times goes back from "Cor" round to the end of the history's bar; nine more
        // reach the grid.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("cxButton18"));
        for (int i = 0; i < 9; ++i)
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("cxGrid1DBTableView1"));

        // Ctrl+N in the grid: a new history row, the focus in its first cell; Enter from cell to cell.
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(form->historyQuery().state(), Dataset::State::Insert);
        QCOMPARE(test::find<QTableView>(form, "cxGrid1DBTableView1")->currentIndex().column(), 0);
        type(QStringLiteral("F")); // "Feira da Ladra", found by its first letter
        press(Qt::Key_Return);
        type(formatDate(bought));
        press(Qt::Key_Return);
        press(Qt::Key_Return); // Situação
        press(Qt::Key_Return); // Localização
        type(moneyEditText(12.5));
        press(Qt::Key_Return);
        type(QStringLiteral("E")); // Euro (EUR)
        press(Qt::Key_Return);
        press(Qt::Key_Return); // Valor Venda
        press(Qt::Key_Return); // its currency
        type(moneyEditText(1500));
        press(Qt::Key_Return);
        type(QStringLiteral("E"));
        press(Qt::Key_Return);
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        type(QStringLiteral("S")); // Soberba
        press(Qt::Key_Return);
        // Tab leaves the grid for its bar; six more reach "Guardar", Space presses it.
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("cxButton12"));
        for (int i = 0; i < 6; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("cxButton17"));
        press(Qt::Key_Space);
        QCOMPARE(form->historyQuery().state(), Dataset::State::Browse);
        QVERIFY(boxes().requests.isEmpty());
        reached = true;
    });
    press(Qt::Key_Return);
    QVERIFY(reached);
    QVERIFY(!QApplication::activeModalWidget());

    const auto coin = db().query(QStringLiteral("select id, descricao_moeda from moeda"));
    QCOMPARE(coin.rows.size(), size_t(1));
    QCOMPARE(coin.rows[0][1].toString(), QStringLiteral("1 Escudo 1927 Bronze"));
    const auto row =
        db().query(QStringLiteral("select h.cod_moeda, l.descricao, h.data_aquisicao, h.valor_compra, c.descricao, "
                                  "h.valor_comercial, h.qtd, e.descricao from historico_moeda h "
                                  "join local_aquisicao l on l.id = h.local_aquisicao "
                                  "join moeda_utilizada c on c.id = cast(h.moeda_compra as integer) "
                                  "join estado e on e.id = h.cod_estado"));
    QCOMPARE(row.rows.size(), size_t(1));
    QCOMPARE(row.rows[0][0], coin.rows[0][0]);
    QCOMPARE(row.rows[0][1].toString(), QStringLiteral("Feira da Ladra"));
    QCOMPARE(row.rows[0][2].toDate(), bought);
    QCOMPARE(row.rows[0][3].toDouble(), 12.5);
    QCOMPARE(row.rows[0][4].toString(), QStringLiteral("Euro (EUR)"));
    QCOMPARE(row.rows[0][5].toDouble(), 1500.0);
    QCOMPARE(row.rows[0][6].toInt(), 2);
    QCOMPARE(row.rows[0][7].toString(), QStringLiteral("Soberba"));
    // Back in the main window, the keyboard is where it was.
    QVERIFY(w.focusWidget());
    QCOMPARE(w.focusWidget()->objectName(), QStringLiteral("Barra_menus_fm"));
}

// --- side bars ----------------------------------------------------------------------------------

void TestKeyboard::sideBars()
{
    Folders folders;
    fixture_->catalogue().writeIni(folders.work.path());
    TFprincipal w;
    QList<int> opened;
    for (int tag :
         {TFprincipal::Moeda, TFprincipal::Nota, TFprincipal::Contactos, TFprincipal::Filtro, TFprincipal::Config})
        w.setAreaOpener(tag, [&opened, tag] { opened << tag; });
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QVERIFY(w.loggedIn());

    // Arrows move, the ends stay put, Tab goes on, Enter and Space open.
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fm"));
    press(Qt::Key_Up);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fm"));
    press(Qt::Key_Down);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fn"));
    press(Qt::Key_Return);
    w.setWindowState(Qt::WindowNoState);
    w.resize(887, 647); // too short for the seven items: the bar scrolls to the one reached
    press(Qt::Key_End);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_sair"));
    auto *scroll = test::find<QScrollArea>(&w, "Barra_menus");
    QTRY_VERIFY(
        scroll->viewport()->rect().contains(focused()->mapTo(scroll->viewport(), focused()->rect().bottomRight())));
    press(Qt::Key_Down);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_sair"));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_config"));
    press(Qt::Key_Space);
    press(Qt::Key_Home);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fm"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fn"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fc"));
    press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opened, (QList<int>{TFprincipal::Nota, TFprincipal::Config, TFprincipal::Contactos}));

    // The focused item is framed in the accent colour, outside its picture; the others are not.
    auto *item = test::find<QToolButton>(&w, "Barra_menus_fc");
    QWidget *group = item->parentWidget();
    test::screenshot(test::find<QScrollArea>(&w, "Barra_menus"), QStringLiteral("barra_foco"));
    QImage bar = group->grab().toImage();
    const QRect at = item->geometry();
    QCOMPARE(bar.pixelColor(at.center().x(), at.top() - 3), kAccent);
    QCOMPARE(bar.pixelColor(at.left() - 3, at.center().y()), kAccent);
    QVERIFY(bar.pixelColor(at.center().x(), at.top() + 1) != kAccent); // the picture itself is whole
    const QRect other = test::find<QToolButton>(&w, "Barra_menus_fm")->geometry();
    QCOMPARE(bar.pixelColor(other.center().x(), other.top() - 3), QColor(Qt::black));

    // The mouse opens without moving the focus.
    QTest::mouseClick(test::find<QToolButton>(&w, "Barra_menus_ft"), Qt::LeftButton);
    QCOMPARE(opened.last(), int(TFprincipal::Filtro));
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_fc"));

    // The configuration form's side bar: arrows between its two items, Enter shows the page.
    TFconfig config(fixture_->app());
    config.show();
    QVERIFY(QTest::qWaitForWindowActive(&config));
    auto *users = test::find<QToolButton>(&config, "Barra_menus_ut");
    auto *pages = test::find<QStackedWidget>(&config, "cxPageControl1");
    users->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    QCOMPARE(focusedName(), QStringLiteral("Barra_menus_tb"));
    test::screenshot(&config, QStringLiteral("config_barra_foco"));
    const QImage configBar = users->parentWidget()->grab().toImage();
    const QRect tables = focused()->geometry();
    QCOMPARE(configBar.pixelColor(tables.center().x(), tables.top() - 3), kAccent);
    QCOMPARE(configBar.pixelColor(users->geometry().center().x(), users->geometry().top() - 3), QColor(Qt::black));
    press(Qt::Key_Return);
    QCOMPARE(pages->currentIndex(), 1);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    QCOMPARE(pages->currentIndex(), 0);
    test::find<QWidget>(&config, "cxDBCheckBox2")->setFocus(Qt::TabFocusReason);
    test::screenshot(test::find<QWidget>(&config, "cxTabSheet1"), QStringLiteral("config_foco_caixa"));
    config.hide();
    w.hide();
}

// --- record bars --------------------------------------------------------------------------------

void TestKeyboard::focusAfterNovoAndEditar_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected"); // the control that takes the focus
    QTest::newRow("Novo") << "cxButton5"
                          << "cxTextEdit1";
    QTest::newRow("Editar") << "cxButton6"
                            << "cxTextEdit1";
    QTest::newRow("Novo (history)") << "cxButton16"
                                    << "cxGrid1DBTableView1";
    QTest::newRow("Editar (history)") << "cxButton20"
                                      << "cxGrid1DBTableView1";
}

void TestKeyboard::focusAfterNovoAndEditar()
{
    QFETCH(QString, button);
    QFETCH(QString, expected);
    addHistory(addCoin(QStringLiteral("uma")));
    openCoins();
    focusOn(qPrintable(button));
    press(Qt::Key_Space);
    QCOMPARE(focusedName(), expected);
    if (expected == QStringLiteral("cxGrid1DBTableView1")) {
        QCOMPARE(gridView()->currentIndex().row(), form_->historyQuery().currentIndex());
        QCOMPARE(gridView()->currentIndex().column(), 0);
        // The first key typed opens the cell with it.
        type(QStringLiteral("7"));
        QVERIFY(focused() != gridView());
        QCOMPARE(qobject_cast<QComboBox *>(focused()) != nullptr, true); // "Local Aquisição" is a list
    } else {
        type(QStringLiteral("x"));
        QVERIFY(find<QLineEdit>("cxTextEdit1")->text().endsWith(QLatin1Char('x')));
    }
}

void TestKeyboard::focusAfterNovoOnOtherForms_data()
{
    QTest::addColumn<bool>("contacts"); // else the configuration's users page
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("contactos, Novo") << true << "cxButton16"
                                     << "cxDBTextEdit2"; // the name: the number takes no typing
    QTest::newRow("contactos, Editar") << true << "cxButton20"
                                       << "cxDBTextEdit2";
    QTest::newRow("utilizadores, Novo") << false << "cxButton6"
                                        << "cxDBTextEdit1";
}

void TestKeyboard::focusAfterNovoOnOtherForms()
{
    QFETCH(bool, contacts);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    db().execute(QStringLiteral("insert into contactos (id, nome) values (0, 'Rui')"));
    std::unique_ptr<QDialog> form;
    if (contacts)
        form = std::make_unique<TFcontactos>(fixture_->app());
    else
        form = std::make_unique<TFconfig>(fixture_->app());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *start = test::find<QPushButton>(form.get(), button);
    start->setFocus();
    press(Qt::Key_Space);
    QCOMPARE(focusedName(), expected);
    type(QStringLiteral("x"));
    QVERIFY(qobject_cast<QLineEdit *>(focused())->text().endsWith(QLatin1Char('x')));
    // Ctrl+S saves there too: the contact is written; the user is first asked for a password.
    press(Qt::Key_S, Qt::ControlModifier);
    if (contacts) {
        QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 0);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from contactos where nome like '%x'")).toInt(), 1);
    } else {
        QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
        QCOMPARE(test::find<Dataset>(form.get(), "Qutilizador")->state(), Dataset::State::Insert);
    }
}

void TestKeyboard::recordBarKeys()
{
    const int first = addCoin(QStringLiteral("primeira"));
    const int second = addCoin(QStringLiteral("segunda"));
    addHistory(second);
    addHistory(second);
    openCoins();
    // The keys are in the buttons' tool tips; the captions stay as they are.
    QCOMPARE(find<QPushButton>("cxButton5")->toolTip(), QStringLiteral("Novo (Ctrl+N)"));
    QCOMPARE(find<QPushButton>("cxButton7")->toolTip(), QStringLiteral("Guardar (Ctrl+S)"));
    QCOMPARE(find<QPushButton>("cxButton2")->toolTip(), QStringLiteral("Registo Anterior (Page Up)"));
    QCOMPARE(find<QPushButton>("cxButton3")->toolTip(), QStringLiteral("Registo Seguinte (Page Down)"));
    QCOMPARE(find<QPushButton>("cxButton16")->toolTip(), QStringLiteral("Novo (Ctrl+N)"));
    QCOMPARE(find<QPushButton>("cxButton5")->text(), QStringLiteral("Novo"));

    // In the coin's fields the keys drive the coin; in the grid, its history.
    focusOn("cxTextEdit1");
    QCOMPARE(form_->mainQuery().value(QStringLiteral("ID")).toInt(), first);
    press(Qt::Key_PageDown);
    QCOMPARE(form_->mainQuery().value(QStringLiteral("ID")).toInt(), second);
    press(Qt::Key_PageDown); // the last row stays
    QCOMPARE(form_->mainQuery().value(QStringLiteral("ID")).toInt(), second);
    focusOn("cxGrid1DBTableView1");
    QCOMPARE(form_->historyQuery().currentIndex(), 0);
    press(Qt::Key_PageDown);
    QCOMPARE(form_->historyQuery().currentIndex(), 1);
    press(Qt::Key_PageUp);
    QCOMPARE(form_->historyQuery().currentIndex(), 0);
    QCOMPARE(form_->mainQuery().value(QStringLiteral("ID")).toInt(), second);
    focusOn("cxMemo1");
    press(Qt::Key_PageUp);
    QCOMPARE(form_->mainQuery().value(QStringLiteral("ID")).toInt(), first);

    // Ctrl+N and Ctrl+S on the coin, from its notes.
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Insert);
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Browse);
    type(QStringLiteral("terceira"));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(db().scalar(QStringLiteral("select count(*) from moeda where descricao_moeda = 'terceira'")).toInt(), 1);
    QVERIFY(boxes().requests.isEmpty());
}

// --- grids --------------------------------------------------------------------------------------

void TestKeyboard::tabLeavesTheHistoryGrid()
{
    addHistory(addCoin(QStringLiteral("uma")));
    openCoins();
    // Out of the grid and back, both ways.
    focusOn("cxGrid1DBTableView1");
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("cxButton12"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(), QStringLiteral("cxGrid1DBTableView1"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(), QStringLiteral("btImportar")); // the main bar's last button
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("cxGrid1DBTableView1"));
    // Arrows still move between cells.
    const QModelIndex at = gridView()->currentIndex();
    press(Qt::Key_Right);
    QCOMPARE(gridView()->currentIndex().column(), at.column() + 1);

    // From an open cell: a value that does not read is refused at Tab, the text kept in the cell.
    press(Qt::Key_N, Qt::ControlModifier);
    const QModelIndex qtd =
        grid()->model()->index(form_->historyQuery().currentIndex(), gridColumn(QStringLiteral("Qtd")));
    gridView()->setCurrentIndex(qtd);
    press(Qt::Key_F2);
    QWidget *editor = gridView()->indexWidget(qtd);
    QVERIFY(editor);
    type(QStringLiteral("três"));
    press(Qt::Key_Tab);
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
    QCOMPARE(focused(), editor);
    QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("três"));
    // Written again, Tab takes it and leaves for the bar; Shift+Tab from a cell goes back.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("3"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("cxButton12"));
    QCOMPARE(form_->historyQuery().value(QStringLiteral("QTD")).toInt(), 3);
    QTRY_VERIFY(!gridView()->indexWidget(qtd));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), gridView());
    press(Qt::Key_F2);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(), QStringLiteral("btImportar"));           // the main bar's last button
    QCOMPARE(form_->historyQuery().state(), Dataset::State::Insert); // nothing saved on the way
    QCOMPARE(boxes().count(MessageRequest::Kind::Warning), 1);
}

void TestKeyboard::clippedCellsShowTheirText()
{
    const int euro = addLookup(QStringLiteral("moeda_utilizada"), QStringLiteral("Euro (EUR)"));
    addHistory(addCoin(QStringLiteral("uma")), QString::number(euro));
    openCoins();
    const auto tipAt = [&](int column) {
        QToolTip::hideText();
        for (int i = 0; i < 150 && QToolTip::isVisible(); ++i)
            QTest::qWait(20);
        const QRect cell = gridView()->visualRect(grid()->model()->index(0, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), gridView()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(gridView()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The collection value's currency is cut short in its narrow column: the tip reads it whole.
    int currency = -1;
    for (int c = 0; c < grid()->model()->columnCount(); ++c)
        if (grid()->model()->gridColumn(c).field == QStringLiteral("MOEDA_VALOR_COMERCIAL"))
            currency = c;
    QCOMPARE(grid()->model()->index(0, currency).data().toString(), QStringLiteral("Euro (EUR)"));
    QCOMPARE(tipAt(currency), QStringLiteral("Euro (EUR)"));
    // A cell whose text fits shows no tip.
    QCOMPARE(tipAt(gridColumn(QStringLiteral("Qtd"))), QString());
    // Nor does the same text when its column is wide enough.
    gridView()->setColumnWidth(currency, 200);
    QCOMPARE(tipAt(currency), QString());
}

// --- photos -------------------------------------------------------------------------------------

void TestKeyboard::photoMenuByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("forget"); // "Apagar Imagem" instead of "Abrir Imagem"
    QTest::newRow("menu key, Abrir Imagem") << int(Qt::Key_Menu) << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+F10, Abrir Imagem") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
    QTest::newRow("menu key, Apagar Imagem") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+F10, Apagar Imagem") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
}

void TestKeyboard::photoMenuByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, forget);
    const QString old = pictures_->filePath(QStringLiteral("antiga.png"));
    const QString chosen = pictures_->filePath(QStringLiteral("nova.png"));
    writePicture(old, Qt::blue, QSize(40, 40));
    writePicture(chosen, Qt::green, QSize(40, 40));
    Folders folders;
    const int coin = addCoin(QStringLiteral("uma"), old);
    openCoins();
    boxes().fileName = chosen;

    // "Editar" by keys, then Tab from the last field beside the photos to the front photo.
    focusOn("cxButton6");
    press(Qt::Key_Space);
    QCOMPARE(form_->mainQuery().state(), Dataset::State::Edit);
    focusOn("cxTextEdit2");
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Image2"));
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    auto *menu = find<QMenu>("PopupMenu1");
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->activeAction(), find<QAction>("AbrirImagem1"));
    if (forget)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(boxes().fileDialogs.size(), forget ? 0 : 1);
    const QVariant path = form_->mainQuery().value(QStringLiteral("FOTO_FRENTE"));
    if (forget)
        QVERIFY(path.isNull());
    else
        QCOMPARE(path.toString(), folders.program.filePath(QStringLiteral("imagens/%1MF.png").arg(coin)));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(db().scalar(QStringLiteral("select foto_frente from moeda where id = ?"), {coin}), path);
}

void TestKeyboard::photoByEnterAndItsHints()
{
    const QString picture = pictures_->filePath(QStringLiteral("frente.png"));
    writePicture(picture, Qt::red, QSize(60, 40));
    Folders folders;
    addCoin(QStringLiteral("uma"), picture);
    openCoins();
    // Enter on the focused front photo opens it as a double-click does; on the empty back one, nothing.
    focusOn("Image2");
    press(Qt::Key_Return);
    QCOMPARE(boxes().opened, QList<QUrl>{QUrl::fromLocalFile(picture)});
    QCOMPARE(focusedName(), QStringLiteral("Image2"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Image3"));
    press(Qt::Key_Return);
    QCOMPARE(boxes().opened.size(), 1);
    // The empty box says how to add a picture; the full one how to open it.
    QVERIFY2(find("Image3")->toolTip().contains(QStringLiteral("Abrir Imagem")), qPrintable(find("Image3")->toolTip()));
    QVERIFY(find("Image3")->toolTip().contains(QStringLiteral("Shift+F10")));
    QVERIFY(!find("Image2")->toolTip().contains(QStringLiteral("Sem imagem")));
    // Enter through the fields passes the photos by.
    focusOn("cxTextEdit2");
    press(Qt::Key_Return);
    QCOMPARE(focusedName(), QStringLiteral("cxDBLookupComboBox8"));
    QCOMPARE(boxes().opened.size(), 1);
}

// --- what the focus looks like ------------------------------------------------------------------

void TestKeyboard::focusMarks()
{
    const QString picture = pictures_->filePath(QStringLiteral("frente.png"));
    writePicture(picture, QColor(200, 160, 60), QSize(60, 60));
    const int euro = addLookup(QStringLiteral("moeda_utilizada"), QStringLiteral("Euro (EUR)"));
    const int coin = addCoin(QStringLiteral("1 Escudo 1927 Bronze"), picture);
    addHistory(coin, QString::number(euro));
    openCoins();
    const auto border = [](QWidget *w) {
        const QImage image = w->grab().toImage();
        return std::pair{image.pixelColor(0, image.height() / 2), image.pixelColor(1, image.height() / 2)};
    };
    // A focused editor has a frame two pixels thick in the accent colour; the others one pixel.
    focusOn("cxTextEdit1");
    QCOMPARE(border(find("cxTextEdit1")), std::pair(kAccent, kAccent));
    QVERIFY(border(find("cxTextEdit8")).second != kAccent);
    focusOn("cxDBLookupComboBox4");
    QCOMPARE(border(find("cxDBLookupComboBox4")), std::pair(kAccent, kAccent));
    QVERIFY(border(find("cxTextEdit1")).second != kAccent);
    test::screenshot(form_.get(), QStringLiteral("foco_lista"));
    // The memo too, and the grid's frame while the focus is in it or in one of its cells.
    focusOn("cxMemo1");
    QCOMPARE(border(find("cxMemo1")), std::pair(kAccent, kAccent));
    QVERIFY(border(gridView()).first != kAccent);
    focusOn("cxGrid1DBTableView1");
    QCOMPARE(border(gridView()).first, kAccent);
    test::screenshot(form_.get(), QStringLiteral("foco_grelha"));
    // A focused photo is framed as well.
    focusOn("Image2");
    QCOMPARE(find("Image2")->grab().toImage().pixelColor(0, 30), kAccent);
    QVERIFY(find("Image3")->grab().toImage().pixelColor(0, 30) != kAccent);
    test::screenshot(find("cxGroupBox1")->parentWidget(), QStringLiteral("foco_foto"));
    // In an open cell of a new history row.
    focusOn("cxButton16");
    press(Qt::Key_Space);
    type(QStringLiteral("7"));
    QVERIFY(gridView()->isAncestorOf(focused()));
    QCOMPARE(border(gridView()).first, kAccent);
    test::screenshot(form_.get(), QStringLiteral("foco_celula"));
}

// --- the picture dialog -------------------------------------------------------------------------

void TestKeyboard::pictureDialogPreview()
{
    const QString wide = pictures_->filePath(QStringLiteral("verde larga.png"));
    writePicture(wide, QColor(40, 170, 60), QSize(400, 200));
    writePicture(pictures_->filePath(QStringLiteral("azul.png")), Qt::blue, QSize(20, 40));
    QFile notAPicture(pictures_->filePath(QStringLiteral("notas.txt")));
    QVERIFY(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("texto");
    notAPicture.close();
    Folders folders;
    // Qt's own texts of the dialog (its list's columns) as the program shows them.
    installPortugueseQtTexts(*qApp);
    openCoins();
    focusOn("cxButton5");
    press(Qt::Key_Space); // Novo
    type(QStringLiteral("com fotografia"));

    bool shown = false;
    boxes().pictureResponder = [&](PictureDialog &dialog) -> QString {
        shown = true;
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.windowTitle(), QFileDialog::tr("Open")); // no title of the program's own
            QVERIFY(dialog.nameFilters().first().startsWith(QStringLiteral("Todas as imagens (")));
            QVERIFY(dialog.nameFilters().first().contains(QStringLiteral("*.png")));
            QVERIFY(dialog.previewImage().isNull());
            dialog.setDirectory(pictures_->path());
            // The list of files as the dialog shows it (details or icons).
            QAbstractItemView *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("treeView"));
            if (!list || !list->isVisible())
                list = dialog.findChild<QListView *>(QStringLiteral("listView"));
            QVERIFY(list && list->isVisible());
            // Only pictures are listed (the text file is not).
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
            // Choosing by keys in the list: the preview follows, scaled with its proportions kept.
            list->setFocus();
            QTest::keyClicks(list, QStringLiteral("verde"));
            QTRY_VERIFY(!dialog.previewImage().isNull());
            const QSize room = PictureDialog::kPreviewSize - QSize(4, 4);
            QCOMPARE(dialog.previewImage().size(), QSize(room.width(), room.width() / 2));
            QCOMPARE(dialog.previewImage().pixelColor(10, 10), QColor(40, 170, 60));
            QCOMPARE(dialog.previewArea()->pixmap().size(), dialog.previewImage().size());
            test::screenshot(&dialog, QStringLiteral("dialogo_imagem"));
            // A small picture is shown at its own size.
            QTest::keyClick(list, Qt::Key_Home);
            QTRY_COMPARE(dialog.previewImage().size(), QSize(20, 40));
            QTest::keyClick(list, Qt::Key_End);
            QTRY_COMPARE(dialog.previewImage().width(), room.width());
        }();
        return dialog.selectedFiles().value(0);
    };
    find<QAction>("AbrirImagem1")->trigger();
    QVERIFY(shown);
    const int coin = form_->mainQuery().value(QStringLiteral("ID")).toInt();
    QCOMPARE(form_->mainQuery().value(QStringLiteral("FOTO_FRENTE")).toString(),
             folders.program.filePath(QStringLiteral("imagens/%1MF.png").arg(coin)));
    const QImage front = find<PhotoView>("Image2")->picture();
    QCOMPARE(front.pixelColor(front.width() / 2, front.height() / 2), QColor(40, 170, 60)); // the one chosen
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
