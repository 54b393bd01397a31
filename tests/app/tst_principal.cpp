// The main window against real catalogues: connection through ini.ini, start-up, login, side bar
// and the exit question.
#include "app/Uprincipal.h"
#include "app/qttexts.h"
#include "ui/formkit/guard.h"
#include "data/auth/passwordhash.h"
#include "data/auth/session.h"
#include "data/db/cp1252.h"
#include "tests/support/controls.h"
#include "tests/support/fakemessages.h"
#include "tests/support/programfolders.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace tal;
using Kind = MessageRequest::Kind;

namespace {

using Folders = test::ProgramFolders;

// Passes 0 as cod_utilizador and returns the code the insert reports back through returning. The
// tests use it as the user's key. The three rights default to 1, and a null QVariant stores null.
int addUser(test::TestCatalogue &cat, const QString &name, const QVariant &password, const QVariant &insert = 1,
            const QVariant &edit = 1, const QVariant &remove = 1)
{
    return cat.connection()
        .execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                "editar_dados, eliminar_dados) values (0, ?, ?, ?, ?, ?) returning cod_utilizador"),
                 {name, password, insert, edit, remove})
        .returning.value(0)
        .toInt();
}

/// The program on a catalogue of its own: its folders, with an ini.ini naming the catalogue, and
/// its message boxes answered by a fake. The test adds its users or rewrites ini.ini, then
/// create() or show() starts the main window on what it finds there.
struct Program {
    // Members are built in this order and destroyed in reverse, after window_. The catalogue
    // therefore outlives the folders and the fake boxes.
    test::TestCatalogue cat;
    Folders folders;
    test::ScopedFakeMessages fake;

    // Every Program starts with an ini.ini in its work folder that names its own catalogue.
    Program() { cat.writeIni(folders.work.path()); }
    // emplace builds the window now. A second call destroys the earlier window before building the
    // new one.
    TFprincipal &create() { return window_.emplace(); }
    /// Created and shown; the test waits for it to be exposed or active as it needs.
    TFprincipal &show()
    {
        create().show();
        return *window_;
    }

private:
    std::optional<TFprincipal> window_; // destroyed first: before the boxes, the folders and the catalogue
};

/// An area form that counts its instances and closes as soon as it is shown modally.
class CountingForm : public QDialog {
public:
    // Static counters shared by all instances. created is reset by the test itself, and alive must
    // return to 0 once exec() ends and the form is deleted.
    static inline int created = 0;
    static inline int alive = 0;
    static inline bool wasModal = false;
    static inline QWidget *parentSeen = nullptr;
    // The constructor takes the connection and the parent, the shape setAreaForm<CountingForm>
    // builds it with. The connection is not used.
    CountingForm(db::Connection &, QWidget *parent) : QDialog(parent)
    {
        ++created;
        ++alive;
        parentSeen = parent;
    }
    ~CountingForm() override { --alive; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        wasModal = isModal(); // exec() shows it application-modal
        // Accepting through the event queue lets exec() enter its loop first. The dialog then
        // closes by itself and the test never blocks.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }
};

} // namespace

class TestPrincipal : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so a login in one test does not carry its session into the
    // next.
    void init() { session() = Session{}; }

    // Connection
    void connectsWithIniAndCreatesPhotoStore();
    void photoStoreAlreadyThereIsLeftAlone();
    void installedProgramKeepsPhotosInDataFolder();
    void missingIniReportsFileErrorThenRecovers();
    void missingDatabaseWarnsOnceThenRecovers();
    void badIniLineIsAnError();
    void iniWithoutPathKeepsBuiltInDatabase();
    void otherDatabaseErrorsReachTheErrorBox();
    void windowsDrivePathIsNotFound();
    void catalogueInUseIsNotNotFound();
    void accentedPathInEitherEncoding_data();
    void accentedPathInEitherEncoding();
    void okTakesEnterAndSpace_data();
    void okTakesEnterAndSpace();
    void messageBoxesSpeakPortuguese();

    // Start-up and login
    void startsWithFocusOnLowestUser();
    void enterInUserListGoesToPassword_data();
    void enterInUserListGoesToPassword();
    void login_data();
    void login();
    void emptyUserTableLetsIn();
    void unreachableStartDoesNotLetIn();

    // Window, side bar, exit
    void panelPosition_data();
    void panelPosition();
    void panelFollowsRealResize();
    void sideBarAfterLogin();
    void areaFormsOpenModallyAndAreDestroyed();
    void manualAndMakerPage();
    void exitQuestion_data();
    void exitQuestion();
};

