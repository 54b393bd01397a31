// The statements on the user accounts against real catalogues: the login's check, the rights as
// stored now (changed through a second connection), the passwords, and the rule that some user
// keeps all three rights.
#include "data/auth/accounts.h"
#include "data/auth/passwordhash.h"
#include "tests/support/testcatalogue.h"

#include <QTest>

using namespace tal;

namespace {

/// A user with the rights given as bits: insert 4, edit 2, remove 1.
int addUser(db::Connection &c, const QString &name, const QVariant &password, int rights)
{
    // The key is given as 0 and the one actually used is read back through the returning clause,
    // so callers must use the returned code. The bits map in order to insert, edit and remove:
    // rights 6 writes 1, 1, 0.
    return c
        .execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                "editar_dados, eliminar_dados) values (0, ?, ?, ?, ?, ?) returning cod_utilizador"),
                 {name, password, (rights & 4) ? 1 : 0, (rights & 2) ? 1 : 0, (rights & 1) ? 1 : 0})
        .returning.value(0)
        .toInt();
}

QString rights(const AccessRights &r)
{
    // Renders rights as three digits in the same insert, edit, remove order as addUser's bits, so
    // rights 5 reads "101" and the tests can compare both forms as strings.
    return QStringLiteral("%1%2%3").arg(int(r.insert)).arg(int(r.edit)).arg(int(r.remove));
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a new catalogue. session() returns state that outlives a test and that logIn
    // writes, so it is reset to an empty Session here and again in cleanup.
    void init()
    {
        cat_ = std::make_unique<test::TestCatalogue>();
        session() = Session{};
    }
    void cleanup()
    {
        cat_.reset();
        session() = Session{};
    }

    void logIn_data();
    void logIn();
    void withoutAccountsAnyoneGetsIn();
    void rightsAsStoredNow();
    void nobodyFollowsTheOpenDoor();
    void passwordWrittenWhereUnchanged();
    void saveKeepsAnAdministrator_data();
    void saveKeepsAnAdministrator();
    void removeKeepsAnAdministrator_data();
    void removeKeepsAnAdministrator();

private:
    db::Connection &c() { return cat_->connection(); }
    // Reads the raw password column. A null column reads as an empty string, which is what the
    // failing login rows compare against.
    QString stored(int user)
    {
        return c()
            .scalar(QStringLiteral("select password_utilizador from utilizador where cod_utilizador = ?"), {user})
            .toString();
    }
    std::unique_ptr<test::TestCatalogue> cat_;
};

void TestAccounts::logIn_data()
{
    // A QVariant rather than a QString, so that a null column (no password at all) can be one of
    // the cases.
    QTest::addColumn<QVariant>("password"); // as stored
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    // Cost 10 is the lowest the hash format accepts; 09 is refused in the password-hash tests.
    const QString hash = hashPassword(QStringLiteral("segredo"), 10);
    const auto accepted = int(Accounts::Login::Accepted);
    const auto wrong = int(Accounts::Login::WrongPassword);
    QTest::newRow("hash, right") << QVariant(hash) << "segredo" << accepted;
    QTest::newRow("hash, other case") << QVariant(hash) << "Segredo" << wrong;
    QTest::newRow("plain text, right") << QVariant(QStringLiteral("segredo")) << "segredo" << accepted;
    // Plain text is compared exactly, so one trailing blank is refused.
    QTest::newRow("plain text, a blank more") << QVariant(QStringLiteral("segredo")) << "segredo " << wrong;
    QTest::newRow("no password, none typed") << QVariant() << "" << accepted;
    QTest::newRow("no password, one typed") << QVariant() << "x" << wrong;
}

void TestAccounts::logIn()
{
    QFETCH(QVariant, password);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    // Another account holding all three rights exists beside Rita, who gets insert only (4), which
    // is the "100" checked after an accepted login.
    addUser(c(), QStringLiteral("Outro"), QVariant(), 7);
    const int rita = addUser(c(), QStringLiteral("Rita"), password, 4);
    QCOMPARE(int(Accounts(c()).logIn(rita, typed)), outcome);
    // A refused login leaves the session without a user (code 0) and leaves the stored password as
    // it was, with no rewrite.
    if (outcome != int(Accounts::Login::Accepted)) {
        QCOMPARE(session().userCode, 0);
        QCOMPARE(stored(rita), password.toString());
        return;
    }
    QCOMPARE(session().userCode, rita);
    QCOMPARE(session().userName, QStringLiteral("Rita"));
    QCOMPARE(rights(session().rights), QStringLiteral("100"));
    QVERIFY(session().fromCatalogue);
    // A plain-text password is a hash from its first good login on; the typed one still opens it.
    const QString now = stored(rita);
    // An empty stored password stays empty after login rather than becoming a hash; a non-empty
    // plain one must now be a hash.
    QVERIFY2(now.isEmpty() == password.toString().isEmpty(), qPrintable(now));
    QVERIFY(now.isEmpty() || isPasswordHash(now));
    // For the no-password row this checks that an empty typed value still opens an empty stored
    // one.
    QVERIFY(verifyPassword(typed, now));
}

