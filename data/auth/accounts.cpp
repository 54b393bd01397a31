#include "data/auth/accounts.h"

#include "data/auth/passwordhash.h"

namespace tal {

namespace {

const QString kTable = QStringLiteral("UTILIZADOR");
const QString kAllThree = QStringLiteral("inserir_dados = 1 and editar_dados = 1 and eliminar_dados = 1");

/// Rolls the transaction back: the write would leave nobody who can manage the accounts.
struct NoAdministratorLeft {};

AccessRights rightsIn(const db::Row &row, int first)
{
    return {row.value(first).toInt() == 1, row.value(first + 1).toInt() == 1, row.value(first + 2).toInt() == 1};
}

bool anyAdministrator(db::Transaction &t)
{
    return !t.query(QStringLiteral("select first 1 1 from utilizador where ") + kAllThree, {}, 1).empty();
}

} // namespace

Accounts::Login Accounts::logIn(const QVariant &userCode, const QString &typed)
{
    // While no account exists, the person gets in so that the first one can be created.
    if (connection_.scalar(QStringLiteral("select first 1 cod_utilizador from utilizador")).isNull()) {
        session() = Session{};
        session().fromCatalogue = true;
        return Login::Accepted;
    }
    if (!userCode.isValid())
        return Login::UnknownUser;
    const db::ResultSet user =
        connection_.query(QStringLiteral("select nome, password_utilizador, inserir_dados, editar_dados, "
                                         "eliminar_dados from utilizador where cod_utilizador = ?"),
                          {userCode});
    if (user.empty())
        return Login::UnknownUser;
    const db::Row &row = user.rows.front();
    const QString stored = row.value(1).toString();
    if (!verifyPassword(typed, stored))
        return Login::WrongPassword;
    // A plain-text password of an older catalogue becomes a hash; a change made meanwhile elsewhere
    // is not overwritten. A failure leaves it as it was, for the next login to try again.
    if (!stored.isEmpty() && !isPasswordHash(stored)) {
        try {
            writePassword(userCode, hashPassword(typed), stored);
        } catch (const db::DbError &) {
        }
    }
    Session &s = session();
    s = Session{};
    s.userCode = userCode.toInt();
    s.userName = row.value(0).toString();
    s.rights = rightsIn(row, 2);
    s.fromCatalogue = true;
    return Login::Accepted;
}

AccessRights Accounts::rightsOf(int userCode)
{
    const db::ResultSet user = connection_.query(
        QStringLiteral("select inserir_dados, editar_dados, eliminar_dados from utilizador where cod_utilizador = ?"),
        {userCode}, 1);
    if (user.empty())
        return {false, false, false};
    return rightsIn(user.rows.front(), 0);
}

bool Accounts::hasAdministrator()
{
    return !connection_.scalar(QStringLiteral("select first 1 1 from utilizador where ") + kAllThree).isNull();
}

int Accounts::administratorsBesides(const QVariant &except)
{
    return connection_
        .scalar(QStringLiteral("select count(*) from utilizador where ") + kAllThree +
                    QStringLiteral("\nand cod_utilizador is distinct from ?"),
                {except})
        .toInt();
}

std::optional<db::ExecResult> Accounts::saveKeepingAdministrator(const QString &sql, const QVariantList &params)
{
    db::ExecResult result;
    try {
        // Held for protected write from the start: a second save waits for this one and then sees it.
        connection_.inTransaction({kTable}, [&](db::Transaction &t) {
            result = t.execute(sql, params);
            if (!anyAdministrator(t))
                throw NoAdministratorLeft{};
        });
    } catch (const NoAdministratorLeft &) {
        return std::nullopt;
    }
    return result;
}

std::optional<db::ExecResult> Accounts::removeKeepingAdministrator(const QVariant &userCode, const QString &sql,
                                                                   const QVariantList &params)
{
    db::ExecResult result;
    try {
        connection_.inTransaction({kTable}, [&](db::Transaction &t) {
            const bool wasAdministrator =
                !t.query(QStringLiteral("select 1 from utilizador where cod_utilizador = ? and ") + kAllThree,
                         {userCode}, 1)
                     .empty();
            result = t.execute(sql, params);
            // The only user may go (the catalogue is then open to whoever logs in); the last
            // administrator among others may not.
            if (wasAdministrator && !anyAdministrator(t) &&
                !t.query(QStringLiteral("select first 1 1 from utilizador"), {}, 1).empty())
                throw NoAdministratorLeft{};
        });
    } catch (const NoAdministratorLeft &) {
        return std::nullopt;
    }
    return result;
}

db::ExecResult Accounts::writePassword(const QVariant &userCode, const QString &stored, const QVariant &previous)
{
    return connection_.execute(
        QStringLiteral("update utilizador set password_utilizador = ?\n"
                       "where cod_utilizador = ? and password_utilizador is not distinct from ?"),
        {stored, userCode, previous});
}

AccessRights currentRights(db::Connection &connection)
{
    Session &s = session();
    if (!s.fromCatalogue)
        return s.rights;
    Accounts accounts(connection);
    if (s.userCode != 0) {
        s.rights = accounts.rightsOf(s.userCode);
    } else {
        const bool open = !accounts.hasAdministrator();
        s.rights = {open, open, open};
    }
    return s.rights;
}

} // namespace tal