// --- Connection -------------------------------------------------------------------------------

void TestPrincipal::connectsWithIniAndCreatesPhotoStore()
{
    Program p;
    addUser(p.cat, QStringLiteral("Ana"), QString());
    TFprincipal &w = p.create();
    // On failure, prints the texts of every box shown, joined by '|'.
    QVERIFY2(p.fake->requests.isEmpty(), qPrintable(p.fake->texts().join(u'|')));
    QVERIFY(w.IBODatabase1().isConnected());
    QCOMPARE(w.IBODatabase1().database(), p.cat.path());
    // Exactly one user was added, so the list must hold exactly one name.
    QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->count(), 1);
    QVERIFY(p.folders.photoStoreExists());
}

void TestPrincipal::installedProgramKeepsPhotosInDataFolder()
{
    // Test mode points QStandardPaths at test locations, not the user's real data folder.
    QStandardPaths::setTestModeEnabled(true);
    // The data folder is named after the program: both locales' runs of this test, which may run
    // at the same time, each get their own.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()));
    // Restores the name on any exit from the function, including a failed QCOMPARE returning
    // early.
    const auto restoreName = qScopeGuard([&] { QCoreApplication::setApplicationName(name); });
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Clears a folder left by an earlier run, so finding imagens proves this run created it.
    QDir(data).removeRecursively();
    Program p;
    // An installed program's folder belongs to the system (even root does not write there).
    setApplicationFolder(QStringLiteral("/usr/libexec/talerium"));
    // The installed folder cannot be written, so the data folder is AppDataLocation.
    QCOMPARE(programDataFolder(), data);
    {
        // The window lives only in this scope and is gone before the program folder is switched.
        TFprincipal w;
        QVERIFY2(p.fake->requests.isEmpty(), qPrintable(p.fake->texts().join(u'|')));
        QVERIFY(QDir(data).exists(QStringLiteral("imagens")));
        QVERIFY(!QDir(QStringLiteral("/usr/libexec/talerium/imagens")).exists());
    }
    // A copy run from a folder it may write keeps its photos beside itself.
    setApplicationFolder(p.folders.program.path());
    QCOMPARE(programDataFolder(), p.folders.program.path());
    QDir(data).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

void TestPrincipal::photoStoreAlreadyThereIsLeftAlone()
{
    Program p;
    // The photo store and a photo in it already exist before the window starts. Its bytes must
    // come through unchanged, with no box shown.
    QVERIFY(QDir(p.folders.program.path()).mkdir(QStringLiteral("imagens")));
    QFile photo(p.folders.program.filePath(QStringLiteral("imagens/1MF.jpg")));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.write("jpeg");
    photo.close();
    p.create();
    QVERIFY(p.fake->requests.isEmpty());
    QVERIFY(photo.open(QIODevice::ReadOnly));
    QCOMPARE(photo.readAll(), QByteArray("jpeg"));
}

void TestPrincipal::missingIniReportsFileErrorThenRecovers()
{
    test::TestCatalogue cat; // no ini.ini written
    addUser(cat, QStringLiteral("Ana"), QString());
    Folders f;
    test::ScopedFakeMessages fake;
    // Built without Program, so no ini.ini exists in the work folder.
    TFprincipal w;
    QCOMPARE(fake->requests.size(), 1);
    const MessageRequest &box = fake->requests.front();
    QCOMPARE(box.kind, Kind::Error);
    QCOMPARE(box.title, QStringLiteral("Talerium"));
    // The box text is the file error's text with a full stop added.
    QCOMPARE(box.text, QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                           .arg(QDir(f.work.path()).absoluteFilePath(QStringLiteral("ini.ini"))));
    QVERIFY(!w.IBODatabase1().isConnected());
    QCOMPARE(w.IBODatabase1().database(), TFprincipal::defaultDatabase()); // failed before any attach
    QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->count(), 0);
    QVERIFY(!f.photoStoreExists());

    // The next statement reads ini.ini again.
    cat.writeIni(f.work.path());
    // rerunQutilizador reads ini.ini again and finds the catalogue now written there. No new box
    // appears and the list is filled.
    QVERIFY(guard(&w, [&] { w.rerunQutilizador(); }));
    QCOMPARE(fake->requests.size(), 1);
    QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->currentText(), QStringLiteral("Ana"));
}

