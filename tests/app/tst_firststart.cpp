// The first start with a catalogue copied from another computer that does not open: the main
// window's first connection says, in Portuguese, what the file is and the way through, and no wait
// box is left behind. Cases that need another user (a file this user may only read, another
// user's file) run the first start in a child process under that user when the test runs as root.
#include "app/Uprincipal.h"
#include "tests/support/fakemessages.h"
#include "ui/formkit/serverwait.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcatalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace tal;

namespace {

/// The user a child runs as when the test runs as root.
constexpr uint kOtherUser = 65534; // nobody

/// What the collector saw at the first start: the boxes (kind and text) and the wait boxes.
struct FirstStart {
    QList<MessageRequest> boxes;
    int waitBoxes = 0;
    bool waitBoxUnderAMessage = false; // a wait box still on the screen while a message is shown
    bool connected = false;

    QJsonObject toJson() const
    {
        QJsonArray list;
        for (const MessageRequest &r : boxes)
            list.append(QJsonObject{{QStringLiteral("kind"), int(r.kind)}, {QStringLiteral("text"), r.text}});
        return {{QStringLiteral("boxes"), list},
                {QStringLiteral("waitBoxes"), waitBoxes},
                {QStringLiteral("waitBoxUnderAMessage"), waitBoxUnderAMessage},
                {QStringLiteral("connected"), connected}};
    }
    static FirstStart fromJson(const QJsonObject &o)
    {
        FirstStart s;
        const QJsonArray list = o.value(QStringLiteral("boxes")).toArray();
        for (const QJsonValue &v : list) {
            MessageRequest r;
            r.kind = MessageRequest::Kind(v.toObject().value(QStringLiteral("kind")).toInt());
            r.text = v.toObject().value(QStringLiteral("text")).toString();
            s.boxes.append(r);
        }
        s.waitBoxes = o.value(QStringLiteral("waitBoxes")).toInt();
        s.waitBoxUnderAMessage = o.value(QStringLiteral("waitBoxUnderAMessage")).toBool();
        s.connected = o.value(QStringLiteral("connected")).toBool();
        return s;
    }
};

bool waitBoxShown()
{
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows)
        if (w->objectName() == QLatin1String("Aguardar_servidor") && w->isVisible())
            return true;
    return false;
}

/// The program's first start in `folder` (its working folder, with ini.ini, and its own folder):
/// the main window is made, which connects, and what it showed is returned.
FirstStart firstStartIn(const QString &folder)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    setApplicationFolder(folder);
    FirstStart seen;
    {
        test::ScopedFakeMessages fake;
        fake->realWaitBox = true; // the program's own wait box, if it ever comes
        fake->responder = [&](const MessageRequest &) {
            seen.waitBoxUnderAMessage = seen.waitBoxUnderAMessage || waitBoxShown();
            return QMessageBox::Ok;
        };
        {
            TFprincipal window;
            seen.connected = window.IBODatabase1().isConnected();
            QApplication::processEvents();
            seen.waitBoxUnderAMessage = seen.waitBoxUnderAMessage || waitBoxShown();
        }
        seen.boxes = fake->requests;
        seen.waitBoxes = fake->waitBoxes;
    }
    QDir::setCurrent(previous);
    setApplicationFolder(QString());
    return seen;
}

enum class Owner { Me, Other };

/// Sets up a case's catalogue file in `work`; returns the path ini.ini names.
using Setup = std::function<QString(const QString &work, const QString &catalogue)>;

QString copyTo(const QString &catalogue, const QString &target)
{
    QFile::remove(target);
    if (!QFile::copy(catalogue, target))
        qFatal("cannot copy the catalogue");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

/// A catalogue whose header page says a Firebird 2.5 made it (on-disk structure 11.2): the
/// structure's major version is the 16-bit word at byte 18, after the page's 16-byte head and the
/// page size (bit 15 marks a Firebird file, little-endian), and the minor version this engine
/// reads is the word at byte 64 (where a file of structure 11 keeps the minor it was made with).
QString olderStructureFile(const QString &catalogue, const QString &target)
{
    copyTo(catalogue, target);
    QFile f(target);
    if (!f.open(QIODevice::ReadWrite))
        qFatal("cannot open the copy");
    f.seek(18);
    const QByteArray word = f.read(2);
    if (quint8(word[0]) != 12 || quint8(word[1]) != 0x80)
        qFatal("not a structure 12 header");
    f.seek(18);
    f.write(QByteArray("\x0b\x80", 2));
    f.seek(64);
    f.write(QByteArray("\x02\x00", 2));
    return target;
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Owner)

class TestFirstStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void copiedCatalogueThatDoesNotOpen_data();
    void copiedCatalogueThatDoesNotOpen();
    void noWaitBoxOpeningAFileHere_data();
    void noWaitBoxOpeningAFileHere();
    void olderStructureBoxPicture();

private:
    /// Runs the first start as another user (a child process of this test) when `owner` asks for a
    /// file of another user, or when the test is root (whom no permission stops).
    FirstStart firstStart(const QString &folder, bool asOtherUser);

    std::unique_ptr<test::TestCatalogue> cat_;
};

