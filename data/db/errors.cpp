#include "data/db/errors.h"

#include "data/db/fbclient.h"

#include <ibase.h>

#include <cerrno>

namespace tal {

Warning::Warning(QString text, QString field)
    : std::runtime_error(text.toStdString()), text_(std::move(text)), field_(std::move(field))
{
}

StaleRow::StaleRow(std::function<void()> reload)
    : std::runtime_error("row changed by another user"), reload_(std::move(reload))
{
}

QString describe(const db::DbError &e)
{
    if (e.hasCode(isc_lock_conflict) || e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock) ||
        e.hasCode(isc_lock_timeout))
        return QStringLiteral("Este registo está a ser alterado por outro utilizador neste momento. "
                              "Os seus dados continuam no ecrã: tente gravar de novo dentro de momentos!!");
    if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup)) {
        if (e.text().contains(QStringLiteral("PESSOAL"), Qt::CaseInsensitive))
            return QStringLiteral("Outro utilizador gravou neste momento uma ficha com o mesmo código pessoal e o "
                                  "mesmo número. Os seus dados continuam no ecrã: grave de novo para receber o "
                                  "número seguinte!!");
        return QStringLiteral("Já existe um registo com estes dados. Os seus dados continuam no ecrã: corrija-os "
                              "antes de gravar!!\n\n") +
               e.text();
    }
    if (e.hasCode(isc_foreign_key))
        return QStringLiteral("A ficha a que estes dados pertencem (ou que os usa) foi eliminada ou alterada por "
                              "outro utilizador. Os seus dados continuam no ecrã!!\n\n") +
               e.text();
    if (e.hasCode(isc_already_opened))
        return QStringLiteral("O catálogo está aberto por outro programa neste computador (outra cópia do Talerium, "
                              "ou uma ferramenta da base de dados). Feche esse programa e tente de novo; para "
                              "trabalharem vários ao mesmo tempo, o catálogo tem de estar num servidor Firebird!!");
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
    return e.text();
}

} // namespace tal
