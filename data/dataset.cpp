/*
 * Dataset is a cursor over one table's rows for the forms, in two modes. In table mode it holds
 * one row at a time, fetched by key order with "select first 1". In query mode it holds the whole
 * result of an SQL query in memory. Edits go into a buffer copied from the current row, and post
 * writes an insert or update before reading again and returning to the saved row. Scroll hooks let
 * a detail dataset follow a master: openDetail settles the detail's pending edit before the master
 * moves and reopens it with the master's field value afterwards.
 */
#include "dataset.h"

namespace tal {

namespace {

// Two nulls count as equal whatever their types, and a null never equals a non-null; otherwise
// QVariant equality decides.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// Doubles any embedded double quote and wraps the name in quotes, so a"b becomes "a""b".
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

// Table and key names come from the forms' own code, never from input: they may be spelt into
// the statement. Values always travel as parameters.
QString Dataset::selectAll() const
{
    return QStringLiteral("select first 1 * from ") + table_;
}

// The column list is kept even when no row comes back, so fieldIndex and append still work on an
// empty table; the cast is there because this const method refreshes that cache.
std::optional<db::Row> Dataset::fetchOne(const QString &where, const QString &order, const QVariantList &params) const
{
    QString sql = selectAll();
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    db::ResultSet r = connection_.query(sql, params, 1);
    const_cast<Dataset *>(this)->columns_ = r.columns;
    if (r.rows.empty())
        return std::nullopt;
    return std::move(r.rows.front());
}

// Starts on the lowest key; no row list is kept in this mode, so index_ is reset to -1.
void Dataset::openTable()
{
    tableMode_ = true;
    rows_.clear();
    index_ = -1;
    setCurrent(fetchOne(QString(), key_, {}));
    setState(State::Browse);
    emit rowsReset();
    scrolled();
}

void Dataset::openQuery(const QString &sql, const QVariantList &params)
{
    tableMode_ = false;
    sql_ = sql;
    params_ = params;
    readWhole();
    index_ = rows_.empty() ? -1 : 0;
    setCurrent(rows_.empty() ? std::nullopt : std::optional<db::Row>(rows_.front()), index_);
    setState(State::Browse);
    emit rowsReset();
    scrolled();
}

// Before the master moves, a pending detail edit is posted if modified and otherwise dropped.
// After the move, any edit left is cancelled and the detail re-runs sql_ as it stands then, with
// the master's new field value.
void Dataset::openDetail(Dataset &master, const QString &masterField, const QString &sql)
{
    master.addBeforeScroll([this](Dataset &) {
        if (state_ != State::Inactive)
            finishPending();
    });
    master.addAfterScroll([this, masterField](Dataset &m) {
        if (state_ != State::Inactive && isEditing())
            cancel();
        openQuery(sql_, {m.value(masterField)});
    });
    sql_ = sql;
    openQuery(sql, {master.value(masterField)});
}

// Column names and sql_ are kept, so refresh stays a no-op until the dataset is opened again.
void Dataset::close()
{
    rows_.clear();
    index_ = -1;
    current_.reset();
    buffer_.clear();
    modified_ = false;
    setState(State::Inactive);
    emit rowsReset();
}

void Dataset::readWhole()
{
    db::ResultSet r = connection_.query(sql_, params_);
    columns_ = r.columns;
    rows_ = std::move(r.rows);
}

// Keeps the current key. Table mode fetches that key again and falls back to the lowest key if the
// row is gone or the key is null. Query mode reads again and, when the key is gone, clamps the old
// position: index 7 with 5 rows left gives 4.
void Dataset::refresh()
{
    if (state_ == State::Inactive)
        return;
    const QVariant key = value(key_);
    if (tableMode_) {
        auto row = key.isNull() ? std::nullopt : fetchOne(key_ + QStringLiteral(" = ?"), QString(), {key});
        if (!row)
            row = fetchOne(QString(), key_, {});
        setCurrent(std::move(row));
    } else {
        readWhole();
        int at = -1;
        const int k = fieldIndex(key_);
        // The loop does not stop early, so the last matching row wins, unlike in locate.
        for (size_t i = 0; k >= 0 && i < rows_.size(); ++i)
            if (sameValue(rows_[i][k], key))
                at = int(i);
        if (at < 0 && !rows_.empty())
            at = std::clamp(index_, 0, int(rows_.size()) - 1);
        setCurrent(at < 0 ? std::nullopt : std::optional<db::Row>(rows_[size_t(at)]), at);
        emit rowsReset();
    }
    scrolled();
}

bool Dataset::isEmpty() const
{
    // In table mode an insert into an empty table counts as not empty; in query mode the blank row
    // that append pushed is already in rows_.
    return tableMode_ ? !current_ && state_ != State::Insert : rows_.empty();
}

int Dataset::recordCount() const
{
    // Query mode leaves out the placeholder row of an insert; table mode asks the database on each
    // call.
    if (!tableMode_)
        return int(rows_.size()) - (state_ == State::Insert ? 1 : 0);
    return connection_.scalar(QStringLiteral("select count(*) from ") + table_).toInt();
}

// Names match case-insensitively and the first match wins; an unknown name gives -1, which the
// callers treat as "no such field".
int Dataset::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < columns_->size(); ++i)
        if ((*columns_)[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const db::Column *Dataset::column(const QString &field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? nullptr : &(*columns_)[size_t(i)];
}

// While editing, reads come from the buffer, so rules and hooks see unsaved values.
QVariant Dataset::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
    if (isEditing())
        return buffer_.value(i);
    return current_ ? current_->value(i) : QVariant();
}

// The stored value before the edit; there is none during an insert.
QVariant Dataset::oldValue(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0 || state_ == State::Insert || !current_)
        return {};
    return current_->value(i);
}

// Ignored outside Edit and Insert, or for an unknown field. An equal value of the same type is
// skipped, so modified_ is not set and nothing is emitted. Query mode mirrors the buffer into the
// row list, so grids show the edit at once.
void Dataset::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (!isEditing() || i < 0)
        return;
    if (sameValue(buffer_[i], value) && buffer_[i].typeId() == value.typeId())
        return;
    buffer_[i] = value;
    modified_ = true;
    if (!tableMode_ && index_ >= 0)
        rows_[size_t(index_)] = buffer_;
    emit changed();
}

