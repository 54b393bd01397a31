/*
 * Implements the record dataset. A RowSource supplies rows and positions, and the dataset keeps
 * the current row, an edit buffer and the state. Every move goes through finishPending and the
 * before- and after-scroll rules. Saves build SQL from the column list: an insert of the non-null
 * values that returns the key, an update of the changed columns guarded by their old values, and a
 * delete by key, each optionally through a runner. After a save the source re-reads and the saved
 * key is found again.
 */
#include "data/db/dataset.h"

#include "data/db/cp1252.h"
#include "data/db/valuetext.h"

#include <QDate>

#include <limits>

namespace tal {

namespace {

// Bounds an Integer column: a whole number outside the 32-bit range is refused, while a BigInt
// column takes any value that parses.
bool fitsInt32(qint64 n)
{
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

} // namespace

// Blank or whitespace-only text never has a problem, since it becomes null. Only Integer, BigInt,
// Double, Date and Timestamp are checked; every other type passes. When a Double does not parse
// and ambiguousAmountReadings gives a non-empty whole reading, the message offers both readings.
QString typedValueProblem(db::ColumnType type, const QString &typed, const QString &caption)
{
    if (typed.trimmed().isEmpty())
        return {};
    switch (type) {
    case db::ColumnType::Integer:
    case db::ColumnType::BigInt:
        if (const auto n = parseWholeNumber(typed); n && (type == db::ColumnType::BigInt || fitsInt32(*n)))
            return {};
        return QStringLiteral("\"%1\" não é um número inteiro: corrija o campo \"%2\"!!").arg(typed, caption);
    case db::ColumnType::Double:
        if (parseAmount(typed))
            return {};
        if (const auto [whole, fraction] = ambiguousAmountReadings(typed); !whole.isEmpty())
            return QStringLiteral("\"%1\" tanto pode ser %2 como %3: corrija o campo \"%4\"!!")
                .arg(typed, whole, fraction, caption);
        return QStringLiteral("\"%1\" não é um número: corrija o campo \"%2\" (por exemplo 1234,50)!!")
            .arg(typed, caption);
    case db::ColumnType::Date:
    case db::ColumnType::Timestamp: {
        if (parseDate(typed))
            return {};
        // The date format is shown with M turned into m and y into a, so dd/MM/yyyy is shown as
        // dd/mm/aaaa.
        QString format = dateFormat();
        format.replace(QLatin1Char('M'), QLatin1Char('m')).replace(QLatin1Char('y'), QLatin1Char('a'));
        return QStringLiteral("\"%1\" não é uma data válida: corrija o campo \"%2\" (%3)!!")
            .arg(typed, caption, format);
    }
    default:
        return {};
    }
}

// Text columns are limited by their declared length and text blobs by kMaxTextBlobLength; any
// other type, or a length of 0, has no limit. For example, 41 characters in a length-40 column
// give the message with 41 and 40.
QString textLengthProblem(const db::Column &column, const QString &text, const QString &caption)
{
    const qsizetype limit = column.type == db::ColumnType::Text       ? column.length
                            : column.type == db::ColumnType::TextBlob ? db::kMaxTextBlobLength
                                                                      : 0;
    if (limit <= 0 || text.size() <= limit)
        return {};
    return QStringLiteral("O campo \"%1\" tem %2 caracteres; o catálogo guarda no máximo %3!!")
        .arg(caption)
        .arg(text.size())
        .arg(limit);
}

// Only exactly empty text becomes null for every type. Whitespace-only text becomes null for
// numbers and dates but stays text for the other types. Timestamp is not parsed here, so it keeps
// its text. An Integer gives an int and a BigInt a 64-bit value. Text that does not read is
// returned unchanged, so that checkTypedValues can refuse it.
QVariant typedValue(db::ColumnType type, const QString &text)
{
    if (text.isEmpty())
        return {};
    switch (type) {
    case db::ColumnType::Integer:
    case db::ColumnType::BigInt:
        if (text.trimmed().isEmpty())
            return {};
        if (const auto n = parseWholeNumber(text); n && (type == db::ColumnType::BigInt || fitsInt32(*n)))
            return type == db::ColumnType::Integer ? QVariant(int(*n)) : QVariant(*n);
        return text;
    case db::ColumnType::Double:
        if (text.trimmed().isEmpty())
            return {};
        if (const auto d = parseAmount(text))
            return *d;
        return text;
    case db::ColumnType::Date:
        if (text.trimmed().isEmpty())
            return {};
        if (const auto d = parseDate(text))
            return *d;
        return text;
    default:
        return text;
    }
}

// A linear search by objectName; when names repeat, the first in order wins.
Dataset *datasetNamed(const std::vector<Dataset *> &datasets, const QString &name)
{
    for (Dataset *ds : datasets)
        if (ds->objectName() == name)
            return ds;
    return nullptr;
}

QStringList datasetNames(const std::vector<Dataset *> &datasets)
{
    QStringList names;
    for (const Dataset *ds : datasets)
        names << ds->objectName();
    return names;
}

// Each embedded double quote is doubled, so a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

Dataset::Dataset(db::Connection &connection, QString table, QString key, QObject *parent)
    : QObject(parent), connection_(connection), table_(std::move(table)), key_(std::move(key))
{
}

// Replaces any previous source and takes its first position. It announces the reset before the
// after-scroll rules run; no before-scroll rules run here.
void Dataset::open(std::unique_ptr<RowSource> source)
{
    source_ = std::move(source);
    setCurrent(source_->open());
    setState(State::Browse);
    emit rowsReset();
    scrolled();
}

void Dataset::openTable()
{
    open(std::make_unique<KeyedTable>(connection_, table_, key_));
}

void Dataset::openQuery(const QString &sql, const QVariantList &params)
{
    open(std::make_unique<WholeResult>(connection_, sql, params, key_));
}

// Registers two rules on the master. Before the master moves, a pending detail row is saved or
// dropped, and a failing save stops the master's move. After it moves, any edit left is cancelled
// and the query runs again with the master's new value. Both rules capture this dataset.
void Dataset::openDetail(Dataset &master, const QString &masterField, const QString &sql)
{
    master.addBeforeScroll([this](Dataset &) {
        if (state_ != State::Inactive)
            finishPending();
    });
    master.addAfterScroll([this, masterField, sql](Dataset &m) {
        if (state_ != State::Inactive && isEditing())
            cancel();
        openQuery(sql, {m.value(masterField)});
    });
    openQuery(sql, {master.value(masterField)});
}

// Leaves source_ set; refresh and every move then do nothing because the state is Inactive.
void Dataset::close()
{
    if (source_)
        source_->clear();
    setCurrent({});
    buffer_.clear();
    modified_ = false;
    setState(State::Inactive);
    emit rowsReset();
}

// Re-reads around the current key and place without the relocate flag; rowsReset is emitted only
// when rows are held.
void Dataset::refresh()
{
    if (state_ == State::Inactive)
        return;
    setCurrent(source_->reread(value(key_), index_, false));
    heldRowsChanged();
    scrolled();
}

// An insert never counts as empty, even in a table with no rows, because the pending row is shown.
bool Dataset::isEmpty() const
{
    return !current_ && state_ != State::Insert;
}

int Dataset::recordCount() const
{
    return source_ ? source_->count() : 0;
}

int Dataset::rowCount() const
{
    const std::vector<db::Row> *rows = source_ ? source_->heldRows() : nullptr;
    return rows ? int(rows->size()) : 0;
}

const db::Columns &Dataset::columns() const
{
    static const db::Columns none;
    return source_ ? source_->columns() : none;
}

// Matches without regard to case and returns the first match.
int Dataset::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < columns().size(); ++i)
        if (columns()[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const db::Column *Dataset::column(const QString &field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? nullptr : &columns()[size_t(i)];
}

QVariant Dataset::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
    // In edit or insert the buffer is read, so a field never set in a new row is null.
    if (isEditing())
        return buffer_.value(i);
    return current_ ? current_->value(i) : QVariant();
}

QVariant Dataset::oldValue(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0 || state_ == State::Insert || !current_)
        return {};
    return current_->value(i);
}

// Ignored outside edit or insert, and for unknown fields. A value that sameStoredValue matches and
// that has the same type does nothing, so setting it again does not mark the row modified.
void Dataset::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (!isEditing() || i < 0)
        return;
    if (sameStoredValue(buffer_[i], value) && buffer_[i].typeId() == value.typeId())
        return;
    buffer_[i] = value;
    modified_ = true;
    // The source shows the buffer at the current place, so grids display the unsaved values.
    source_->show(index_, buffer_);
    emit changed();
}