void TestFirstStart::initTestCase()
{
    cat_ = std::make_unique<test::TestCatalogue>();
    cat_->connection().disconnect();
}

void TestFirstStart::copiedCatalogueThatDoesNotOpen_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("needsPermissions"); // the case is about what this user may do with the file
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<QString>("expected"); // %1 the path ini.ini names, %2 ini.ini itself

    QTest::newRow("structure of Firebird 2.5")
        << Setup([](const QString &work, const QString &cat) -> QString {
               return olderStructureFile(cat, work + QStringLiteral("/BD.GDB"));
           })
        << false << Owner::Me
        << QStringLiteral(
               "O catálogo %1 foi criado por uma versão antiga do Firebird (Firebird 2.5, estrutura 11.2), que o "
               "Firebird 3 deste computador já não abre. O ficheiro não foi alterado.\n\n"
               "Para trazer o catálogo para este computador:\n"
               "1. No computador antigo, com o Talerium fechado, faça uma cópia de segurança com o gbak desse "
               "Firebird, na pasta do catálogo:\n"
               "    gbak -b -user SYSDBA -password PALAVRA-PASSE BD.GDB BD.fbk\n"
               "2. Traga o ficheiro BD.fbk para este computador e reponha-o num catálogo novo:\n"
               "    talerium-catalogue restore BD.fbk %3/BD-novo.fdb\n"
               "3. No ini.ini (%2), mude o CAMINHO_BD para o catálogo novo e abra de novo o Talerium.");

    const QString notACatalogue =
        QStringLiteral("O ficheiro %1 não é um catálogo: não tem o conteúdo de uma base de dados Firebird (pode ser "
                       "outro ficheiro com o mesmo nome, ou uma cópia que ficou a meio).\n\n"
                       "Copie de novo o catálogo do computador antigo, com o Talerium fechado lá, ou corrija o "
                       "CAMINHO_BD do ini.ini (%2) para o catálogo certo!!");
    QTest::newRow("a short file that is no database") << Setup([](const QString &work, const QString &) -> QString {
        writeFile(work + QStringLiteral("/BD.GDB"), "CAMINHO_BD\r\nC:\\Talerium\\BD.GDB\r\n");
        return work + QStringLiteral("/BD.GDB");
    }) << false << Owner::Me << notACatalogue;
    QTest::newRow("a long file that is no database") << Setup([](const QString &work, const QString &) -> QString {
        writeFile(work + QStringLiteral("/BD.GDB"), QByteArray(64 * 1024, 'x'));
        return work + QStringLiteral("/BD.GDB");
    }) << false << Owner::Me << notACatalogue;
    QTest::newRow("a copy cut short") << Setup([](const QString &work, const QString &cat) -> QString {
        QFile whole(cat);
        if (!whole.open(QIODevice::ReadOnly))
            qFatal("cannot read the catalogue");
        writeFile(work + QStringLiteral("/BD.GDB"), whole.read(1000));
        return work + QStringLiteral("/BD.GDB");
    }) << false << Owner::Me << notACatalogue;
    QTest::newRow("an empty file")
        << Setup([](const QString &work, const QString &) -> QString {
               writeFile(work + QStringLiteral("/BD.GDB"), QByteArray());
               return work + QStringLiteral("/BD.GDB");
           })
        << false << Owner::Me
        << QStringLiteral("O ficheiro %1 está vazio (0 bytes): a cópia do catálogo não chegou a ser feita, ou foi "
                          "interrompida.\n\n"
                          "Copie de novo o catálogo do computador antigo, com o Talerium fechado lá, ou corrija o "
                          "CAMINHO_BD do ini.ini (%2) para o catálogo certo!!");
    QTest::newRow("a folder holding catalogues")
        << Setup([](const QString &work, const QString &cat) -> QString {
               QDir(work).mkdir(QStringLiteral("Talerium"));
               copyTo(cat, work + QStringLiteral("/Talerium/BD.GDB"));
               writeFile(work + QStringLiteral("/Talerium/leia-me.txt"), "x");
               writeFile(work + QStringLiteral("/Talerium/antigo.fdb"), "x");
               return work + QStringLiteral("/Talerium");
           })
        << false << Owner::Me
        << QStringLiteral("%1 é uma pasta, não o ficheiro do catálogo: o CAMINHO_BD do ini.ini (%2) tem de indicar "
                          "o próprio ficheiro.\n\nNesta pasta há: antigo.fdb, BD.GDB. Por exemplo: %1/antigo.fdb!!");
    QTest::newRow("an empty folder")
        << Setup([](const QString &work, const QString &) -> QString {
               QDir(work).mkdir(QStringLiteral("Talerium"));
               return work + QStringLiteral("/Talerium/");
           })
        << false << Owner::Me
        << QStringLiteral("%1 é uma pasta, não o ficheiro do catálogo: o CAMINHO_BD do ini.ini (%2) tem de indicar "
                          "o próprio ficheiro. Esta pasta não tem nenhum catálogo (ficheiro .fdb ou .gdb)!!");

    const Setup plainCopy = [](const QString &work, const QString &cat) -> QString {
        return copyTo(cat, work + QStringLiteral("/BD.GDB"));
    };
    QTest::newRow("a read-only file") << plainCopy << true << Owner::Me
                                      << QStringLiteral(
                                             "O Talerium pode ler o catálogo %1, mas não pode gravar nele: o ficheiro "
                                             "está marcado só de leitura. Sem isso não guarda nenhuma ficha.\n\n"
                                             "Peça a quem administra o computador que dê a este utilizador permissão "
                                             "de escrita no ficheiro e na sua pasta, ou copie o catálogo para uma "
                                             "pasta sua e mude o CAMINHO_BD do ini.ini (%2) para a cópia!!");
    QTest::newRow("another user's file, readable")
        << plainCopy << true << Owner::Other
        << QStringLiteral("O Talerium pode ler o catálogo %1, mas não pode gravar nele: o ficheiro pertence ao "
                          "utilizador %4 e este utilizador só o pode ler. Sem isso não guarda nenhuma ficha.\n\n"
                          "Peça a quem administra o computador que dê a este utilizador permissão de escrita no "
                          "ficheiro e na sua pasta, ou copie o catálogo para uma pasta sua e mude o CAMINHO_BD do "
                          "ini.ini (%2) para a cópia!!");
    QTest::newRow("another user's file, not readable")
        << plainCopy << true << Owner::Other
        << QStringLiteral("Este utilizador não tem permissão para abrir o catálogo %1 (o ficheiro pertence ao "
                          "utilizador %4).\n\n"
                          "Peça a quem administra o computador que dê a este utilizador permissão de leitura e "
                          "escrita no ficheiro e na sua pasta, ou copie o catálogo para uma pasta sua e mude o "
                          "CAMINHO_BD do ini.ini (%2) para a cópia!!");
    QTest::newRow("own file without read permission")
        << plainCopy << true << Owner::Me
        << QStringLiteral("Este utilizador não tem permissão para abrir o catálogo %1.\n\n"
                          "Peça a quem administra o computador que dê a este utilizador permissão de leitura e "
                          "escrita no ficheiro e na sua pasta, ou copie o catálogo para uma pasta sua e mude o "
                          "CAMINHO_BD do ini.ini (%2) para a cópia!!");
}

