// The rights read before every action that needs one (one read of the logged-in user's row by its
// key), through a Firebird server of its own over TCP, in a catalogue of coins with their history
// and a thousand users; beside it, one round trip to the server that reads nothing.
//
//   bench_rights [--sizes 1000000] [--users 1000] [--reads 2000]

#include "benchsupport.h"
#include "coincatalogue.h"

#include "data/auth/accounts.h"
#include "data/catalogue/catalogue.h"
#include "tests/support/ownserver.h"

#include <QCoreApplication>

using namespace tal;
using namespace tal::bench;

namespace {

// For each size to pass, the median of the timed rights reads must not exceed this many
// milliseconds. The printed target "<= 2 ms" and the verdict's wording repeat the figure by hand.
constexpr double kTargetMs = 2.0;

std::vector<Verdict> measure(test::OwnServer &server, int n, int users, int reads)
{
    // Each size gets its own database file on the server, named by the coin count, e.g.
    // rights_1000000.fdb for the default size.
    const QString path = server.database(QStringLiteral("rights_%1.fdb").arg(n));
    catalogue::createWithSchema(path, server.credentials());
    fillCoins(path, n, QStringLiteral("/nenhures/imagens"));
    db::Connection c;
    c.setDatabase(path);
    c.setCredentials(server.credentials());
    // One statement inserts every user on the server side. Row i gets 1 for inserir_dados, i mod 2
    // for editar_dados and i mod 3 for eliminar_dados, so row 5 has 1, 1 and 2. cod_utilizador is
    // written as 0 in every row, and the key used below is read back from the table.
    c.execute(QStringLiteral("execute block (n integer = ?) as declare i integer = 0; begin while (i < n) do begin "
                             "insert into utilizador (cod_utilizador, nome, inserir_dados, editar_dados, "
                             "eliminar_dados) values (0, 'Utilizador ' || :i, 1, mod(:i, 2), mod(:i, 3)); "
                             "i = i + 1; end end"),
              {users});
    // The user logged in is the lowest key plus half the user count, e.g. lowest key 1 with 1000
    // users gives 501. logIn gets an empty password, and any answer but Accepted ends the size
    // with an error.
    const QVariant user = c.scalar(QStringLiteral("select min(cod_utilizador) from utilizador")).toInt() + users / 2;
    if (Accounts(c).logIn(user, QString()) != Accounts::Login::Accepted)
        throw std::runtime_error("the user cannot log in");

    // Keeping this first read out of the samples stops the statement's preparation from weighing
    // on the median.
    const double first = timeMs([&] { currentRights(c); }); // the statement is prepared here
    Samples rights;
    Samples roundTrip;
    // Each pass times one empty round trip and then one rights read, so the two series meet the
    // same machine load side by side; there are reads passes, 2000 by default.
    for (int i = 0; i < reads; ++i) {
        roundTrip.add(timeMs([&] { c.scalar(QStringLiteral("select 1 from rdb$database")); }));
        rights.add(timeMs([&] { currentRights(c); }));
    }
    // Every ratio in the table divides by the round trip's median, e.g. a 0.9 ms read against a
    // 0.3 ms round trip gives 3.
    const auto vsTrip = [&](double ms) { return formatRatio(ms, roundTrip.median()); };
    // Only the median decides the verdict; the 90th percentile and the slowest read are printed
    // without a target.
    const bool pass = rights.median() <= kTargetMs;
    // On a busy machine the slower reads wait for a processor, as the round trip's do: both are shown.
    printTable(QStringLiteral("Rights read over TCP, %1 coins, %2 users, %3 reads; ratios against the round trip's "
                              "median (load %4)")
                   .arg(n)
                   .arg(users)
                   .arg(reads)
                   .arg(loadAverage()),
               {
                   {QStringLiteral("round trip, nothing read (median)"), formatMs(roundTrip.median()), QString(),
                    QString(), QString()},
                   {QStringLiteral("round trip, nothing read (90th percentile)"), formatMs(roundTrip.p90()),
                    vsTrip(roundTrip.p90()), QString(), QString()},
                   {QStringLiteral("rights read, first (statement prepared)"), formatMs(first), vsTrip(first),
                    QString(), QString()},
                   {QStringLiteral("rights read (median)"), formatMs(rights.median()), vsTrip(rights.median()),
                    QStringLiteral("<= 2 ms"), verdict(pass)},
                   {QStringLiteral("rights read (90th percentile)"), formatMs(rights.p90()), vsTrip(rights.p90()),
                    QString(), QString()},
                   {QStringLiteral("rights read (slowest)"), formatMs(rights.max()), vsTrip(rights.max()), QString(),
                    QString()},
               });
    // The database is dropped once measured, so the next size starts from a new file.
    c.dropDatabase();
    return {{QStringLiteral("%1 coins: the rights read within 2 ms (median)").arg(n), pass}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString about = QStringLiteral("The read of the user's rights before each action, over TCP to a Firebird\n"
                                         "server of its own, beside a round trip that reads nothing.\n"
                                         "  --users N  users in the catalogue (1000)\n"
                                         "  --reads N  reads timed (2000)");
    // No child phases are given (the empty list), and the list after the run names --users and
    // --reads, the two options main reads itself.
    return benchMain(arguments, about, {},
                     [&] {
                         // One server serves every size: it is made once here and measure takes it
                         // by reference, so it lives until runSizes returns.
                         test::OwnServer server;
                         if (!server.isRunning())
                             throw std::runtime_error("no Firebird server of its own: " + server.error().toStdString());
                         // The default account is made before runSizes, so it exists before
                         // measure creates any database with server.credentials().
                         server.makeDefaultAccount();
                         const int users =
                             optionValue(arguments, QStringLiteral("--users"), QStringLiteral("1000")).toInt();
                         const int reads =
                             optionValue(arguments, QStringLiteral("--reads"), QStringLiteral("2000")).toInt();
                         // Sizes default to one million coins. The folder runSizes passes is
                         // ignored, because each database path comes from server.database instead.
                         return runSizes(
                             arguments, {1000000},
                             [&](const QString &, int n) { return measure(server, n, users, reads); }, QString());
                     },
                     {QStringLiteral("--users"), QStringLiteral("--reads")});
}