void Dataset::setState(State s)
{
    state_ = s;
    emit changed();
}

void Dataset::setCurrent(std::optional<db::Row> row, int index)
{
    current_ = std::move(row);
    index_ = index;
}

// The after-scroll rules run first, so listeners already see reopened detail datasets when changed
// is emitted.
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

// An edit with no changes is cancelled, not written.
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

// On an empty table nothing moves and no scroll hooks run.
void Dataset::moveToEnd(bool toLast)
{
    if (state_ == State::Inactive)
        return; // nothing to move through
    finishPending();
    if (tableMode_) {
        auto row = fetchOne(QString(), toLast ? key_ + QStringLiteral(" desc") : key_, {});
        if (!row)
            return; // an empty table: nothing moves
        runBeforeScroll();
        setCurrent(std::move(row));
        scrolled();
    } else if (!rows_.empty()) {
        moveTo(toLast ? int(rows_.size()) - 1 : 0);
    }
}

void Dataset::step(bool forward)
{
    if (state_ == State::Inactive)
        return;
    finishPending();
    if (tableMode_) {
        if (!current_)
            return;
        // The neighbouring key through the key's index (ascending or descending).
        auto row = forward ? fetchOne(key_ + QStringLiteral(" > ?"), key_, {value(key_)})
                           : fetchOne(key_ + QStringLiteral(" < ?"), key_ + QStringLiteral(" desc"), {value(key_)});
        if (!row)
            return; // at either end the row stays where it is
        runBeforeScroll();
        setCurrent(std::move(row));
        scrolled();
    } else {
        // Past either end the position stays and no hooks run.
        const int to = index_ + (forward ? 1 : -1);
        if (to >= 0 && to < int(rows_.size()))
            moveTo(to);
    }
}

