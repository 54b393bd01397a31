#pragma once
// The two ways a dataset reads its rows, behind one interface. A record form over a whole table
// moves by key, one row at a time, so that a million rows are never read to show one; grids,
// histories and lookup lists read their statement whole and move by index. The dataset above
// keeps the states, the editing buffer and the rules; it asks its source only where rows are.

#include "data/db/fbclient.h"

#include <optional>

namespace tal {

/// Equal as stored values: a null equals only a null.
bool sameStoredValue(const QVariant &a, const QVariant &b);

/// A row made current and where it stands among the rows held (-1 when none are held).
struct RowPosition {
    std::optional<db::Row> row;
    int index = -1;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    /// Reads from the start; the first row, if any.
    virtual RowPosition open() = 0;
    /// The first or last row; nothing when there are no rows.
    virtual std::optional<RowPosition> end(bool last) = 0;
    /// The row after or before the one with `key` at `index`; nothing at either end.
    virtual std::optional<RowPosition> step(const QVariant &key, int index, bool forward) = 0;
    /// The row with this key; nothing when there is none.
    virtual std::optional<RowPosition> find(const QVariant &key) = 0;
    /// Row `i` of the rows held; nothing when there is no such row (or none are held).
    virtual std::optional<RowPosition> at(int i) const = 0;
    /// Reads again and comes back to `key`; where it no longer exists (or is null), to the last row
    /// when `orLast`, else to the source's nearest ground (the first row, or the same place).
    virtual RowPosition reread(const QVariant &key, int index, bool orLast) = 0;
    /// Where to stand after the row with `key` at `index` was deleted.
    virtual RowPosition afterDelete(const QVariant &key, int index) = 0;
    /// Exact number of rows in the database, without a pending new row.
    virtual int count() const = 0;

    /// The rows held, for grids; null when the source moves by key and holds none.
    virtual const std::vector<db::Row> *heldRows() const { return nullptr; }
    /// A grid shows the row being edited or inserted as it is typed.
    virtual void show(int /*index*/, const db::Row & /*row*/) {}
    /// Holds a new row at the end while it is inserted; its index (-1 when none are held).
    virtual int holdPending(const db::Row & /*row*/) { return -1; }
    virtual void dropPending() {}
    /// Forgets the rows held (the dataset closes); the columns stay known.
    virtual void clear() {}

    const db::Columns &columns() const { return *columns_; }

protected:
    std::shared_ptr<const db::Columns> columns_ = std::make_shared<db::Columns>();
};

/// A whole table ordered by its key, read one row at a time through the key's index.
class KeyedTable final : public RowSource {
public:
    KeyedTable(db::Connection &connection, QString table, QString key);

    RowPosition open() override;
    std::optional<RowPosition> end(bool last) override;
    std::optional<RowPosition> step(const QVariant &key, int index, bool forward) override;
    std::optional<RowPosition> find(const QVariant &key) override;
    std::optional<RowPosition> at(int) const override { return std::nullopt; }
    RowPosition reread(const QVariant &key, int index, bool orLast) override;
    RowPosition afterDelete(const QVariant &key, int index) override;
    int count() const override;

private:
    std::optional<RowPosition> fetchOne(const QString &where, const QString &order, const QVariantList &params);

    db::Connection &connection_;
    QString table_;
    QString key_;
};

/// Any statement's result, read whole and held.
class WholeResult final : public RowSource {
public:
    WholeResult(db::Connection &connection, QString sql, QVariantList params, QString key);

    RowPosition open() override;
    std::optional<RowPosition> end(bool last) override;
    std::optional<RowPosition> step(const QVariant &key, int index, bool forward) override;
    std::optional<RowPosition> find(const QVariant &key) override;
    std::optional<RowPosition> at(int i) const override;
    RowPosition reread(const QVariant &key, int index, bool orLast) override;
    RowPosition afterDelete(const QVariant &key, int index) override;
    int count() const override { return int(rows_.size()) - (pending_ ? 1 : 0); }

    const std::vector<db::Row> *heldRows() const override { return &rows_; }
    void show(int index, const db::Row &row) override;
    int holdPending(const db::Row &row) override;
    void dropPending() override;
    void clear() override;

private:
    void read();
    int indexOfKey(const QVariant &key) const;

    db::Connection &connection_;
    QString sql_;
    QVariantList params_;
    QString key_;
    std::vector<db::Row> rows_;
    bool pending_ = false;
};

} // namespace tal