void TestPrincipal::missingDatabaseWarnsOnceThenRecovers()
{
    Program p;
    addUser(p.cat, QStringLiteral("Ana"), QString());
    // A path in the work folder that does not exist, encoded with toLocal8Bit the way a file
    // written on this machine would be.
    p.folders.writeIni("CAMINHO_BD\r\n" + p.folders.work.filePath(QStringLiteral("nao_existe.fdb")).toLocal8Bit() +
                       "\r\n");
    TFprincipal &w = p.create();
    QCOMPARE(p.fake->texts(), QStringList{QStringLiteral("Base de dados não foi encontrada!!")});
    QCOMPARE(p.fake->requests.front().kind, Kind::Warning);
    QCOMPARE(p.fake->requests.front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->count(), 0);
    QVERIFY(!p.folders.photoStoreExists());

    // Any later statement tries again: still missing, the warning alone ends it silently.
    QVERIFY(!guard(&w, [&] { w.IBODatabase1().query(QStringLiteral("select * from moeda")); }));
    // The second warning is the only new box. No error box follows it.
    QCOMPARE(p.fake->requests.size(), 2);
    QCOMPARE(p.fake->count(Kind::Warning), 2);

    // Pointing ini.ini back at the catalogue is enough: the next statement connects without any
    // box.
    p.cat.writeIni(p.folders.work.path());
    QVERIFY(guard(&w, [&] { w.rerunQutilizador(); }));
    QCOMPARE(p.fake->requests.size(), 2);
    QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->currentText(), QStringLiteral("Ana"));
}

void TestPrincipal::badIniLineIsAnError()
{
    Program p;
    // The extra TAB piece gives more values than names, so reading ini.ini throws and the window
    // never attaches a database.
    p.folders.writeIni("CAMINHO_BD\r\n" + p.cat.path().toLocal8Bit() + "\tsobra\r\n");
    TFprincipal &w = p.create();
    QCOMPARE(p.fake->requests.size(), 1);
    QCOMPARE(p.fake->requests.front().kind, Kind::Error);
    QVERIFY(!w.IBODatabase1().isConnected());
    QCOMPARE(w.IBODatabase1().database(), TFprincipal::defaultDatabase());
}

void TestPrincipal::iniWithoutPathKeepsBuiltInDatabase()
{
    // A header alone, a byte-order mark or an empty first record: the database is not changed.
    Program p;
    TFprincipal &w = p.create();
    QVERIFY(w.IBODatabase1().isConnected());
    // Disconnected first. Each pass then calls the before-connect handler directly, as a connect
    // would, to see which path it sets.
    w.IBODatabase1().disconnect();
    // Header only, a byte-order mark, an empty first record, and an empty file. The empty file
    // keeps the table emptied by the passes before it, so it also leaves the database alone.
    for (const QByteArray &content : {QByteArray("CAMINHO_BD\r\n"),
                                      QByteArray("\xEF\xBB\xBF"
                                                 "CAMINHO_BD\r\n/x\r\n"),
                                      QByteArray("CAMINHO_BD\r\n\r\n/x\r\n"), QByteArray()}) {
        p.folders.writeIni(content);
        // A marker value: if the handler set a path, it would replace this.
        w.IBODatabase1().setDatabase(QStringLiteral("antes"));
        w.IBODatabase1BeforeConnect(w.IBODatabase1());
        QCOMPARE(w.IBODatabase1().database(), QStringLiteral("antes"));
    }
    // A file with no line at all keeps the table as it was: the path read before is set again.
    p.cat.writeIni(p.folders.work.path());
    // Loads the catalogue's path into the table again before the empty file is written.
    w.IBODatabase1BeforeConnect(w.IBODatabase1());
    p.folders.writeIni(QByteArray());
    w.IBODatabase1().setDatabase(QStringLiteral("antes"));
    w.IBODatabase1BeforeConnect(w.IBODatabase1());
    QCOMPARE(w.IBODatabase1().database(), p.cat.path());
}

