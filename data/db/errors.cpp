/*
 * Defines the exceptions an action can end with, and writes the Portuguese message a collector
 * reads for a DbError. describe tests the error in a fixed order and returns at the first match,
 * so a status carrying several codes gets the message of the earliest test. Most messages name the
 * server and end with the engine's own text. Anything unmatched returns that text alone.
 */
#include "data/db/errors.h"

#include "data/db/dberror.h"
#include "data/db/cataloguelocation.h"
#include "data/db/fbclient.h"

#include <ibase.h>

#include <cerrno>

namespace tal {

// The text is kept as a QString beside the std::string what(), so the warning box shows its
// characters unchanged.
Warning::Warning(QString text, QString field)
    : std::runtime_error(text.toStdString()), text_(std::move(text)), field_(std::move(field))
{
}

// The reload callback is only stored here; whoever catches the exception decides whether to run
// it.
StaleRow::StaleRow(std::function<void()> reload)
    : std::runtime_error("row changed by another user"), reload_(std::move(reload))
{
}

RowDeleted::RowDeleted()
    : std::runtime_error(
          QStringLiteral("O registo já não existe na base de dados: foi eliminado por outro utilizador").toStdString())
{
}

namespace {

/// The engine's own words, as a detail after the collector's message.
QString detail(const db::DbError &e)
{
    // A blank line separates the engine's text from the message before it.
    return QStringLiteral("\n\nDetalhe: ") + e.text();
}

} // namespace

QString describe(const db::DbError &e)
{
    const QString server = db::CatalogueLocation(e.database()).serverText();
    // With no server text, the place reads just "do catálogo"; otherwise the server follows in
    // parentheses.
    const QString where =
        server.isEmpty() ? QStringLiteral("do catálogo") : QStringLiteral("do catálogo (") + server + QLatin1Char(')');
    if (e.isLoginRefused())
        return QStringLiteral("O servidor %1 recusou a conta ou a palavra-passe com que o Talerium se liga. "
                              "Quem administra o servidor deve acertar as variáveis ISC_USER e ISC_PASSWORD deste "
                              "computador com uma conta do servidor!!")
                   .arg(where) +
               detail(e);
    // This is tested before the network cases. markCancelled adds the cancel code without removing
    // the others, so a cancelled call that ended on a broken network still reads as cancelled.
    if (e.isCancelled())
        return QStringLiteral("A operação foi cancelada enquanto esperava pelo servidor %1. Nada foi gravado e os "
                              "seus dados continuam no ecrã: tente de novo quando o servidor responder!!")
                   .arg(where) +
               detail(e);
    if (e.isUnreachable())
        return QStringLiteral("Não foi possível contactar o servidor %1. Verifique se o servidor está ligado e se este "
                              "computador chega a ele pela rede. O que estiver a alterar ainda não foi gravado e "
                              "continua no ecrã: quando o servidor voltar, carregue de novo em \"Guardar\" (ou "
                              "repita o que estava a fazer)!!")
                   .arg(where) +
               detail(e);
    // isc_shutdown and isc_shutinprog are lost-connection codes, but isLostConnection is false
    // during an attach and isUnreachable does not list them. Without this test, a catalogue shut
    // for maintenance would fall through to the bare engine text.
    if (e.duringAttach() && (e.hasCode(isc_shutdown) || e.hasCode(isc_shutinprog)))
        return QStringLiteral("O catálogo está fechado no servidor %1 (em manutenção). Tente de novo quando voltar a "
                              "estar disponível!!")
                   .arg(where) +
               detail(e);
    if (e.isLostConnection())
        return QStringLiteral("Perdeu-se a ligação ao servidor %1. O que estiver a alterar ainda não foi gravado e "
                              "continua no ecrã: quando o servidor voltar, carregue de novo em \"Guardar\" (ou "
                              "repita o que estava a fazer); a ligação é refeita sozinha!!")
                   .arg(where) +
               detail(e);
    // Any of these four lock or conflict codes gives one message, with no engine text appended.
    if (e.hasCode(isc_lock_conflict) || e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock) ||
        e.hasCode(isc_lock_timeout))
        return QStringLiteral("Este registo está a ser alterado por outro utilizador neste momento. "
                              "Os seus dados continuam no ecrã: tente gravar de novo dentro de momentos!!");
    if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup)) {
        // The engine's text decides which unique key was hit: a match on PESSOAL, in any letter
        // case, gets the message asking for a new save.
        if (e.text().contains(QStringLiteral("PESSOAL"), Qt::CaseInsensitive))
            return QStringLiteral("Outro utilizador gravou neste momento uma ficha com o mesmo código pessoal e o "
                                  "mesmo número. Os seus dados continuam no ecrã: grave de novo para receber o "
                                  "número seguinte!!");
        return QStringLiteral("Já existe um registo com estes dados. Os seus dados continuam no ecrã: corrija-os "
                              "antes de gravar!!\n\n") +
               e.text();
    }
    // A list entry, or an item, that other rows name: the catalogue keeps it as it is.
    if (e.hasCode(isc_foreign_key_references_present) ||
        (e.hasCode(isc_except) && e.text().contains(QLatin1String("ENTRADA_EM_USO"))))
        return QStringLiteral("Este registo está a ser usado noutras fichas: não pode ser eliminado nem mudar de "
                              "número enquanto o usarem. Os seus dados continuam no ecrã!!\n\n") +
               e.text();
    // This is reached only when the references-present test above failed, so a status carrying
    // both codes gets the in-use message.
    if (e.hasCode(isc_foreign_key))
        return QStringLiteral("A ficha a que estes dados pertencem (ou que os usa) foi eliminada ou alterada por "
                              "outro utilizador. Os seus dados continuam no ecrã!!\n\n") +
               e.text();
    if (e.hasCode(isc_already_opened))
        return QStringLiteral("O catálogo está aberto por outro programa neste computador (outra cópia do Talerium, "
                              "ou uma ferramenta da base de dados). Feche esse programa e tente de novo; para "
                              "trabalharem vários ao mesmo tempo, o catálogo tem de estar num servidor Firebird!!");
    // Only the first code counts here, not any code in the vector. An OS error outside these
    // cases, such as a missing file, falls through to the engine text.
    if (e.code() == isc_io_error) {
        switch (e.osError()) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("O disco onde está o catálogo está cheio. Os seus dados continuam no ecrã: "
                                  "liberte espaço no disco e volte a gravar!!");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("Não há permissão para ler ou escrever o ficheiro do catálogo. Peça a quem "
                                  "administra o computador que dê acesso ao ficheiro e à sua pasta!!");
        case EAGAIN:
        case EBUSY:
            return QStringLiteral("O catálogo está aberto por outro programa neste computador. Feche esse "
                                  "programa (ou a outra cópia do Talerium) e tente de novo!!");
        default:
            break;
        }
    }
    // Unmatched errors show the engine's text alone, without the detail prefix.
    return e.text();
}

} // namespace tal
