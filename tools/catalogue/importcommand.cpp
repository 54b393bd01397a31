/*
 * Parses the import command line, then runs an Importer over the catalogue's connection through
 * open, check and, only if nothing is refused, write. Before anything is written it prints the
 * file's format, which field each column fills, the check's summary, and the problems, missing
 * descriptions and refusal that listObstacles finds. A refusal ends with exit code 1 and nothing
 * written. A Warning or db::DbError from any step is printed on stderr and also ends with 1.
 */
#include "tools/catalogue/importcommand.h"

#include "data/db/cataloguelocation.h"
#include "data/db/errors.h"
#include "data/import/importer.h"
#include "records/itemimporttarget.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace tal::import {

namespace {

void say(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString usage()
{
    return QStringLiteral("Uso: talerium-catalogue import CATÁLOGO FICHEIRO.csv --kind moedas|notas [--add-missing]");
}

/// The columns of the file and the fields they fill, one a line.
void listColumns(const Importer &importer)
{
    say(stdout, QStringLiteral("Colunas:"));
    for (qsizetype c = 0; c < importer.headings().size(); ++c) {
        // For each column, mapping holds the index of the target field it fills, or a negative
        // number when the column is not imported.
        const int f = importer.mapping()[size_t(c)];
        const QString heading = importer.headings()[c].trimmed();
        say(stdout, QStringLiteral("  %1 -> %2")
                        .arg(heading.isEmpty() ? QStringLiteral("(coluna %1)").arg(c + 1) : heading,
                             f < 0 ? QStringLiteral("(não importada)") : importer.target().fields[size_t(f)].label));
    }
}

/// What the check found that keeps the rows out; true when there is something.
bool listObstacles(const Importer &importer)
{
    const CheckReport &report = importer.report();
    for (const RowProblem &p : report.problems)
        say(stdout, QStringLiteral("Linha %1: %2").arg(p.row).arg(p.text));
    // The report keeps fewer problems than it counts. With 120 counted and 20 kept, the rest
    // prints as "… e mais 100 problemas."
    if (report.problemCount > qint64(report.problems.size()))
        say(stdout, QStringLiteral("… e mais %1 problemas.").arg(report.problemCount - qint64(report.problems.size())));
    // Missing descriptions are listed only when they would not be added; with --add-missing they
    // are left out here.
    if (!report.missing.empty() && !importer.addMissing()) {
        say(stdout, QStringLiteral("Descrições que não existem nas listas do catálogo:"));
        for (const MissingDescriptions &m : report.missing)
            for (const QString &text : m.texts)
                say(stdout, QStringLiteral("  %1: %2").arg(m.list, text));
        say(stdout, QStringLiteral("Com --add-missing são acrescentadas às listas."));
    }
    const QString refusal = importer.refusal();
    if (!refusal.isEmpty())
        say(stderr, refusal);
    // The result depends only on the refusal, not on whether problems or missing descriptions were
    // printed above.
    return !refusal.isEmpty();
}

} // namespace

int runImportCommand(const QStringList &arguments)
{
    QStringList paths;
    QString kindName;
    bool addMissing = false;
    // "--kind" takes the next argument only when one follows. As the last argument it falls
    // through to the "--" branch and counts as wrong use.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--add-missing"))
            addMissing = true;
        else if (a == QLatin1String("--kind") && i + 1 < arguments.size())
            kindName = arguments[++i];
        else if (a.startsWith(QLatin1String("--kind=")))
            kindName = a.mid(7);
        else if (a.startsWith(QLatin1String("--")))
            paths << QString(); // an option of no meaning here: wrong use
        else
            paths << a;
    }
    const ItemKind *kind = kindName == QLatin1String("moedas")  ? &coinKind()
                           : kindName == QLatin1String("notas") ? &banknoteKind()
                                                                : nullptr;
    // This needs exactly two paths, no placeholder left by an unknown option, and a kind of
    // "moedas" or "notas".
    if (paths.size() != 2 || paths.contains(QString()) || !kind) {
        say(stderr, usage());
        return 2;
    }
    const QString catalogue = paths[0];
    // A local catalogue must already exist; a remote one is not checked here.
    if (!db::CatalogueLocation(catalogue).isRemote() && !QFileInfo::exists(catalogue)) {
        say(stderr, QStringLiteral("O catálogo não existe: ") + catalogue);
        return 1;
    }

    db::Connection connection;
    connection.setDatabase(catalogue);
    Importer importer(connection, importTargetOf(*kind), paths[1]);
    importer.setAddMissing(addMissing);
    try {
        QElapsedTimer timer;
        timer.start();
        importer.open();
        say(stdout, QStringLiteral("Ficheiro: %1 (%2)").arg(paths[1], importer.format().description()));
        listColumns(importer);
        const CheckReport &report = importer.check();
        say(stdout, report.summary(importer.addMissing(), importer.target().noun));
        // When something is refused, this returns before write, so nothing reaches the catalogue.
        if (listObstacles(importer))
            return 1;
        const WriteReport written = importer.write();
        say(stdout, written.summary(importer.target().noun) +
                        QStringLiteral(" (%1 s)").arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
        return 0;
    } catch (const Warning &w) {
        say(stderr, w.text());
    } catch (const db::DbError &e) {
        say(stderr, describe(e) + QStringLiteral("\nNada foi importado."));
    }
    return 1;
}

} // namespace tal::import