void TestPrincipal::otherDatabaseErrorsReachTheErrorBox()
{
    Program p;
    TFprincipal &w = p.create();
    // A failing query makes guard return false, and one error box reports it.
    QVERIFY(!guard(&w, [&] { w.IBODatabase1().query(QStringLiteral("select * from tabela_que_nao_existe")); }));
    QCOMPARE(p.fake->requests.size(), 1);
    QCOMPARE(p.fake->requests.front().kind, Kind::Error);
    // The box carries the engine's message, which names the table in upper case.
    QVERIFY(p.fake->requests.front().text.contains(QLatin1String("TABELA_QUE_NAO_EXISTE")));
}

// --- Start-up and login -----------------------------------------------------------------------

void TestPrincipal::startsWithFocusOnLowestUser()
{
    Program p;
    addUser(p.cat, QStringLiteral("Zé"), QString()); // lowest key, last by name
    addUser(p.cat, QStringLiteral("Ana"), QString());
    TFprincipal &w = p.show();
    // Waiting until the window is active makes the focus checks below refer to real keyboard
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *list = test::find<QComboBox>(&w, "cxutilizador");
    QCOMPARE(QApplication::focusWidget(), list);
    // The current user is the one with the lowest code, not the first by name.
    QCOMPARE(list->currentText(), QStringLiteral("Zé"));
    QCOMPARE(list->count(), 2);
    QVERIFY(w.isMaximized());
    QVERIFY(w.windowTitle().isEmpty());
    QVERIFY(test::find<QFrame>(&w, "Panel1")->isVisible());
    QVERIFY(!test::find<QScrollArea>(&w, "Barra_menus")->isVisible());
    // The panel sits at panelPosition computed from the outer frame size, not the client size.
    QCOMPARE(test::find<QFrame>(&w, "Panel1")->pos(), TFprincipal::panelPosition(w.frameGeometry().size()));
    // Saves images of the login screen and of the panel alone under these names.
    test::screenshot(&w, QStringLiteral("principal_login"));
    test::screenshot(test::find<QFrame>(&w, "Panel1"), QStringLiteral("principal_panel"));
}

void TestPrincipal::enterInUserListGoesToPassword_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Both Enter keys move focus to the password, with or without Shift or Ctrl+Alt held.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier);
}

void TestPrincipal::enterInUserListGoesToPassword()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Program p;
    addUser(p.cat, QStringLiteral("Ana"), QString());
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(test::find<QComboBox>(&w, "cxutilizador"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), test::find<QLineEdit>(&w, "cxpassword"));
    // Only the focus moves: no password check and no login.
    QVERIFY(!w.loggedIn());
}

void TestPrincipal::login_data()
{
    // stored is what the utilizador row holds, where a null QVariant means no password. byEnter
    // picks Return in the password field over a click on Ok. entered is the expected outcome.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<bool>("entered");
    const QVariant hash = hashPassword(QStringLiteral("segredo"), 10);
    QTest::newRow("hash, right, Ok") << hash << QStringLiteral("segredo") << false << true;
    QTest::newRow("hash, right, Enter") << hash << QStringLiteral("segredo") << true << true;
    // Comparison is case-sensitive.
    QTest::newRow("hash, wrong") << hash << QStringLiteral("Segredo") << false << false;
    QTest::newRow("hash, nothing typed") << hash << QString() << true << false;
    QTest::newRow("plain text, right") << QVariant(QStringLiteral("velha")) << QStringLiteral("velha") << true << true;
    // A trailing space is part of what was typed, so it does not match.
    QTest::newRow("plain text, wrong") << QVariant(QStringLiteral("velha")) << QStringLiteral("velha ") << false
                                       << false;
    // A null and an empty stored password both accept only an empty entry. Anything typed is
    // refused.
    QTest::newRow("no password, nothing typed") << QVariant() << QString() << false << true;
    QTest::newRow("empty password, nothing typed") << QVariant(QStringLiteral("")) << QString() << true << true;
    QTest::newRow("no password, something typed") << QVariant() << QStringLiteral("x") << false << false;
}

void TestPrincipal::okTakesEnterAndSpace_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestPrincipal::okTakesEnterAndSpace()
{
    QFETCH(int, key);
    Program p;
    addUser(p.cat, QStringLiteral("Rita"), hashPassword(QStringLiteral("segredo"), 10));
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *password = test::find<QLineEdit>(&w, "cxpassword");
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("segredo"));
    QTest::keyClick(password, Qt::Key_Tab); // to "Ok"
    auto *ok = test::find<QPushButton>(&w, "cxButton1");
    QCOMPARE(QApplication::focusWidget(), ok);
    // Each key, pressed on the focused Ok button, logs in just as a click would.
    QTest::keyClick(ok, Qt::Key(key));
    QVERIFY(w.loggedIn());
    QVERIFY(p.fake->requests.isEmpty());
}