QString Dataset::caption(const QString &field) const
{
    const QString c = captions_.value(field.toUpper());
    return c.isEmpty() ? field : c;
}

// Only string values are checked; the first column whose text does not read throws a Warning
// naming that column.
void Dataset::checkTypedValues() const
{
    for (size_t i = 0; i < columns().size(); ++i) {
        const db::Column &c = columns()[i];
        const QVariant &v = buffer_[int(i)];
        // Editors hand over what they could not read as the text typed, so that it is not lost.
        if (v.isNull() || v.typeId() != QMetaType::QString)
            continue;
        const QString problem = typedValueProblem(c.type, v.toString(), caption(c.name));
        if (!problem.isEmpty())
            throw Warning(problem, c.name);
    }
}

// For each non-null text or text-blob value, characters outside Windows-1252 are checked before
// the length. The first failing column throws, and its message lists the characters it cannot
// hold.
void Dataset::checkStorable() const
{
    for (size_t i = 0; i < columns().size(); ++i) {
        const db::Column &c = columns()[i];
        const QVariant &v = buffer_[int(i)];
        if (v.isNull() || (c.type != db::ColumnType::Text && c.type != db::ColumnType::TextBlob))
            continue;
        const QString text = v.toString();
        const QString foreign = db::Cp1252::unrepresentable(text);
        if (!foreign.isEmpty())
            throw Warning(QStringLiteral("O campo \"%1\" tem caracteres que o catálogo não consegue guardar: %2\n"
                                         "Retire-os ou substitua-os antes de gravar!!")
                              .arg(caption(c.name), foreign),
                          c.name);
        if (const QString tooLong = textLengthProblem(c, text, caption(c.name)); !tooLong.isEmpty())
            throw Warning(tooLong, c.name);
    }
}