void TestFirstStart::copiedCatalogueThatDoesNotOpen()
{
    QFETCH(Setup, setup);
    QFETCH(bool, needsPermissions);
    QFETCH(Owner, owner);
    QFETCH(QString, expected);
    const bool root = geteuid() == 0;
    if (owner == Owner::Other && !root)
        QSKIP("a file of another user can only be made by root");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString database = setup(work.path(), cat_->path());
    writeFile(work.filePath(QStringLiteral("ini.ini")), "CAMINHO_BD\r\n" + database.toLocal8Bit() + "\r\n");

    // Permissions: the file as the case says, for the user the first start runs as.
    const bool asOtherUser = needsPermissions && root;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const bool readable = !tag.contains(QLatin1String("not readable")) && !tag.contains(QLatin1String("without read"));
    if (needsPermissions) {
        const QFile::Permissions others = owner == Owner::Other && !readable
                                              ? QFile::ReadOwner | QFile::WriteOwner // the owner's alone
                                              : QFile::Permissions();
        QFile::setPermissions(database, readable ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther : others);
        if (owner == Owner::Me && asOtherUser)
            QVERIFY(chown(QFile::encodeName(database).constData(), kOtherUser, kOtherUser) == 0);
    }
    if (asOtherUser) {
        // The child reaches the folder and writes ini.ini's folder, not the file itself.
        QFile::setPermissions(work.path(), QFile::Permissions(0x7777));
        QVERIFY(chown(QFile::encodeName(work.path()).constData(), kOtherUser, kOtherUser) == 0);
    }

    const FirstStart seen = firstStart(work.path(), asOtherUser);
    const QString ini = QDir(work.path()).absoluteFilePath(QStringLiteral("ini.ini"));
    QString text = expected.arg(database, ini);
    if (text.contains(QLatin1String("%3")))
        text = text.arg(work.path());
    if (text.contains(QLatin1String("%4")))
        text = text.arg(QStringLiteral("root"));
    QCOMPARE(seen.boxes.size(), 1);
    QCOMPARE(seen.boxes.front().kind, MessageRequest::Kind::Warning);
    QCOMPARE(seen.boxes.front().text, text);
    QVERIFY(!seen.connected);
    // The file is on this computer: the call never waits long enough for the wait box.
    QCOMPARE(seen.waitBoxes, 0);
    QVERIFY(!seen.waitBoxUnderAMessage);
}

