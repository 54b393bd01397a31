// The embedded engine's lock folder for an account that cannot write in /tmp/firebird (made by
// another account first): talerium-catalogue, run as "nobody" while the folder is root's, creates
// its catalogue in a folder of its own, and leaves alone a folder of that name that is not its own.
// Running a program as another account needs root (setpriv); without it the test is skipped.

#include "tests/support/testcatalogue.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace tal;

namespace {

constexpr uint kNobody = 65534;

struct Run {
    int exitCode = -1;
    QString output;
};

} // namespace

class TestLockFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void otherAccount_data();
    void otherAccount();

private:
    /// `program` with `arguments` as the account nobody, without FIREBIRD_LOCK.
    Run asNobody(const QString &program, const QStringList &arguments, const QString &home) const;

    QString setpriv_;
    QTemporaryDir programFolder_; ///< a copy of the command, where the other account can run it
    QString command_;
    QString ownFolder_;
};

Run TestLockFolder::asNobody(const QString &program, const QStringList &arguments, const QString &home) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(setpriv_, QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                  QStringLiteral("--clear-groups"), program} +
                          arguments);
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

void TestLockFolder::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("running a program as another account needs root");
    setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv_.isEmpty())
        QSKIP("no setpriv (util-linux)");
    const passwd *nobody = ::getpwuid(kNobody);
    ownFolder_ = QStringLiteral("/tmp/firebird-") +
                 (nobody ? QString::fromLocal8Bit(nobody->pw_name) : QString::number(kNobody));
    if (QFileInfo::exists(ownFolder_))
        QSKIP(qPrintable(ownFolder_ + QStringLiteral(" is there already: left as it is")));

    // The engine's shared folder, made by this (root's) process if it was missing.
    test::TestCatalogue made;
    QVERIFY(QFileInfo(QStringLiteral("/tmp/firebird")).isDir());
    QTemporaryDir home;
    if (asNobody(QStringLiteral("test"), {QStringLiteral("-w"), QStringLiteral("/tmp/firebird")}, home.path())
            .exitCode == 0)
        QSKIP("/tmp/firebird is open to every account here");

    // The build folder may be closed to other accounts (a clone in /root): the command runs from a
    // copy (it needs nothing beside itself to make an empty catalogue).
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadOther | QFileDevice::ExeOther;
    command_ = programFolder_.filePath(QStringLiteral("talerium-catalogue"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/talerium-catalogue"), command_));
    QVERIFY(QFile::setPermissions(programFolder_.path(), open) && QFile::setPermissions(command_, open));
    const Run help = asNobody(command_, {QStringLiteral("--help")}, home.path());
    QVERIFY2(help.exitCode == 0, qPrintable(help.output));
}

void TestLockFolder::otherAccount_data()
{
    QTest::addColumn<bool>("folderOfRoot");
    QTest::newRow("own folder made") << false;
    QTest::newRow("folder of another account left alone") << true;
}

void TestLockFolder::otherAccount()
{
    QFETCH(bool, folderOfRoot);
    const auto removeFolder = qScopeGuard([this] { QDir(ownFolder_).removeRecursively(); });
    if (folderOfRoot)
        QVERIFY(QDir().mkdir(ownFolder_));
    QTemporaryDir work;
    QVERIFY(QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString catalogue = work.filePath(QStringLiteral("outro.fdb"));

    const Run run = asNobody(command_, {QStringLiteral("--empty"), catalogue}, work.path());

    const QFileInfo folder(ownFolder_);
    if (folderOfRoot) {
        QVERIFY2(run.exitCode != 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(ownFolder_ + QStringLiteral(" pertence a outra conta")), qPrintable(run.output));
        QVERIFY(!QFileInfo::exists(catalogue));
        QCOMPARE(folder.ownerId(), 0u);
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(QFileInfo(catalogue).ownerId(), kNobody);
        QVERIFY(folder.isDir() && !folder.isSymLink());
        QCOMPARE(folder.ownerId(), kNobody);
        QCOMPARE(folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
}

QTEST_GUILESS_MAIN(TestLockFolder)
#include "tst_lockfolder.moc"