void Dataset::moveTo(int i)
{
    if (tableMode_ || i == index_ || i < 0)
        return;
    finishPending();
    // The bound is checked after finishPending, because a post there reads the rows again and can
    // change their count.
    if (i >= int(rows_.size()))
        return;
    runBeforeScroll();
    setCurrent(rows_[size_t(i)], i);
    scrolled();
}

// Finds the first row whose key equals the given one. On failure the position is kept, though a
// pending edit has already been settled.
bool Dataset::locate(const QVariant &key)
{
    if (state_ == State::Inactive)
        return false;
    finishPending();
    if (tableMode_) {
        auto row = fetchOne(key_ + QStringLiteral(" = ?"), QString(), {key});
        if (!row)
            return false;
        runBeforeScroll();
        setCurrent(std::move(row));
    } else {
        const int k = fieldIndex(key_);
        int at = -1;
        for (size_t i = 0; k >= 0 && i < rows_.size() && at < 0; ++i)
            if (sameValue(rows_[i][k], key))
                at = int(i);
        if (at < 0)
            return false;
        runBeforeScroll();
        setCurrent(rows_[size_t(at)], at);
    }
    scrolled();
    return true;
}

// Remembers the current row and index so cancel can return to them. The buffer is a row of nulls
// sized to the columns. Query mode pushes a placeholder row at the end. state_ is set directly, so
// changed is emitted once, by scrolled.
void Dataset::append()
{
    if (state_ != State::Browse)
        return;
    runBeforeScroll();
    beforeInsert_ = current_;
    beforeInsertIndex_ = index_;
    buffer_ = db::Row(int(columns_->size()));
    modified_ = false;
    if (!tableMode_) {
        rows_.push_back(buffer_);
        index_ = int(rows_.size()) - 1;
        emit rowsReset();
    }
    state_ = State::Insert;
    scrolled();
}

// Editing an empty dataset starts an insert instead.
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

// Cancelling an edit restores the row list entry from current_, since setValue mirrored the buffer
// there. Cancelling an insert removes the placeholder from the end and returns to the remembered
// row.
void Dataset::cancel()
{
    if (state_ == State::Edit) {
        buffer_.clear();
        modified_ = false;
        if (!tableMode_ && index_ >= 0)
            rows_[size_t(index_)] = *current_;
        setState(State::Browse);
        if (!tableMode_)
            emit rowsReset();
    } else if (state_ == State::Insert) {
        buffer_.clear();
        modified_ = false;
        if (!tableMode_) {
            rows_.pop_back();
            emit rowsReset();
        }
        setCurrent(beforeInsert_, beforeInsertIndex_);
        state_ = State::Browse;
        scrolled();
    }
}

// Only non-null buffer values are sent, so the table's defaults fill the rest. The key comes back
// through "returning" and is read as an int; insertRunner_, when set, runs the statement instead
// of the connection.
int Dataset::insertRow()
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (size_t i = 0; i < columns_->size(); ++i) {
        if (buffer_[int(i)].isNull())
            continue; // a new row sets nothing it was not given
        names << quoteIdentifier((*columns_)[i].name);
        marks << QStringLiteral("?");
        params << buffer_[int(i)];
    }
    const QString sql = QStringLiteral("insert into ") + table_ + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QStringLiteral(") returning ") +
                        key_;
    const db::ExecResult r = insertRunner_ ? insertRunner_(sql, params) : connection_.execute(sql, params);
    return r.returning.value(0).toInt();
}