void TestAccounts::withoutAccountsAnyoneGetsIn()
{
    Accounts accounts(c());
    // With no rows in the user table, a login with no key is accepted, no user is set and all
    // three rights are granted.
    QCOMPARE(accounts.logIn(QVariant(), QString()), Accounts::Login::Accepted);
    QCOMPARE(session().userCode, 0);
    QCOMPARE(rights(currentRights(c())), QStringLiteral("111"));
    // With accounts, no choice and a key that is gone are refused alike.
    const int rita = addUser(c(), QStringLiteral("Rita"), QVariant(), 7);
    // Once any account exists, a missing key and a key one past Rita's both give UnknownUser.
    QCOMPARE(accounts.logIn(QVariant(), QString()), Accounts::Login::UnknownUser);
    QCOMPARE(accounts.logIn(rita + 1, QString()), Accounts::Login::UnknownUser);
}

void TestAccounts::rightsAsStoredNow()
{
    const int rita = addUser(c(), QStringLiteral("Rita"), QVariant(), 7);
    QCOMPARE(Accounts(c()).logIn(rita, QString()), Accounts::Login::Accepted);
    // A second connection reads what the first one changes. So currentRights must read the stored
    // row at each call and not what was copied at login.
    const std::unique_ptr<db::Connection> program = cat_->connect();
    QCOMPARE(rights(currentRights(*program)), QStringLiteral("111"));

    // Changed on another computer: the next read sees it, with no new login.
    const char *const changes[][2] = {
        {"inserir_dados = 0", "011"}, {"editar_dados = 0", "001"}, {"editar_dados = 1, eliminar_dados = null", "010"}};
    // Traced from "111": insert cleared gives "011", edit cleared gives "001", then edit set with
    // remove null gives "010", so a null column counts as no right.
    for (const auto &[values, expected] : changes) {
        c().execute(QStringLiteral("update utilizador set ") + QString::fromLatin1(values) +
                        QStringLiteral(" where cod_utilizador = ?"),
                    {rita});
        QCOMPARE(rights(currentRights(*program)), QString::fromLatin1(expected));
        // currentRights also leaves what it read in session().rights, which this second compare
        // checks.
        QCOMPARE(rights(session().rights), QString::fromLatin1(expected));
    }
    // Deleted meanwhile: nothing is allowed any more.
    c().execute(QStringLiteral("delete from utilizador where cod_utilizador = ?"), {rita});
    // Once the logged-in user's row is gone, every right is refused.
    QCOMPARE(rights(currentRights(*program)), QStringLiteral("000"));

    // Without a login the rights are the ones set (tests of forms, and a run before its login).
    session() = Session{};
    // With no user code, currentRights returns the session's own rights unchanged: {true, false,
    // true} reads "101".
    session().rights = {true, false, true};
    QCOMPARE(rights(currentRights(*program)), QStringLiteral("101"));
}

void TestAccounts::nobodyFollowsTheOpenDoor()
{
    // Logged in while the catalogue had no account: everything, until some user holds all three.
    QCOMPARE(Accounts(c()).logIn(QVariant(), QString()), Accounts::Login::Accepted);
    // Ana gets insert and edit (6) but not remove, so nobody holds all three and the open-door
    // session still gets "111".
    const int first = addUser(c(), QStringLiteral("Ana"), QVariant(), 6);
    QCOMPARE(rights(currentRights(c())), QStringLiteral("111"));
    // Once Ana holds all three (7), the session with no user is refused everything.
    c().execute(QStringLiteral("update utilizador set eliminar_dados = 1 where cod_utilizador = ?"), {first});
    QCOMPARE(rights(currentRights(c())), QStringLiteral("000"));
}

