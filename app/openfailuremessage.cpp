/*
 * Turns a db::OpenFailure into the Portuguese text shown to the user, choosing a template by the
 * failure's kind and filling it with QString::arg. The path helpers split the catalogue path at
 * its last slash or backslash, so Windows and Unix separators both work. firebirdVersionOf names
 * the engine for a structure number and is used both for the structure found in the file and for
 * the structure the local engine supports. The NotFound and Other kinds give an empty string.
 */
#include "app/openfailuremessage.h"

#include <algorithm>

namespace tal {

namespace {

using Kind = db::OpenFailure::Kind;

/// Where the file name of `database` begins (a local path or "server:path" alike).
qsizetype nameStart(const QString &database)
{
    // lastIndexOf gives -1 when the character is absent, so a bare "coins.fdb" starts at max(-1,
    // -1) + 1 = 0, while "srv:C:\data\coins.fdb" starts after the backslash at index 11, at 12.
    return std::max(database.lastIndexOf(QLatin1Char('/')), database.lastIndexOf(QLatin1Char('\\'))) + 1;
}

QString fileName(const QString &database)
{
    return database.mid(nameStart(database));
}

/// `database` with its file name replaced by `name`.
QString besideIt(const QString &database, const QString &name)
{
    // left() keeps the separator too, so the new name lands in the same folder: "/data/coins.fdb"
    // with "x.fdb" gives "/data/x.fdb".
    return database.left(nameStart(database)) + name;
}

QString baseName(const QString &database)
{
    const QString name = fileName(database);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The test is dot > 0 rather than >= 0, so a name that begins with its only dot stays whole,
    // as does a name without a dot; "coins.fdb" gives "coins".
    return dot > 0 ? name.left(dot) : name;
}

QString olderStructure(const db::OpenFailure &f, const QString &ini)
{
    const QString name = fileName(f.database);
    // The backup is a bare file name because the gbak step runs in the catalogue's own folder,
    // whereas the restore target keeps the full folder: "/data/coins.fdb" gives
    // "/data/coins-novo.fdb".
    const QString backup = baseName(f.database) + QStringLiteral(".fbk");
    const QString restored = besideIt(f.database, baseName(f.database) + QStringLiteral("-novo.fdb"));
    // The multi-argument arg fills %1 to %9 in a single pass, and both %7 markers receive the
    // backup name. The supported version is named with minor 0.
    return QStringLiteral("O catálogo %1 foi criado por uma versão antiga do Firebird (%2, estrutura %3.%4), que o "
                          "%5 deste computador já não abre. O ficheiro não foi alterado.\n\n"
                          "Para trazer o catálogo para este computador:\n"
                          "1. No computador antigo, com o Talerium fechado, faça uma cópia de segurança com o gbak "
                          "desse Firebird, na pasta do catálogo:\n"
                          "    gbak -b -user SYSDBA -password PALAVRA-PASSE %6 %7\n"
                          "2. Traga o ficheiro %7 para este computador e reponha-o num catálogo novo:\n"
                          "    talerium-catalogue restore %7 %8\n"
                          "3. No ini.ini (%9), mude o CAMINHO_BD para o catálogo novo e abra de novo o Talerium.")
        .arg(f.database, firebirdVersionOf(f.foundStructure, f.foundMinor), QString::number(f.foundStructure),
             QString::number(f.foundMinor), firebirdVersionOf(f.supportedStructure, 0), name, backup, restored, ini);
}

QString newerStructure(const db::OpenFailure &f)
{
    // Like the older case, but there is no way through on this computer, so the ini.ini path is
    // not needed.
    return QStringLiteral("O catálogo %1 foi criado por uma versão mais recente do Firebird (%2, estrutura %3.%4), "
                          "que o %5 deste computador não consegue abrir. O ficheiro não foi alterado.\n\n"
                          "Use-o num computador com essa versão do Firebird, ou instale-a neste computador!!")
        .arg(f.database, firebirdVersionOf(f.foundStructure, f.foundMinor), QString::number(f.foundStructure),
             QString::number(f.foundMinor), firebirdVersionOf(f.supportedStructure, 0));
}

/// The way through for a file that is not the catalogue it should be.
QString copyAgain(const QString &ini)
{
    return QStringLiteral("Copie de novo o catálogo do computador antigo, com o Talerium fechado lá, ou corrija o "
                          "CAMINHO_BD do ini.ini (%1) para o catálogo certo!!")
        .arg(ini);
}

QString directory(const db::OpenFailure &f, const QString &ini)
{
    QString text = QStringLiteral("%1 é uma pasta, não o ficheiro do catálogo: o CAMINHO_BD do ini.ini (%2) tem de "
                                  "indicar o próprio ficheiro.")
                       .arg(f.database, ini);
    // With no catalogue file in the folder there is no example to give, so the text ends with that
    // sentence.
    if (f.catalogueFiles.isEmpty())
        return text + QStringLiteral(" Esta pasta não tem nenhum catálogo (ficheiro .fdb ou .gdb)!!");
    // A separator is added only when the path lacks one, so "/data" and "/data/" both yield
    // "/data/coins.fdb" as the example.
    const QString folder = f.database.endsWith(QLatin1Char('/')) || f.database.endsWith(QLatin1Char('\\'))
                               ? f.database
                               : f.database + QLatin1Char('/');
    // Every catalogue file found is listed, comma-separated; the first one serves as the
    // ready-made path to copy.
    return text + QStringLiteral("\n\nNesta pasta há: %1. Por exemplo: %2!!")
                      .arg(f.catalogueFiles.join(QStringLiteral(", ")), folder + f.catalogueFiles.first());
}

QString readOnly(const db::OpenFailure &f, const QString &ini)
{
    QString why;
    // Precedence: a read-only disk wins over a foreign owner, which wins over the plain read-only
    // flag. The reason text begins with its own colon, so it attaches straight after "gravar
    // nele".
    if (f.readOnlyDisk)
        why = QStringLiteral(": está num disco só de leitura (um CD, um cartão ou uma pen protegidos)");
    else if (!f.otherOwner.isEmpty())
        why =
            QStringLiteral(": o ficheiro pertence ao utilizador %1 e este utilizador só o pode ler").arg(f.otherOwner);
    else
        why = QStringLiteral(": o ficheiro está marcado só de leitura");
    // The advice depends only on readOnlyDisk; the foreign-owner and read-only-flag cases share
    // the permission advice.
    const QString way =
        f.readOnlyDisk
            ? QStringLiteral("Copie o catálogo para uma pasta deste computador e mude o CAMINHO_BD do ini.ini (%1) "
                             "para a cópia!!")
            : QStringLiteral("Peça a quem administra o computador que dê a este utilizador permissão de escrita no "
                             "ficheiro e na sua pasta, ou copie o catálogo para uma pasta sua e mude o CAMINHO_BD do "
                             "ini.ini (%1) para a cópia!!");
    // arg binds before +, so the ini path fills only the advice's %1, and the first part's %1 and
    // %2 take the path and the reason.
    return QStringLiteral("O Talerium pode ler o catálogo %1, mas não pode gravar nele%2. Sem isso não guarda "
                          "nenhuma ficha.\n\n")
               .arg(f.database, why) +
           way.arg(ini);
}

QString noReadPermission(const db::OpenFailure &f, const QString &ini)
{
    // When the owner is unknown, the clause is empty and %2 disappears from the sentence.
    const QString owner = f.otherOwner.isEmpty()
                              ? QString()
                              : QStringLiteral(" (o ficheiro pertence ao utilizador %1)").arg(f.otherOwner);
    return QStringLiteral("Este utilizador não tem permissão para abrir o catálogo %1%2.\n\n"
                          "Peça a quem administra o computador que dê a este utilizador permissão de leitura e "
                          "escrita no ficheiro e na sua pasta, ou copie o catálogo para uma pasta sua e mude o "
                          "CAMINHO_BD do ini.ini (%3) para a cópia!!")
        .arg(f.database, owner, ini);
}

} // namespace

QString firebirdVersionOf(int structure, int minor)
{
    // For example, 11 with minor 1 gives 2.1 and with minor 2 or more gives 2.5; 13 with minor 1
    // gives 5. Unknown structures fall back to a family name: below 10 InterBase, above 13
    // Firebird.
    switch (structure) {
    case 10:
        return minor == 0 ? QStringLiteral("Firebird 1.0 ou InterBase 6") : QStringLiteral("Firebird 1.5");
    case 11:
        return minor <= 0   ? QStringLiteral("Firebird 2.0")
               : minor == 1 ? QStringLiteral("Firebird 2.1")
                            : QStringLiteral("Firebird 2.5");
    case 12:
        return QStringLiteral("Firebird 3");
    case 13:
        return minor <= 0 ? QStringLiteral("Firebird 4") : QStringLiteral("Firebird 5");
    default:
        return structure < 10 ? QStringLiteral("InterBase") : QStringLiteral("Firebird");
    }
}

QString openFailureMessage(const db::OpenFailure &failure, const QString &iniFile)
{
    switch (failure.kind) {
    case Kind::OlderStructure:
        return olderStructure(failure, iniFile);
    case Kind::NewerStructure:
        return newerStructure(failure);
    case Kind::NotADatabase:
        return QStringLiteral("O ficheiro %1 não é um catálogo: não tem o conteúdo de uma base de dados Firebird "
                              "(pode ser outro ficheiro com o mesmo nome, ou uma cópia que ficou a meio).\n\n")
                   .arg(failure.database) +
               copyAgain(iniFile);
    case Kind::EmptyFile:
        return QStringLiteral("O ficheiro %1 está vazio (0 bytes): a cópia do catálogo não chegou a ser feita, ou foi "
                              "interrompida.\n\n")
                   .arg(failure.database) +
               copyAgain(iniFile);
    case Kind::Directory:
        return directory(failure, iniFile);
    case Kind::ReadOnly:
        return readOnly(failure, iniFile);
    case Kind::NoReadPermission:
        return noReadPermission(failure, iniFile);
    // These kinds, and any value not listed, leave the switch and return the empty string.
    case Kind::NotFound:
    case Kind::Other:
        break;
    }
    return {};
}

} // namespace tal