void TestPrincipal::messageBoxesSpeakPortuguese()
{
    // The program loads Qt's own Portuguese texts: the boxes' buttons read "Sim" and "Não".
    QVERIFY(installPortugueseQtTexts(*QCoreApplication::instance()));
    // The '&' mnemonic marker is removed before comparing.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(QLatin1Char('&')), QStringLiteral("Sim"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No").remove(QLatin1Char('&')), QStringLiteral("Não"));
}

void TestPrincipal::windowsDrivePathIsNotFound()
{
    // A drive-letter path names a file on a Windows machine: not found here, not a server's name.
    Program p;
    p.folders.writeIni("CAMINHO_BD\r\nC:\\desenvolvimento\\Talerium\\BD.GDB\r\n");
    p.create();
    // The drive-letter path gets the same not-found warning as a missing local file.
    QCOMPARE(p.fake->texts(), QStringList{QStringLiteral("Base de dados não foi encontrada!!")});
}

void TestPrincipal::accentedPathInEitherEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8 (Linux)") << QByteArray("UTF-8");
    QTest::newRow("Windows-1252") << QByteArray("windows-1252");
}

void TestPrincipal::accentedPathInEitherEncoding()
{
    QFETCH(QByteArray, encoding);
    Program p;
    addUser(p.cat, QStringLiteral("Ana"), QString());
    // The test's own connection is dropped before the catalogue file is copied to the accented
    // path.
    p.cat.connection().disconnect();
    const QString folder = p.folders.work.filePath(QStringLiteral("joão"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/coleção.fdb");
    QVERIFY(QFile::copy(p.cat.path(), path));
    // The ini.ini bytes are either the path in UTF-8 or the same path encoded as Windows-1252.
    const QByteArray bytes = encoding == "UTF-8" ? path.toUtf8() : db::Cp1252::encode(path);
    p.folders.writeIni("CAMINHO_BD\r\n" + bytes + "\r\n");
    if (encoding != "UTF-8") {
        // A file written on Windows names the path in its bytes; the same bytes name it here.
        QVERIFY(QFile::rename(path, QString::fromLocal8Bit(QByteArray(
                                        folder.toUtf8() + "/" + db::Cp1252::encode(QStringLiteral("coleção.fdb"))))));
    }
    TFprincipal &w = p.create();
    // Only the UTF-8 case checks that no box was shown and that the user list was filled.
    if (encoding == "UTF-8") {
        QVERIFY2(p.fake->requests.isEmpty(), qPrintable(p.fake->texts().join(QLatin1Char('|'))));
        QCOMPARE(test::find<QComboBox>(&w, "cxutilizador")->currentText(), QStringLiteral("Ana"));
    }
    // Either way, the path read from ini.ini is the Unicode path.
    QCOMPARE(w.IBODatabase1().database(), path);
}

void TestPrincipal::catalogueInUseIsNotNotFound()
{
    // Another program on this machine holds the catalogue (the embedded engine opens it alone):
    // its own message, not "not found".
    Program p;
    QProcess holder;
    // A separate isql process opens the catalogue as SYSDBA.
    holder.start(QStringLiteral("isql-fb"),
                 {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), p.cat.path()});
    QVERIFY(holder.waitForStarted());
    // Runs a query and waits up to 20 seconds for its output, so the catalogue is surely open
    // before the window starts.
    holder.write("select count(*) from rdb$database;\n");
    QVERIFY(holder.waitForReadyRead(20000));
    // Drops the test's own connection, so only the other process holds the catalogue.
    p.cat.connection().disconnect();
    {
        TFprincipal w;
        QCOMPARE(p.fake->requests.size(), 1);
        QCOMPARE(p.fake->requests.front().kind, Kind::Error);
        QVERIFY2(p.fake->texts().first().contains(QStringLiteral("aberto por outro programa")),
                 qPrintable(p.fake->texts().first()));
    }
    // Closing isql's input lets it end. The wait gives it 20 seconds.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(20000));
}

void TestPrincipal::login()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(bool, entered);
    Program p;
    // A second user with a plain password, so the list holds two names and Rita must be chosen.
    addUser(p.cat, QStringLiteral("Outro"), QStringLiteral("outra"));
    // Rights stored as insert 1, edit 0 and remove null. The session below must read this as
    // insert only.
    const int code = addUser(p.cat, QStringLiteral("Rita"), stored, 1, 0, QVariant());
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *list = test::find<QComboBox>(&w, "cxutilizador");
    auto *password = test::find<QLineEdit>(&w, "cxpassword");
    list->setCurrentIndex(list->findText(QStringLiteral("Rita")));
    password->setFocus();
    QTest::keyClicks(password, typed);
    // The field echoes one '*' per character typed.
    QCOMPARE(password->displayText(), QString(typed.size(), QLatin1Char('*')));
    if (byEnter)
        QTest::keyClick(password, Qt::Key_Return);
    else
        QTest::mouseClick(test::find<QPushButton>(&w, "cxButton1"), Qt::LeftButton);

    QCOMPARE(w.loggedIn(), entered);
    QCOMPARE(test::find<QScrollArea>(&w, "Barra_menus")->isVisible(), entered);
    QCOMPARE(test::find<QFrame>(&w, "Panel1")->isVisible(), !entered);
    const QString now =
        p.cat.connection()
            .scalar(QStringLiteral("select password_utilizador from utilizador where cod_utilizador = ?"), {code})
            .toString();
    // Only a good login with a stored password that is not empty and not yet a hash rewrites the
    // row. Every other case leaves it unchanged, and a null reads back as an empty string.
    if (entered && !stored.toString().isEmpty() && !isPasswordHash(stored.toString())) {
        // A plain-text password of an older catalogue is a hash from its first good login on.
        QVERIFY2(isPasswordHash(now), qPrintable(now));
        QVERIFY(verifyPassword(typed, now));
    } else {
        QCOMPARE(now, stored.toString());
    }
    if (entered) {
        QVERIFY(p.fake->requests.isEmpty());
        QCOMPARE(session().userCode, code);
        QCOMPARE(session().userName, QStringLiteral("Rita"));
        QVERIFY(session().rights.insert);
        QVERIFY(!session().rights.edit);
        QVERIFY(!session().rights.remove);
    } else {
        QCOMPARE(p.fake->texts(), QStringList{QStringLiteral("Password errada!!")});
        QCOMPARE(p.fake->requests.front().kind, Kind::Warning);
        QVERIFY(password->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), password);
        QCOMPARE(session().userCode, 0);
    }
}

