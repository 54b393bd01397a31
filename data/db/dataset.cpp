#include "data/db/dataset.h"

#include "data/db/valuetext.h"

#include <QDate>

#include <limits>

namespace tal {

namespace {

bool fitsInt32(qint64 n)
{
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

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
        return QStringLiteral("\"%1\" não é um número: corrija o campo \"%2\" (por exemplo 1234,50)!!")
            .arg(typed, caption);
    case db::ColumnType::Date:
    case db::ColumnType::Timestamp: {
        if (parseDate(typed))
            return {};
        QString format = dateFormat();
        format.replace(QLatin1Char('M'), QLatin1Char('m')).replace(QLatin1Char('y'), QLatin1Char('a'));
        return QStringLiteral("\"%1\" não é uma data válida: corrija o campo \"%2\" (%3)!!")
            .arg(typed, caption, format);
    }
    default:
        return {};
    }
}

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
        int at = indexOfKey(key);
        if (at < 0 && !rows_.empty())
            at = std::clamp(index_, 0, int(rows_.size()) - 1);
        setCurrent(at < 0 ? std::nullopt : std::optional<db::Row>(rows_[size_t(at)]), at);
        emit rowsReset();
    }
    scrolled();
}

bool Dataset::isEmpty() const
{
    return tableMode_ ? !current_ && state_ != State::Insert : rows_.empty();
}

int Dataset::recordCount() const
{
    if (!tableMode_)
        return int(rows_.size()) - (state_ == State::Insert ? 1 : 0);
    return connection_.scalar(QStringLiteral("select count(*) from ") + table_).toInt();
}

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

QVariant Dataset::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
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

QString Dataset::caption(const QString &field) const
{
    const QString c = captions_.value(field.toUpper());
    return c.isEmpty() ? field : c;
}

void Dataset::checkTypedValues() const
{
    for (size_t i = 0; i < columns_->size(); ++i) {
        const db::Column &c = (*columns_)[i];
        const QVariant &v = buffer_[int(i)];
        // Editors hand over what they could not read as the text typed, so that it is not lost.
        if (v.isNull() || v.typeId() != QMetaType::QString)
            continue;
        const QString problem = typedValueProblem(c.type, v.toString(), caption(c.name));
        if (!problem.isEmpty())
            throw Warning(problem, c.name);
    }
}

void Dataset::checkStorable() const
{
    for (size_t i = 0; i < columns_->size(); ++i) {
        const db::Column &c = (*columns_)[i];
        const QVariant &v = buffer_[int(i)];
        if (v.isNull() || (c.type != db::ColumnType::Text && c.type != db::ColumnType::TextBlob))
            continue;
        const QString text = v.toString();
        const QString foreign = db::unrepresentableCp1252(text);
        if (!foreign.isEmpty())
            throw Warning(QStringLiteral("O campo \"%1\" tem caracteres que o catálogo não consegue guardar: %2\n"
                                         "Retire-os ou substitua-os antes de gravar!!")
                              .arg(caption(c.name), foreign),
                          c.name);
        const qsizetype limit = c.type == db::ColumnType::Text ? c.length : db::kMaxTextBlobLength;
        if (limit > 0 && text.size() > limit)
            throw Warning(QStringLiteral("O campo \"%1\" tem %2 caracteres; o catálogo guarda no máximo %3!!")
                              .arg(caption(c.name))
                              .arg(text.size())
                              .arg(limit),
                          c.name);
    }
}

int Dataset::indexOfKey(const QVariant &key) const
{
    const int k = fieldIndex(key_);
    for (size_t i = 0; k >= 0 && i < rows_.size(); ++i)
        if (sameValue(rows_[i][k], key))
            return int(i);
    return -1;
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
    if (i >= int(rows_.size()))
        return;
    runBeforeScroll();
    setCurrent(rows_[size_t(i)], i);
    scrolled();
}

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
        const int at = indexOfKey(key);
        if (at < 0)
            return false;
        runBeforeScroll();
        setCurrent(rows_[size_t(at)], at);
    }
    scrolled();
    return true;
}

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
    setState(State::Insert);
    scrolled();
}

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
        setState(State::Browse);
        scrolled();
    }
}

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

void Dataset::updateRow()
{
    QStringList sets;
    QStringList unchangedSince;
    QVariantList params;
    QVariantList oldValues;
    for (size_t i = 0; i < columns_->size(); ++i) {
        // Only what changed is written: columns no screen shows stay exactly as stored.
        if (sameValue(buffer_[int(i)], current_->value(int(i))))
            continue;
        const QString name = quoteIdentifier((*columns_)[i].name);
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
    const db::ExecResult r =
        connection_.execute(QStringLiteral("update ") + table_ + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                                QStringLiteral(" where ") + key_ + QStringLiteral(" = ? and ") +
                                unchangedSince.join(QStringLiteral(" and ")),
                            params);
    if (r.affected > 0)
        return;
    // Another user deleted the row meanwhile: say so rather than report a save that wrote nothing.
    if (connection_
            .scalar(QStringLiteral("select 1 from ") + table_ + QStringLiteral(" where ") + key_ +
                        QStringLiteral(" = ?"),
                    {key})
            .isNull())
        throw std::runtime_error(
            QStringLiteral("O registo já não existe na base de dados: foi eliminado por outro utilizador")
                .toStdString());
    throw StaleRow([this] {
        cancel();
        refresh();
    });
}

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
        lastSavedKey_ = current_->value(k).toInt();
    }
    buffer_.clear();
    modified_ = false;
    const bool inserted = state_ == State::Insert;
    setState(State::Browse);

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
        int at = lastSavedKey_ != 0 ? indexOfKey(lastSavedKey_) : -1;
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
