/*
 * Runs the backup, restore and check commands. runCommand checks the command word and the number
 * of arguments, hands them to one of three private commands, turns a ServiceError or
 * std::exception into a message on standard error, and passes the exit code to finishProcess.
 * Backup and restore feed each line the service reports into a ProgressLine, and check shows a
 * single starting line there. Each command times its work and clears the progress line before
 * printing its result. Local catalogue paths are checked and made absolute with QFileInfo, while
 * remote ones are used as typed.
 */
#include "tools/catalogue/command.h"

#include "data/backup/services.h"
#include "data/db/cataloguelocation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace tal::backup {

namespace {

void say(FILE *stream, const QString &text)
{
    // Flushing after every line keeps stdout and stderr in the order they were said, with the
    // progress line on stderr rewritten between them.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString seconds(qint64 milliseconds)
{
    // Gives seconds with one decimal, so 1234 ms gives "1.2".
    return QString::number(double(milliseconds) / 1000.0, 'f', 1);
}

/// The work in progress on one line of the terminal, rewritten in place; nothing when standard
/// error is not a terminal.
class ProgressLine {
public:
    // Whether stderr is a terminal is decided once, here; when it is redirected, show writes
    // nothing, so a log gets no carriage returns or escape codes.
    ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() { finish(); }

    void show(QString line)
    {
        if (!terminal_)
            return;
        line = line.trimmed();
        if (line.startsWith(QLatin1String("gbak:")))
            line = line.mid(5).trimmed();
        // A line over 76 characters is cut to 75 plus an ellipsis, so 100 characters become 76 and
        // the line does not wrap past what the clearing sequence erases.
        if (line.size() > 76)
            line = line.left(75) + QChar(0x2026);
        // "\r" goes back to the start of the line and ESC[K erases to its end, so each call
        // replaces the previous text.
        std::fputs((QStringLiteral("\r\033[K") + line).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }

    void finish()
    {
        // The destructor also calls this, so the line is cleared even when an exception leaves the
        // command.
        if (shown_)
            std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    bool terminal_;
    bool shown_ = false;
};

QString usage()
{
    return QStringLiteral("Uso: talerium-catalogue backup CATÁLOGO FICHEIRO.fbk\n"
                          "     talerium-catalogue restore FICHEIRO.fbk CATÁLOGO-NOVO\n"
                          "     talerium-catalogue check CATÁLOGO\n"
                          "CATÁLOGO é um ficheiro deste computador ou servidor:/caminho/no/servidor.fdb; "
                          "num servidor, o ficheiro .fbk é também um caminho no servidor.");
}

QString sizeText(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QString();
    // Size in MiB with one decimal: 3145728 bytes gives " (3.0 MB)". A file not found on this
    // machine, such as a server path, adds nothing.
    return QStringLiteral(" (%1 MB)").arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1);
}

int backupCommand(const QString &catalogue, const QString &file)
{
    ProgressLine progress;
    Options options;
    options.onLine = [&](const QString &line) { progress.show(line); };
    QElapsedTimer timer;
    timer.start();
    // A file on this machine is written beside its final name and put in place only when whole,
    // so that a failed backup never spoils the previous one.
    const bool local = !db::CatalogueLocation(catalogue).isRemote();
    // A remote path is a path on the server, so it is not resolved against this machine's working
    // directory.
    const QString target = local ? QFileInfo(file).absoluteFilePath() : file;
    const QString partial = local ? target + QStringLiteral(".parcial") : target;
    try {
        backupCatalogue(catalogue, partial, options);
    } catch (...) {
        // The unfinished file is removed before the error goes on to runCommand, which reports it.
        if (local)
            QFile::remove(partial);
        throw;
    }
    if (local) {
        // The earlier backup is deleted only after the new one is complete, because QFile::rename
        // does not replace an existing file.
        QFile::remove(target);
        if (!QFile::rename(partial, target))
            throw ServiceError(QStringLiteral("Não foi possível dar o nome final à cópia: ") + target, 0);
    }
    progress.finish();
    say(stdout, QStringLiteral("Cópia de segurança feita em %1 s: %2%3")
                    .arg(seconds(timer.elapsed()), target, sizeText(target)));
    return 0;
}

int restoreCommand(const QString &file, const QString &catalogue)
{
    const bool local = !db::CatalogueLocation(catalogue).isRemote();
    // An existing local catalogue is left alone and gives exit code 1; no such check is made for a
    // remote one.
    if (local && QFileInfo::exists(catalogue)) {
        say(stderr,
            QStringLiteral("O catálogo já existe, não foi alterado: ") + QFileInfo(catalogue).absoluteFilePath());
        return 1;
    }
    ProgressLine progress;
    Options options;
    options.onLine = [&](const QString &line) { progress.show(line); };
    QElapsedTimer timer;
    timer.start();
    restoreCatalogue(file, catalogue, options);
    progress.finish();
    const QString where = local ? QFileInfo(catalogue).absoluteFilePath() : catalogue;
    say(stdout, QStringLiteral("Catálogo reposto em %1 s: %2").arg(seconds(timer.elapsed()), where));
    return 0;
}

int checkCommand(const QString &catalogue)
{
    ProgressLine progress;
    // Check sets no line callback, so this text stays on the terminal until finish.
    progress.show(QStringLiteral("A verificar ") + catalogue + QStringLiteral("…"));
    Options options;
    QElapsedTimer timer;
    timer.start();
    const QStringList problems = checkCatalogue(catalogue, options);
    progress.finish();
    if (problems.isEmpty()) {
        say(stdout, QStringLiteral("Catálogo verificado em %1 s: sem erros.").arg(seconds(timer.elapsed())));
        return 0;
    }
    // Every problem goes to stdout, followed by the advice, and the exit code is 1.
    for (const QString &line : problems)
        say(stdout, line);
    say(stdout, QStringLiteral("O catálogo tem erros. Reponha a última cópia de segurança "
                               "(talerium-catalogue restore) ou faça uma cópia com backup e reponha-a num "
                               "catálogo novo."));
    return 1;
}

} // namespace

bool isCommand(const QString &word)
{
    return word == QLatin1String("backup") || word == QLatin1String("restore") || word == QLatin1String("check");
}

int runCommand(const QStringList &arguments)
{
    const QString command = arguments.value(0);
    const bool twoPaths = command == QLatin1String("backup") || command == QLatin1String("restore");
    // Backup and restore need three entries (the word and two paths), while check needs two. For
    // example, "check a.fdb b" prints the usage and returns 2.
    if (!isCommand(command) || arguments.size() != (twoPaths ? 3 : 2)) {
        say(stderr, usage());
        return 2;
    }
    // Stays 1 when either catch below runs.
    int code = 1;
    try {
        if (command == QLatin1String("backup"))
            code = backupCommand(arguments.at(1), arguments.at(2));
        else if (command == QLatin1String("restore"))
            code = restoreCommand(arguments.at(1), arguments.at(2));
        else
            code = checkCommand(arguments.at(1));
    } catch (const ServiceError &e) {
        say(stderr, e.text());
    } catch (const std::exception &e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
    }
    return finishProcess(code);
}

} // namespace tal::backup