void TestPrincipal::emptyUserTableLetsIn()
{
    Program p;
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The rights are set to false beforehand, so the checks prove that entering with an empty user
    // table grants all three.
    session().rights = AccessRights{false, false, false};
    QTest::mouseClick(test::find<QPushButton>(&w, "cxButton1"), Qt::LeftButton);
    QVERIFY(w.loggedIn());
    QVERIFY(p.fake->requests.isEmpty());
    QCOMPARE(session().userCode, 0);
    QVERIFY(session().rights.insert && session().rights.edit && session().rights.remove);
}

void TestPrincipal::unreachableStartDoesNotLetIn()
{
    Program p;
    addUser(p.cat, QStringLiteral("Ana"), hashPassword(QStringLiteral("segredo"), 10));
    p.folders.writeIni("CAMINHO_BD\r\n" + p.folders.work.filePath(QStringLiteral("nao_existe.fdb")).toLocal8Bit() +
                       "\r\n");
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *ok = test::find<QPushButton>(&w, "cxButton1");
    auto *list = test::find<QComboBox>(&w, "cxutilizador");
    // The start could not reach the catalogue, so the list stays empty.
    QCOMPARE(list->count(), 0);

    // Still unreachable: the warning again, no way in.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!w.loggedIn());
    // Two warnings: one at start and one at this click.
    QCOMPARE(p.fake->count(Kind::Warning), 2);

    // Reachable now: one press fills the list and checks its first user, here without the
    // password, so it says why the person is not in.
    p.cat.writeIni(p.folders.work.path());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!w.loggedIn());
    // One box more than before: the wrong-password warning.
    QCOMPARE(p.fake->requests.size(), 3);
    QCOMPARE(p.fake->texts().last(), QStringLiteral("Password errada!!"));
    QCOMPARE(list->currentText(), QStringLiteral("Ana"));
    // The refused login left the field empty, so typing fills in exactly the password.
    QTest::keyClicks(test::find<QLineEdit>(&w, "cxpassword"), QStringLiteral("segredo"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(w.loggedIn());
}

// --- Window, side bar, exit -------------------------------------------------------------------

void TestPrincipal::panelPosition_data()
{
    // Expected top-left corners for given outer frame sizes. Both sizes and corners are in pixels.
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("645 high, 889 wide") << QSize(889, 645) << QPoint(272, 202);
    QTest::newRow("647 high, 887 wide") << QSize(887, 647) << QPoint(272, 204);
    QTest::newRow("even sizes") << QSize(1920, 1080) << QPoint(788, 420);
    QTest::newRow("halves down to even") << QSize(1365, 765) << QPoint(510, 262);
}

void TestPrincipal::panelPosition()
{
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(TFprincipal::panelPosition(outer), topLeft);
}

void TestPrincipal::panelFollowsRealResize()
{
    Folders f; // no ini.ini: the window starts without a database
    test::ScopedFakeMessages fake;
    TFprincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Leaves the maximized state, so the resize below takes effect.
    w.setWindowState(Qt::WindowNoState);
    // frame is the width and height of the window decorations. Resizing the client by the frame's
    // difference makes the outer size 889×645, the first row of panelPosition_data.
    const QSize frame = w.frameGeometry().size() - w.size();
    w.resize(QSize(889, 645) - frame);
    // Retried, since the new geometry can arrive after resize() returns.
    QTRY_COMPARE(w.frameGeometry().size(), QSize(889, 645));
    QCOMPARE(test::find<QFrame>(&w, "Panel1")->pos(), QPoint(272, 202));
    QCOMPARE(test::find<QFrame>(&w, "Panel1")->size(), QSize(345, 235));
}

void TestPrincipal::sideBarAfterLogin()
{
    Program p;
    TFprincipal &w = p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setWindowState(Qt::WindowNoState);
    w.resize(887, 900);
    // The catalogue has no users, so clicking Ok lets in at once and the side bar appears.
    w.cxButton1Click();
    QVERIFY(w.loggedIn());
    auto *bar = test::find<QScrollArea>(&w, "Barra_menus");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->width(), 129);
    QCOMPARE(bar->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(bar->height(), w.height());
    test::screenshot(&w, QStringLiteral("principal_barra"));
    QVERIFY(!bar->verticalScrollBar()->isVisible());
    w.resize(887, 647); // the designed size is too short for seven items: the bar scrolls
    QTRY_VERIFY(bar->verticalScrollBar()->isVisible());
    test::screenshot(&w, QStringLiteral("principal_barra_887x647"));

    // Expected tag of each item, read from top to bottom.
    const QList<int> tags{1, 7, 3, 6, 5, 8, 4};
    QList<QToolButton *> items = bar->findChildren<QToolButton *>();
    // Sorted by y, since findChildren's order is not the order on screen.
    std::sort(items.begin(), items.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QCOMPARE(items.size(), tags.size());
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->property("tag").toInt(), tags[i]);
        QCOMPARE(items[i]->size(), QSize(106, 102));
        QVERIFY(items[i]->text().isEmpty());
        QVERIFY(!items[i]->icon().isNull());
        if (i > 0)
            QCOMPARE(items[i]->y() - items[i - 1]->y(), 102 + 8);
    }
}