void Dataset::setState(State s)
{
    state_ = s;
    emit changed();
}

void Dataset::setCurrent(RowPosition at)
{
    current_ = std::move(at.row);
    index_ = at.index;
}

void Dataset::heldRowsChanged()
{
    if (source_->heldRows())
        emit rowsReset();
}

void Dataset::scrollTo(RowPosition to)
{
    runBeforeScroll();
    setCurrent(std::move(to));
    scrolled();
}

void Dataset::scrolled()
{
    for (auto &rule : afterScroll_)
        rule(*this);
    emit changed();
}

void Dataset::runBeforeScroll()
{
    for (auto &rule : beforeScroll_)
        rule(*this);
}

// A modified pending row is posted, which may throw and so stop the move that called this; an
// untouched one is cancelled.
void Dataset::finishPending()
{
    if (!isEditing())
        return;
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::first()
{
    moveToEnd(false);
}

void Dataset::last()
{
    moveToEnd(true);
}

void Dataset::next()
{
    step(true);
}

void Dataset::prior()
{
    step(false);
}

// A returned position is used only when it is not held (index below 0) or differs from the current
// place. So first(), called on the first held row, runs no scroll rules.
void Dataset::moveToEnd(bool toLast)
{
    if (state_ == State::Inactive)
        return; // nothing to move through
    finishPending();
    auto to = source_->end(toLast);
    if (to && (to->index < 0 || to->index != index_))
        scrollTo(std::move(*to)); // an empty table: nothing moves
}

// Passes both the current key and the current index to the source, which decides the neighbour.
void Dataset::step(bool forward)
{
    if (state_ == State::Inactive)
        return;
    finishPending();
    if (auto to = source_->step(value(key_), index_, forward))
        scrollTo(std::move(*to)); // at either end the row stays where it is
}

// A negative index and the current index are both ignored before any pending row is finished.
void Dataset::moveTo(int i)
{
    if (state_ == State::Inactive || i == index_ || i < 0)
        return;
    finishPending();
    if (auto to = source_->at(i))
        scrollTo(std::move(*to));
}

bool Dataset::locate(const QVariant &key)
{
    if (state_ == State::Inactive)
        return false;
    finishPending();
    auto to = source_->find(key);
    if (!to)
        return false;
    scrollTo(std::move(*to));
    return true;
}

// Before-scroll rules run first because the current row changes. The previous row and its place
// are kept so that cancel can return to them. The buffer starts with one null per column; the
// source holds it as a pending row and gives its index.
void Dataset::append()
{
    if (state_ != State::Browse)
        return;
    runBeforeScroll();
    beforeInsert_ = current_;
    beforeInsertIndex_ = index_;
    buffer_ = db::Row(int(columns().size()));
    modified_ = false;
    index_ = source_->holdPending(buffer_);
    heldRowsChanged();
    setState(State::Insert);
    scrolled();
}

// On an empty dataset, edit starts an insert instead. Otherwise the buffer copies the current row,
// which is the base that updateRow compares against.
void Dataset::edit()
{
    if (state_ != State::Browse)
        return;
    if (isEmpty()) {
        append();
        return;
    }
    buffer_ = *current_;
    modified_ = false;
    setState(State::Edit);
}

// In Edit, the source shows the stored row again at the same place and no scroll rules run. In
// Insert, the pending row is dropped and the row from before append is restored. The after-scroll
// rules then run, matching the before-scroll rules that append ran.
void Dataset::cancel()
{
    if (state_ == State::Edit) {
        buffer_.clear();
        modified_ = false;
        source_->show(index_, *current_);
        setState(State::Browse);
        heldRowsChanged();
    } else if (state_ == State::Insert) {
        buffer_.clear();
        modified_ = false;
        source_->dropPending();
        heldRowsChanged();
        setCurrent({beforeInsert_, beforeInsertIndex_});
        setState(State::Browse);
        scrolled();
    }
}

// Null values are left out of the statement. The result is the first returned value as an int, 0
// when none came back. With key ID, a buffer of ID=0, NAME='A' and QTY null gives: insert into T
// ("ID","NAME") values (?,?) returning ID.
int Dataset::insertRow()
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (size_t i = 0; i < columns().size(); ++i) {
        if (buffer_[int(i)].isNull())
            continue; // a new row sets nothing it was not given
        names << quoteIdentifier(columns()[i].name);
        marks << QStringLiteral("?");
        params << buffer_[int(i)];
    }
    const QString sql = QStringLiteral("insert into ") + table_ + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QStringLiteral(") returning ") +
                        key_;
    const db::ExecResult r = insertRunner_ ? insertRunner_(sql, params) : connection_.execute(sql, params);
    return r.returning.value(0).toInt();
}

