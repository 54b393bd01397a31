/*
 * Imports the rows of a CSV file into a catalogue's item table and its history table in three
 * stages. open reads the headings, loads the target tables' columns and one lookup list per lookup
 * table, guesses a mapping and plans the slots; setMapping changes the mapping and plans again.
 * check converts every row and reports problems, missing lookup descriptions and a preview, and
 * remembers the file's size and time. write repeats the conversion in one transaction, adds
 * missing descriptions first, and refuses if the file has changed since the check.
 */
#include "data/import/importer.h"

#include "data/db/cp1252.h"
#include "data/db/errors.h"
#include "data/db/valuetext.h"
#include "data/import/columnmapping.h"
#include "data/import/csvreader.h"
#include "data/import/textfold.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <climits>

namespace tal::import {

namespace {

/// How often (in rows) a pass reports its progress.
constexpr qint64 kProgressEvery = 2000;

std::optional<QDate> readDate(const QString &text)
{
    // 2024-03-07, as spreadsheets and databases write dates for other programs.
    const QString t = text.trimmed();
    // Returns -1 for any non-digit, which QDate then rejects as an invalid year, month or day.
    const auto digits = [&](qsizetype from, qsizetype n) {
        int value = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
                return -1;
            value = value * 10 + (t[i].unicode() - '0');
        }
        return value;
    };
    // Text shaped like aaaa-mm-dd is decided here alone: 2024-02-30 is no date and never goes on
    // to parseDate.
    if (t.size() == 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    return parseDate(t);
}

// The user's date format with month and year letters swapped for m and a, so dd/MM/yyyy would read
// dd/mm/aaaa, matching the letters the error message uses for the other form.
QString dateHint()
{
    QString format = dateFormat();
    format.replace(QLatin1Char('M'), QLatin1Char('m')).replace(QLatin1Char('y'), QLatin1Char('a'));
    return format;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString fileChanged()
{
    return QStringLiteral("O ficheiro mudou desde que foi verificado: nada foi importado. Importe-o de novo!!");
}

// A query that can return no row still yields the table's columns, with the types and lengths that
// the slots use.
db::Columns columnsOf(db::Connection &connection, const QString &table)
{
    return *connection.query(QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 0")).columns;
}

} // namespace

// Ties a column of the file to the field it fills and to the catalogue column that receives it;
// list is set only for lookup fields.
struct Importer::Slot {
    int column = -1; ///< of the file
    const ImportField *field = nullptr;
    db::Column target; ///< the catalogue's column it fills
    LookupList *list = nullptr;
};

// Holds one row's converted values. anyValue tells an empty spreadsheet row apart, and anyHistory
// tells whether a history row is written at all.
struct Importer::RowValues {
    QVariantList item;    ///< in the order of the item's slots
    QVariantList history; ///< in the order of the history's slots
    bool anyValue = false;
    bool anyHistory = false;
};

Importer::Importer(db::Connection &connection, ImportTarget target, QString path)
    : connection_(connection), target_(std::move(target)), path_(std::move(path))
{
}

Importer::~Importer() = default;

void Importer::open()
{
    const QFileInfo info(path_);
    const QString name = info.fileName();
    QFile file(path_);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw Warning(
            QStringLiteral("Não foi possível abrir o ficheiro \"%1\": %2!!")
                .arg(name, info.exists() && !info.isFile() ? QStringLiteral("é uma pasta") : file.errorString()));
    format_ = sniffCsv(file, name);
    CsvReader reader(file, format_);
    CsvRecord record;
    if (!reader.next(record))
        throw Warning(QStringLiteral("O ficheiro \"%1\" está vazio: não há nada para importar!!").arg(name));
    headings_ = record.fields;
    // The first record is the header, so a second record is needed for anything to import.
    if (!reader.next(record))
        throw Warning(
            QStringLiteral("O ficheiro \"%1\" só tem a linha de cabeçalho: não há linhas para importar!!").arg(name));

    itemColumns_ = columnsOf(connection_, target_.table);
    historyColumns_ = columnsOf(connection_, target_.historyTable);
    lists_.clear();
    // Several fields may draw on the same lookup table; they share one list, which is loaded once.
    for (const ImportField &f : target_.fields)
        if (f.kind == ImportField::Kind::Lookup && !listOf(f.lookupTable)) {
            lists_.push_back(std::make_unique<LookupList>(f.lookupTable));
            lists_.back()->load(connection_);
        }
    mapping_ = guessMapping(headings_, target_);
    plan();
}

LookupList *Importer::listOf(const QString &table)
{
    for (const auto &list : lists_)
        if (list->table() == table)
            return list.get();
    return nullptr;
}

void Importer::setMapping(std::vector<int> mapping)
{
    mapping.resize(size_t(headings_.size()), -1);
    std::vector<bool> taken(target_.fields.size(), false);
    for (int &f : mapping) {
        // Out-of-range indexes and repeats become -1, so at most one column fills each field, and
        // the first column to name a field keeps it: three headings mapped to [2, 2, 9] among five
        // fields become [2, -1, -1].
        if (f < 0 || f >= int(target_.fields.size()) || taken[size_t(f)])
            f = -1;
        else
            taken[size_t(f)] = true;
    }
    mapping_ = std::move(mapping);
    plan();
}

void Importer::plan()
{
    slots_.clear();
    checked_ = false;
    // All item slots come first, then the history slots, each group in file order; convert and
    // write both rely on this so that values line up with the column names of each insert.
    for (const bool history : {false, true}) {
        const db::Columns &columns = history ? historyColumns_ : itemColumns_;
        for (size_t c = 0; c < mapping_.size(); ++c) {
            if (mapping_[c] < 0)
                continue;
            const ImportField &field = target_.fields[size_t(mapping_[c])];
            if (field.inHistory != history)
                continue;
            Slot slot;
            slot.column = int(c);
            slot.field = &field;
            // The catalogue column is matched without regard to case; a field whose column the
            // table lacks stops the plan with a warning.
            for (const db::Column &col : columns)
                if (col.name.compare(field.column, Qt::CaseInsensitive) == 0)
                    slot.target = col;
            if (slot.target.name.isEmpty())
                throw Warning(QStringLiteral("O catálogo não tem a coluna %1 na tabela %2: é de uma versão que o "
                                             "programa não conhece!!")
                                  .arg(field.column, history ? target_.historyTable : target_.table));
            slot.list = field.kind == ImportField::Kind::Lookup ? listOf(field.lookupTable) : nullptr;
            slots_.push_back(slot);
        }
    }
}

// Converts one cell into what its target column takes, giving an empty QVariant for a blank cell
// or one that fails; each failure adds a line to problems.
QVariant Importer::valueOf(const Slot &slot, const QString &text, QStringList &problems, QStringList *notes)
{
    // The check pass takes notes; the write pass, which takes none, reads values the check has
    // passed (and the catalogue refuses text it cannot hold in any case).
    const bool checking = notes != nullptr;
    const ImportField &field = *slot.field;
    if (text.trimmed().isEmpty())
        return {};
    const auto storable = [&](const QString &value, qsizetype limit, const QString &what) {
        if (!checking)
            return true;
        const QString foreign = db::Cp1252::unrepresentable(value);
        if (!foreign.isEmpty()) {
            problems << QStringLiteral("o campo %1 tem caracteres que o catálogo não consegue guardar: %2")
                            .arg(quoted(field.label), foreign);
            return false;
        }
        if (limit > 0 && value.size() > limit) {
            problems << QStringLiteral("%1 tem %2 caracteres; o catálogo guarda no máximo %3")
                            .arg(what)
                            .arg(value.size())
                            .arg(limit);
            return false;
        }
        return true;
    };
    switch (field.kind) {
    case ImportField::Kind::Text:
    case ImportField::Kind::Memo: {
        // Memo fields are bounded by db::kMaxTextBlobLength and text fields by the catalogue
        // column's declared length; a limit of 0 or less is not tested.
        const qsizetype limit = field.kind == ImportField::Kind::Memo ? db::kMaxTextBlobLength : slot.target.length;
        storable(text, limit, QStringLiteral("o campo ") + quoted(field.label));
        // The text is returned as read even when it is too long or has foreign characters; the row
        // still counts as having a problem.
        return text;
    }
    case ImportField::Kind::Lookup: {
        // The key is stored as text where the catalogue column is textual, and as an integer
        // otherwise.
        if (const std::optional<int> key = slot.list->find(text))
            return slot.target.type == db::ColumnType::Text ? QVariant(QString::number(*key)) : QVariant(*key);
        // Not in the list. In the write pass (no notes taken) every description is there by now,
        // unless the file has changed since the check.
        if (!checking) {
            problems << fileChanged();
            return {};
        }
        // In the check pass: a description to add, if the catalogue can hold it.
        if (!storable(text.simplified(), slot.list->descriptionLength(),
                      QStringLiteral("a descrição ") + quoted(text.simplified()) + QStringLiteral(" do campo ") +
                          quoted(field.label)))
            return {};
        *notes << QStringLiteral("%1 não existe na lista %2").arg(quoted(text.simplified()), quoted(field.label));
        // noteMissing returns false once the list's limit of missing descriptions is passed, and
        // that ends the whole check with a warning rather than listing each one.
        if (!slot.list->noteMissing(foldedText(text), text))
            throw Warning(QStringLiteral("A coluna %1 tem mais de %2 valores diferentes que não existem na lista %3: "
                                         "confirme que é esse o campo que ela preenche!!")
                              .arg(quoted(headings_.value(slot.column)))
                              .arg(LookupList::kMaxMissing)
                              .arg(quoted(field.label)));
        return {};
    }
    case ImportField::Kind::Amount:
        if (const std::optional<double> amount = parseAmount(text))
            return *amount;
        problems << QStringLiteral("%1 não é um número (campo %2)").arg(quoted(text), quoted(field.label));
        return {};
    case ImportField::Kind::WholeNumber:
        // Whole numbers outside the int range are refused as not whole numbers, so 3000000000
        // gives a problem.
        if (const std::optional<qint64> n = parseWholeNumber(text); n && *n >= INT_MIN && *n <= INT_MAX)
            return int(*n);
        problems << QStringLiteral("%1 não é um número inteiro (campo %2)").arg(quoted(text), quoted(field.label));
        return {};
    case ImportField::Kind::Date:
        if (const std::optional<QDate> date = readDate(text))
            return *date;
        problems << QStringLiteral("%1 não é uma data (campo %2: escreva %3 ou aaaa-mm-dd)")
                        .arg(quoted(text), quoted(field.label), dateHint());
        return {};
    }
    return {};
}

// Fills values with the row's converted cells in slot order and returns whether the row has no
// problems; problems is appended to, never cleared here.
bool Importer::convert(const CsvRecord &record, RowValues &values, QStringList &problems, QStringList *notes)
{
    values.item.clear();
    values.history.clear();
    values.anyValue = false;
    values.anyHistory = false;
    // Cells beyond the header count are a problem only if one of them holds something, so trailing
    // empty cells are ignored; a row with such a cell is also not empty.
    for (qsizetype c = headings_.size(); c < record.fields.size(); ++c)
        if (!record.fields[c].trimmed().isEmpty()) {
            problems << QStringLiteral("a linha tem %1 campos e o cabeçalho só tem %2")
                            .arg(record.fields.size())
                            .arg(headings_.size());
            values.anyValue = true;
            break;
        }
    for (const Slot &slot : slots_) {
        const QString text = record.fields.value(slot.column);
        const QVariant value = valueOf(slot, text, problems, notes);
        const bool filled = !text.trimmed().isEmpty();
        values.anyValue = values.anyValue || filled;
        if (slot.field->inHistory) {
            values.history.append(value);
            values.anyHistory = values.anyHistory || filled;
        } else {
            values.item.append(value);
        }
    }
    return problems.isEmpty();
}

// Reads the whole file once, converting each row with notes taken, and fills report_; a progress
// callback that returns false throws Abort.
const CheckReport &Importer::check(const Progress &progress)
{
    report_ = CheckReport{};
    checked_ = false;
    // Each list's missing descriptions are gathered anew, so a second check keeps none from an
    // earlier one.
    for (const auto &list : lists_)
        list->clearMissing();
    const QFileInfo info(path_);
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw Warning(
            QStringLiteral("Não foi possível abrir o ficheiro \"%1\": %2!!").arg(info.fileName(), file.errorString()));
    const qint64 size = file.size();
    CsvReader reader(file, format_);
    CsvRecord record;
    reader.next(record); // the header
    for (const int f : mapping_)
        report_.mappedColumns += f >= 0 ? 1 : 0;

    RowValues values;
    QStringList problems;
    QStringList notes;
    qint64 seen = 0;
    while (reader.next(record)) {
        problems.clear();
        notes.clear();
        // Decided before convert, so the preview holds the first kPreviewRows rows that are not
        // empty.
        const bool preview = report_.preview.size() < size_t(CheckReport::kPreviewRows);
        convert(record, values, problems, &notes);
        // Progress is reported every kProgressEvery records, blank ones included.
        if (++seen % kProgressEvery == 0 && progress && !progress(reader.bytesRead(), size))
            throw Abort{};
        if (!values.anyValue)
            continue; // every field empty: a spreadsheet's empty row
        ++report_.rows;
        report_.historyRows += values.anyHistory ? 1 : 0;
        if (!problems.isEmpty()) {
            ++report_.rowsWithProblems;
            report_.problemCount += problems.size();
            // Every problem is counted, but only the first kMaxListed across the whole file are
            // kept with their rows.
            for (const QString &p : std::as_const(problems))
                if (report_.problems.size() < size_t(CheckReport::kMaxListed))
                    report_.problems.push_back({record.row, p});
        }
        if (preview) {
            // The preview shows the raw cells of the mapped columns in file order, with the row's
            // problems and notes.
            PreviewRow row{record.row, {}, problems, notes};
            for (size_t c = 0; c < mapping_.size(); ++c)
                if (mapping_[c] >= 0)
                    row.cells << record.fields.value(qsizetype(c));
            report_.preview.push_back(std::move(row));
        }
    }
    // Makes one entry per lookup table, even when several fields share that list.
    for (const Slot &slot : slots_) {
        if (!slot.list || slot.list->missing().empty())
            continue;
        const bool listed = std::any_of(report_.missing.begin(), report_.missing.end(),
                                        [&](const MissingDescriptions &m) { return m.table == slot.list->table(); });
        if (!listed)
            report_.missing.push_back(
                {QStringLiteral("%1 (lista %2)").arg(slot.field->label, slot.list->table().toUpper()),
                 slot.list->table(), slot.list->missing()});
    }
    // Size and modification time let write tell whether the file changed after this check.
    checked_ = true;
    checkedSize_ = size;
    checkedTime_ = info.lastModified();
    return report_;
}

QString Importer::refusal() const
{
    return report_.refusal(addMissing_, target_.noun);
}

// True when the catalogue has the numbering trigger and it is active, where a null inactive flag
// counts as active; false when no trigger is named.
bool Importer::catalogueNumbersItems()
{
    if (target_.numberingTrigger.isEmpty())
        return false;
    return !connection_
                .scalar(QStringLiteral("select 1 from rdb$triggers where rdb$trigger_name = ? and "
                                       "coalesce(rdb$trigger_inactive, 0) = 0"),
                        {target_.numberingTrigger})
                .isNull();
}

// Checks first if needed and refuses as refusal says, then imports every row in one transaction.
// On any failure the descriptions added to the lists are dropped; on success they are kept.
WriteReport Importer::write(const Progress &progress)
{
    if (!checked_)
        check();
    if (const QString why = refusal(); !why.isEmpty())
        throw Warning(why);
    const QFileInfo info(path_);
    // Size and time are compared with those taken by the check, since a change means the check's
    // counts no longer hold.
    if (info.size() != checkedSize_ || info.lastModified() != checkedTime_)
        throw Warning(fileChanged());

    // The item's statement, and where its personal code sits among its values.
    QStringList itemNames{QStringLiteral("ID")};
    QStringList historyNames{QStringLiteral("ID"), target_.historyLink};
    // ID takes no value, so the code's index among the values is one less than its place among the
    // names: with names ID and NAME before the code, codeAt is 1.
    int codeAt = -1; // among the item's values, which leave out its key
    for (const Slot &slot : slots_) {
        QStringList &names = slot.field->inHistory ? historyNames : itemNames;
        if (!slot.field->inHistory && slot.field->column.compare(target_.personalCode, Qt::CaseInsensitive) == 0)
            codeAt = int(itemNames.size() - 1);
        names << slot.field->column;
    }
    // A catalogue of ours numbers its items itself inside the write, as for a save through the
    // form; one made elsewhere is numbered here, the table held meanwhile, as the form does it.
    const bool numberHere = codeAt >= 0 && !catalogueNumbersItems();
    if (numberHere)
        itemNames << target_.personalNumber;
    // Builds an insert with 0 for ID and a mark for each other name: names ID, NAME and CODE give
    // insert into T (ID, NAME, CODE) values (0, ?, ?) followed by after.
    const auto insert = [](const QString &table, const QStringList &names, const QString &after) -> QString {
        QStringList marks(names.size() - 1, QStringLiteral("?"));
        return QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(") values (0, ") + marks.join(QStringLiteral(", ")) + QStringLiteral(")") + after;
    };
    const QString itemSql = insert(target_.table, itemNames, QStringLiteral(" returning ID"));
    const QString historySql = insert(target_.historyTable, historyNames, QString());
    const QString highestSql = QStringLiteral("select max(") + target_.personalNumber + QStringLiteral(") from ") +
                               target_.table + QStringLiteral(" where ") + target_.personalCode +
                               QStringLiteral(" = ?");

    WriteReport result;
    try {
        const QStringList reserving = numberHere ? QStringList{target_.table.toUpper()} : QStringList{};
        connection_.inTransaction(reserving, [&](db::Transaction &t) {
            // Missing descriptions are added before any row is written, so the write pass finds a
            // key for each of them.
            if (addMissing_)
                for (const MissingDescriptions &m : report_.missing) {
                    listOf(m.table)->addMissing(t);
                    result.added.emplace_back(m.list, qint64(m.texts.size()));
                }
            // The file is read again inside the transaction, and any row that no longer converts
            // cleanly is taken as a changed file.
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly))
                throw Warning(fileChanged());
            const qint64 size = file.size();
            CsvReader reader(file, format_);
            CsvRecord record;
            reader.next(record);
            RowValues values;
            QStringList problems;
            QHash<QString, int> highest; // per personal code, the last number given
            qint64 seen = 0;
            while (reader.next(record)) {
                if (!convert(record, values, problems, nullptr))
                    throw Warning(fileChanged());
                if (++seen % kProgressEvery == 0 && progress && !progress(reader.bytesRead(), size))
                    throw Abort{};
                if (!values.anyValue)
                    continue;
                if (numberHere) {
                    const QString code = values.item.value(codeAt).toString().trimmed();
                    if (code.isEmpty()) {
                        values.item.append(QVariant());
                    } else {
                        auto it = highest.find(code);
                        if (it == highest.end())
                            it = highest.insert(code, t.query(highestSql, {code}).rows.front().value(0).toInt());
                        values.item.append(++*it);
                    }
                }
                // The new item's ID, from the returning clause, links its history row.
                const QVariant id = t.execute(itemSql, values.item).returning.value(0);
                ++result.items;
                if (values.anyHistory) {
                    values.history.prepend(id);
                    t.execute(historySql, values.history);
                    ++result.historyRows;
                }
            }
            // A count of written items that differs from the check's means the file changed; the
            // warning is thrown inside the transaction like any other failure.
            if (result.items != report_.rows)
                throw Warning(fileChanged());
        });
    } catch (...) {
        // Descriptions added to the lists during a failed or cancelled write are dropped before
        // the exception goes on.
        for (const auto &list : lists_)
            list->dropAdded();
        throw;
    }
    for (const auto &list : lists_)
        list->keepAdded();
    checked_ = false; // the lists have changed: another write checks again
    return result;
}

} // namespace tal::import