void TestPrincipal::areaFormsOpenModallyAndAreDestroyed()
{
    Folders f;
    test::ScopedFakeMessages fake;
    TFprincipal w;
    // Clears the box shown at start for the missing ini.ini.
    fake->clear();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setAreaForm<CountingForm>(TFprincipal::Nota);
    // Reset after setAreaForm, so only forms opened by clicks are counted.
    CountingForm::created = 0;
    auto *item = test::find<QToolButton>(&w, "Barra_menus_fn");
    item->click();
    QCOMPARE(CountingForm::created, 1);
    QVERIFY(CountingForm::wasModal);
    QCOMPARE(CountingForm::parentSeen, &w);
    // exec() has returned and the form is already destroyed.
    QCOMPARE(CountingForm::alive, 0);
    item->click();
    QCOMPARE(CountingForm::created, 2);
    QCOMPARE(CountingForm::alive, 0);

    // Items whose forms are not wired do nothing.
    for (const char *name : {"Barra_menus_fm", "Barra_menus_fc", "Barra_menus_ft", "Barra_menus_config"})
        test::find<QToolButton>(&w, name)->click();
    QCOMPARE(CountingForm::created, 2);
    QVERIFY(fake->requests.isEmpty());
    QVERIFY(w.isVisible());

    // An area that fails is reported, and the main window carries on.
    w.setAreaOpener(TFprincipal::Contactos, [] { throw db::DbError(1, QString(), QStringLiteral("falhou")); });
    test::find<QToolButton>(&w, "Barra_menus_fc")->click();
    QCOMPARE(fake->texts(), QStringList{QStringLiteral("falhou.")});
    QVERIFY(w.isVisible());
}