FirstStart TestFirstStart::firstStart(const QString &folder, bool asOtherUser)
{
    if (!asOtherUser)
        return firstStartIn(folder);
    // This very program, as the other user, told by the environment to make the first start there.
    QTemporaryDir locks; // the engine's lock files, which the other user must be able to write
    QFile::setPermissions(locks.path(), QFile::Permissions(0x7777));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALERIUM_FIRST_START"), folder);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path() + QLatin1Char('/'));
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("the first start as another user failed: %s", child.readAllStandardError().constData());
    return FirstStart::fromJson(QJsonDocument::fromJson(child.readAllStandardOutput()).object());
}

void TestFirstStart::noWaitBoxOpeningAFileHere_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("waitBoxes");
    QTest::newRow("a folder here") << QDir::tempPath() << 0;
    QTest::newRow("a missing file here") << QDir::temp().filePath(QStringLiteral("nao-existe.fdb")) << 0;
    // A server's catalogue is waited for with the box (%1: a port that never answers).
    QTest::newRow("a server's catalogue") << QStringLiteral("127.0.0.1/%1:/srv/BD.GDB") << 1;
}

void TestFirstStart::noWaitBoxOpeningAFileHere()
{
    QFETCH(QString, database);
    QFETCH(int, waitBoxes);
    // A "server" that takes the connection, never answers and hangs up half a second later: the
    // attach is surely not over at once, and then fails.
    std::thread closer;
    if (database.contains(QLatin1String("%1"))) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), size) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) == 0);
        database = database.arg(ntohs(address.sin_port));
        closer = std::thread([listener] {
            pollfd waiting{listener, POLLIN, 0};
            const int peer = ::poll(&waiting, 1, 10000) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (peer >= 0)
                ::close(peer);
            ::close(listener);
        });
    }
    const auto joinCloser = qScopeGuard([&closer] {
        if (closer.joinable())
            closer.join();
    });
    test::ScopedFakeMessages fake;
    db::Connection connection;
    connection.setDatabase(database);
    installServerWait(connection, nullptr, 0); // a box for any call not over at once
    QVERIFY_THROWS_EXCEPTION(db::DbError, connection.connect());
    QCOMPARE(fake->waitBoxes, waitBoxes);
}

void TestFirstStart::olderStructureBoxPicture()
{
    // The box as the collector sees it, for the screenshots.
    QTemporaryDir work;
    const QString database = olderStructureFile(cat_->path(), work.filePath(QStringLiteral("BD.GDB")));
    writeFile(work.filePath(QStringLiteral("ini.ini")), "CAMINHO_BD\r\n" + database.toLocal8Bit() + "\r\n");
    const FirstStart seen = firstStartIn(work.path());
    QCOMPARE(seen.boxes.size(), 1);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Talerium"), seen.boxes.front().text, QMessageBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    test::screenshot(&box, QStringLiteral("catalogo_estrutura_antiga"));
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The child of a case run as another user: its first start, reported on standard output.
    const QString folder = qEnvironmentVariable("TALERIUM_FIRST_START");
    if (!folder.isEmpty()) {
        const FirstStart seen = firstStartIn(folder);
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        out.write(QJsonDocument(seen.toJson()).toJson(QJsonDocument::Compact));
        return 0;
    }
    TestFirstStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firststart.moc"