// Each changed column adds a set and an old-value check; is not distinct from lets a null old
// value match. Parameters follow the statement order: new values, then the key, then old values.
// Changing QTY from 5 to 7 gives: update T set "QTY" = ? where ID = ? and "QTY" is not distinct
// from ?, with 7, the key and 5.
void Dataset::updateRow()
{
    QStringList sets;
    QStringList unchangedSince;
    QVariantList params;
    QVariantList oldValues;
    for (size_t i = 0; i < columns().size(); ++i) {
        // Only what changed is written: columns no screen shows stay exactly as stored.
        if (sameStoredValue(buffer_[int(i)], current_->value(int(i))))
            continue;
        const QString name = quoteIdentifier(columns()[i].name);
        sets << name + QStringLiteral(" = ?");
        params << buffer_[int(i)];
        // Written only where no one else changed the same column since the row was read.
        unchangedSince << name + QStringLiteral(" is not distinct from ?");
        oldValues << current_->value(int(i));
    }
    if (sets.isEmpty())
        return;
    const QVariant key = current_->value(fieldIndex(key_));
    params << key << oldValues;
    const QString sql = QStringLiteral("update ") + table_ + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                        QStringLiteral(" where ") + key_ + QStringLiteral(" = ? and ") +
                        unchangedSince.join(QStringLiteral(" and "));
    const db::ExecResult r = updateRunner_ ? updateRunner_(sql, params) : connection_.execute(sql, params);
    // No rows touched means the row is gone or was changed; a select by key tells which.
    if (r.affected > 0)
        return;
    // Another user deleted the row meanwhile: say so rather than report a save that wrote nothing.
    if (connection_
            .scalar(QStringLiteral("select 1 from ") + table_ + QStringLiteral(" where ") + key_ +
                        QStringLiteral(" = ?"),
                    {key})
            .isNull())
        throw RowDeleted();
    // StaleRow carries a recovery action that drops the edit and re-reads, for whoever catches it
    // to run.
    throw StaleRow([this] {
        cancel();
        refresh();
    });
}