void TestPrincipal::manualAndMakerPage()
{
    Folders f;
    test::ScopedFakeMessages fake;
    TFprincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fake->clear();
    auto *manual = test::find<QToolButton>(&w, "Barra_menus_ms");
    manual->click(); // no manual.pdf: nothing at all
    QVERIFY(fake->opened.isEmpty());
    QVERIFY(fake->requests.isEmpty());

    const QString pdf = f.program.filePath(QStringLiteral("manual.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    manual->click();
    // The fake records the URL it was asked to open, here the local manual file.
    QCOMPARE(fake->opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});

    fake->clear();
    // The credit lines sit in the login box, left of "Ok", clear of the editors.
    auto *credits = test::find<QWidget>(&w, "Image2");
    auto *box = test::find<QGroupBox>(&w, "cxGroupBox1");
    QCOMPARE(credits->parentWidget(), box);
    QVERIFY(box->rect().contains(credits->geometry()));
    for (const char *name : {"cxutilizador", "cxpassword", "cxButton1"})
        QVERIFY2(!credits->geometry().intersects(test::find<QWidget>(&w, name)->geometry()), name);
    QCOMPARE(credits->size(), QSize(198, 33));
    QCOMPARE(credits->cursor().shape(), Qt::PointingHandCursor);
    // A click at a point inside the 198×33 credits area opens the maker's page.
    QTest::mouseClick(credits, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QCOMPARE(fake->opened, QList<QUrl>{TFprincipal::makerPage()});
    QVERIFY(fake->requests.isEmpty());

    // A double click is one click: the page opens once.
    fake->clear();
    // The double click goes to the window at the same point, mapped into window coordinates, so
    // the real mouse path is taken.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, credits->mapTo(&w, QPoint(100, 20)));
    QCOMPARE(fake->opened, QList<QUrl>{TFprincipal::makerPage()});
}

void TestPrincipal::exitQuestion_data()
{
    QTest::addColumn<bool>("throughItem");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    // Eight rows: two ways to ask, times four answers.
    for (const bool item : {false, true}) {
        const char *how = item ? "Sair item" : "close button";
        QTest::addRow("%s, No", how) << item << QStringLiteral("No") << false;
        QTest::addRow("%s, Yes", how) << item << QStringLiteral("Yes") << true;
        QTest::addRow("%s, Escape", how) << item << QStringLiteral("Escape") << false;
        QTest::addRow("%s, Enter", how) << item << QStringLiteral("Enter") << true;
    }
}

void TestPrincipal::exitQuestion()
{
    QFETCH(bool, throughItem);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    Folders f;
    test::ScopedFakeMessages fake;
    TFprincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.cxButton1Click(); // no database: the warning, and the panel stays; the question is asked all the same
    fake->clear();
    // Escape and Enter return the box's own escape and default buttons. The checks below expect
    // those to be No and Yes.
    fake->responder = [&](const MessageRequest &r) {
        if (answer == QLatin1String("Escape"))
            return r.escapeButton;
        if (answer == QLatin1String("Enter"))
            return r.defaultButton;
        return answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No;
    };
    if (throughItem)
        test::find<QToolButton>(&w, "Barra_menus_sair")->click();
    else
        QCOMPARE(w.close(), closes);
    QCOMPARE(fake->requests.size(), 1);
    const MessageRequest &box = fake->requests.front();
    QCOMPARE(box.text, QStringLiteral("Deseja sair do programa?"));
    QCOMPARE(box.kind, Kind::Information);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QCOMPARE(box.escapeButton, QMessageBox::No);
    QCOMPARE(w.isVisible(), !closes);
}

// A full QApplication, since these tests build widgets.
QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