void TestAccounts::passwordWrittenWhereUnchanged()
{
    const QString old = hashPassword(QStringLiteral("velha"), 10);
    const int rita = addUser(c(), QStringLiteral("Rita"), old, 0);
    Accounts accounts(c());
    const QString next = hashPassword(QStringLiteral("nova"), 10);
    // writePassword changes the row only when the stored value equals the third argument; "outra"
    // does not match, so no row is affected.
    QCOMPARE(accounts.writePassword(rita, next, QStringLiteral("outra")).affected, 0);
    QCOMPARE(stored(rita), old);
    QCOMPARE(accounts.writePassword(rita, next, old).affected, 1);
    QCOMPARE(stored(rita), next);
    // An empty new password clears the stored one, again only because `next` matches what is
    // stored.
    QCOMPARE(accounts.writePassword(rita, QString(QLatin1String("")), next).affected, 1);
    QCOMPARE(stored(rita), QString());
    // Nothing else of the row changes.
    QCOMPARE(c().scalar(QStringLiteral("select nome from utilizador where cod_utilizador = ?"), {rita}).toString(),
             QStringLiteral("Rita"));
}

void TestAccounts::saveKeepsAnAdministrator_data()
{
    QTest::addColumn<int>("others"); // the other user's rights
    QTest::addColumn<int>("given");  // the rights the save gives the first user
    QTest::addColumn<bool>("written");
    // Bruno has 6, so lowering Ana from 7 to 3 would leave nobody with all three, and the save is
    // refused.
    QTest::newRow("the only administrator gives one up") << 6 << 3 << false;
    QTest::newRow("one of two gives one up") << 7 << 3 << true;
    QTest::newRow("keeps them") << 0 << 7 << true;
    // Nobody had all three before the save and nobody would after it; this save is refused as
    // well.
    QTest::newRow("nobody had them, nobody gets them") << 0 << 0 << false;
}

void TestAccounts::saveKeepsAnAdministrator()
{
    QFETCH(int, others);
    QFETCH(int, given);
    QFETCH(bool, written);
    const int ana = addUser(c(), QStringLiteral("Ana"), QVariant(), 7);
    addUser(c(), QStringLiteral("Bruno"), QVariant(), others);
    // Clears insert for every user, so before the save Ana has 3 and Bruno has 0.
    if (given == 0) // a catalogue from before rights were enforced
        c().execute(QStringLiteral("update utilizador set inserir_dados = 0"));
    const QString sql = QStringLiteral("update utilizador set inserir_dados = ?, editar_dados = ?, eliminar_dados = ? "
                                       "where cod_utilizador = ?");
    // The result has a value only when the update was kept.
    const auto result = Accounts(c()).saveKeepingAdministrator(
        sql, {(given & 4) ? 1 : 0, (given & 2) ? 1 : 0, (given & 1) ? 1 : 0, ana});
    QCOMPARE(result.has_value(), written);
    // Packs the three columns back into the same bits addUser uses.
    const int anaNow =
        c().scalar(QStringLiteral("select inserir_dados * 4 + editar_dados * 2 + eliminar_dados from utilizador "
                                  "where cod_utilizador = ?"),
                   {ana})
            .toInt();
    QCOMPARE(anaNow, written ? given : (given == 0 ? 3 : 7)); // refused: rolled back
}

void TestAccounts::removeKeepsAnAdministrator_data()
{
    QTest::addColumn<int>("removed"); // rights of the user removed
    // -1 means no second user is added.
    QTest::addColumn<int>("others");  // rights of the other user; -1 for none
    QTest::addColumn<bool>("done");
    QTest::newRow("the only user") << 7 << -1 << true;
    // Removing Ana (7) while Bruno has only 6 would leave no administrator, so the row must stay.
    QTest::newRow("the last administrator") << 7 << 6 << false;
    QTest::newRow("one of two administrators") << 7 << 7 << true;
    QTest::newRow("a user without them") << 1 << 7 << true;
    // Neither user holds all three, so the removal goes ahead.
    QTest::newRow("nobody had them") << 6 << 6 << true;
}

void TestAccounts::removeKeepsAnAdministrator()
{
    QFETCH(int, removed);
    QFETCH(int, others);
    QFETCH(bool, done);
    const int user = addUser(c(), QStringLiteral("Ana"), QVariant(), removed);
    if (others >= 0)
        addUser(c(), QStringLiteral("Bruno"), QVariant(), others);
    const auto result = Accounts(c()).removeKeepingAdministrator(
        user, QStringLiteral("delete from utilizador where cod_utilizador = ?"), {user});
    QCOMPARE(result.has_value(), done);
    // The row is gone exactly when the removal was done.
    QCOMPARE(c().scalar(QStringLiteral("select count(*) from utilizador where cod_utilizador = ?"), {user}).toInt(),
             done ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