// Compares the buffer with current_ column by column and matches the row by its stored key value.
// Nothing is sent when no column differs.
void Dataset::updateRow()
{
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < columns_->size(); ++i) {
        // Only what changed is written: columns no screen shows stay exactly as stored.
        if (sameValue(buffer_[int(i)], current_->value(int(i))))
            continue;
        sets << quoteIdentifier((*columns_)[i].name) + QStringLiteral(" = ?");
        params << buffer_[int(i)];
    }
    if (sets.isEmpty())
        return;
    params << current_->value(fieldIndex(key_));
    const db::ExecResult r =
        connection_.execute(QStringLiteral("update ") + table_ + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                                QStringLiteral(" where ") + key_ + QStringLiteral(" = ?"),
                            params);
    // Another user deleted the row meanwhile: say so rather than report a save that wrote nothing.
    if (r.affected == 0)
        throw std::runtime_error(
            QStringLiteral("O registo já não existe na base de dados: foi eliminado por outro utilizador")
                .toStdString());
}

// The before-post rules run after the key is zeroed and can still change the buffer. state_
// returns to Browse before the rows are read again, so value reads current_. If the saved key is
// not found, Relocate takes the highest key or the last row. Otherwise the old index is clamped,
// so index 9 with 9 rows left gives 8; in table mode, after an insert, the highest key is taken
// regardless.
void Dataset::post()
{
    if (!isEditing())
        return;
    const int k = fieldIndex(key_);
    if (state_ == State::Insert && k >= 0)
        buffer_[k] = 0; // the database gives the new row its key
    for (auto &rule : beforePost_)
        rule(*this);
    if (state_ == State::Insert) {
        lastSavedKey_ = insertRow();
    } else {
        updateRow();
        lastSavedKey_ = current_->value(k).toInt();
    }
    buffer_.clear();
    modified_ = false;
    const bool inserted = state_ == State::Insert;
    state_ = State::Browse;

    // Read the rows again and come back to the saved one.
    if (tableMode_) {
        std::optional<db::Row> row;
        if (lastSavedKey_ != 0)
            row = fetchOne(key_ + QStringLiteral(" = ?"), QString(), {lastSavedKey_});
        if (!row && (afterPostMode_ == AfterPost::Relocate || inserted))
            row = fetchOne(QString(), key_ + QStringLiteral(" desc"), {});
        setCurrent(std::move(row));
    } else {
        readWhole();
        int at = -1;
        for (size_t i = 0; k >= 0 && i < rows_.size() && at < 0; ++i)
            if (rows_[i][k].toInt() == lastSavedKey_ && lastSavedKey_ != 0)
                at = int(i);
        if (at < 0 && !rows_.empty())
            at = afterPostMode_ == AfterPost::Relocate ? int(rows_.size()) - 1
                                                       : std::clamp(index_, 0, int(rows_.size()) - 1);
        setCurrent(at < 0 ? std::nullopt : std::optional<db::Row>(rows_[size_t(at)]), at);
        emit rowsReset();
    }
    for (auto &rule : afterPost_)
        rule(*this);
    scrolled();
}

// Deletes by key. Table mode moves to the next higher key, else the next lower one. Query mode
// drops the row locally without reading again, keeping the index or moving to the new last row:
// removing index 4 of 5 gives 3. No before-scroll rules run.
void Dataset::remove()
{
    if (state_ != State::Browse || isEmpty())
        return;
    const QVariant key = value(key_);
    connection_.execute(
        QStringLiteral("delete from ") + table_ + QStringLiteral(" where ") + key_ + QStringLiteral(" = ?"), {key});
    if (tableMode_) {
        auto row = fetchOne(key_ + QStringLiteral(" > ?"), key_, {key});
        if (!row)
            row = fetchOne(key_ + QStringLiteral(" < ?"), key_ + QStringLiteral(" desc"), {key});
        setCurrent(std::move(row));
    } else {
        rows_.erase(rows_.begin() + index_);
        const int at = rows_.empty() ? -1 : std::min(index_, int(rows_.size()) - 1);
        setCurrent(at < 0 ? std::nullopt : std::optional<db::Row>(rows_[size_t(at)]), at);
        emit rowsReset();
    }
    scrolled();
}

} // namespace tal