// The order matters. Editors hand over their text first, then the insert key is zeroed and typed
// values are checked. Before-post rules may still change or refuse the row, and storability is
// checked on the final values. Any throw before the write leaves the dataset in edit or insert
// state.
void Dataset::post()
{
    if (!isEditing())
        return;
    emit aboutToPost();
    const int k = fieldIndex(key_);
    if (state_ == State::Insert && k >= 0)
        buffer_[k] = 0; // the database gives the new row its key
    checkTypedValues();
    for (auto &rule : beforePost_)
        rule(*this);
    checkStorable();
    if (state_ == State::Insert) {
        lastSavedKey_ = insertRow();
    } else {
        updateRow();
        // Without a key column k is -1, and value(-1) is null, so the saved key becomes 0.
        lastSavedKey_ = current_->value(k).toInt();
    }
    buffer_.clear();
    modified_ = false;
    // Read before setState, which turns state_ into Browse.
    const bool inserted = state_ == State::Insert;
    setState(State::Browse);

    // Read the rows again and come back to the saved one.
    const QVariant saved = lastSavedKey_ != 0 ? QVariant(lastSavedKey_) : QVariant();
    // An insert always finds the saved key again; an update does so only in Relocate mode. A saved
    // key of 0 is passed as null.
    setCurrent(source_->reread(saved, index_, afterPostMode_ == AfterPost::Relocate || inserted));
    heldRowsChanged();
    for (auto &rule : afterPost_)
        rule(*this);
    scrolled();
}

// Deletes by the current key with no old-value check, then the source picks the position that
// follows; no before-scroll rules run.
void Dataset::remove()
{
    if (state_ != State::Browse || isEmpty())
        return;
    const QVariant key = value(key_);
    const QString sql =
        QStringLiteral("delete from ") + table_ + QStringLiteral(" where ") + key_ + QStringLiteral(" = ?");
    if (deleteRunner_)
        deleteRunner_(sql, {key});
    else
        connection_.execute(sql, {key});
    setCurrent(source_->afterDelete(key, index_));
    heldRowsChanged();
    scrolled();
}

} // namespace tal
