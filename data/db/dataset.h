#pragma once
// The dataset behind every record form: one table's rows, a current row, and the states browse,
// edit and insert. Writes are made from the table's key with bound parameters, each committed at
// once. Rules attach to its events: before post (validation, derived values), after post
// (re-read and relocate) and after scroll (whatever depends on the current row).

#include "data/db/errors.h"
#include "data/db/fbclient.h"
#include "data/db/rowsource.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace tal {

/// `name` as a quoted SQL identifier: exactly that name, whatever its letters or signs.
QString quoteIdentifier(const QString &name);

/// A before-post rule refuses the row: it has told the user; the row keeps its state and values.
struct Refusal : Abort {};

/// What is wrong with `typed` as a value of a number or date column, as the warning says it (empty
/// when it reads). Editors hand over text they could not read as the text itself, and the save
/// refuses it with this message.
QString typedValueProblem(db::ColumnType type, const QString &typed, const QString &caption);

/// What is wrong with `text` as a value of the text column `column` (empty when it fits): more
/// characters than the column holds. Such a text is refused, never cut.
QString textLengthProblem(const db::Column &column, const QString &text, const QString &caption);

/// The value `text` typed into a column of `type` stands for: null when empty, the number or
/// date it reads as, else the text itself (the save then refuses it).
QVariant typedValue(db::ColumnType type, const QString &text);

class Dataset;

/// The dataset called `name` (its objectName) among `datasets`; null when there is none.
Dataset *datasetNamed(const std::vector<Dataset *> &datasets, const QString &name);
/// The names of `datasets`, in their order.
QStringList datasetNames(const std::vector<Dataset *> &datasets);

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    /// What follows a successful save.
    enum class AfterPost {
        Relocate, ///< re-run, then the saved row by key (the last row when the key came back 0)
        Rerun,    ///< re-run, staying on the saved row where it still exists
    };

    Dataset(db::Connection &connection, QString table, QString key, QObject *parent = nullptr);

    // --- opening -------------------------------------------------------------------------
    /// Opens over the whole table ordered by its key, moving by key: a million rows are never
    /// read to show one. The first row is current.
    void openTable();
    /// Opens over any statement, read whole (histories, lookup lists, grids). `params` bind its `?`.
    void openQuery(const QString &sql, const QVariantList &params = {});
    /// Re-runs as a detail: `sql` takes one parameter, the master's `masterField`, re-bound on
    /// every change of the master's current row.
    void openDetail(Dataset &master, const QString &masterField, const QString &sql);
    void close();
    /// Reads the rows again from the database; stays on the current key where it still exists.
    void refresh();

    // --- state and rows ------------------------------------------------------------------
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    bool isEmpty() const;
    /// Exact number of rows (a count query over a table moved through by key).
    int recordCount() const;
    bool hasCurrent() const { return current_.has_value(); }
    const QString &table() const { return table_; }
    /// The connection every read and write of this dataset goes through.
    db::Connection &connection() const { return connection_; }
    /// The table the next opening reads and every later write goes to (a grid whose table is chosen
    /// at run time). A name from outside the program's code arrives quoted (quoteIdentifier).
    void setTable(const QString &table) { table_ = table; }
    const QString &keyField() const { return key_; }
    const db::Columns &columns() const;
    int fieldIndex(const QString &field) const; ///< -1 when there is no such column
    const db::Column *column(const QString &field) const;

    /// The value shown for the current row: the edited one in edit or insert state.
    QVariant value(const QString &field) const;
    /// The value the current row had when it was read (null for a new row).
    QVariant oldValue(const QString &field) const;
    /// Sets a value of the current row; only in edit or insert state.
    void setValue(const QString &field, const QVariant &value);
    /// Whether any value was changed since the edit or insert began.
    bool isModified() const { return modified_; }
    /// The caption a collector knows a field by, for messages (the column's name when none is set).
    void setCaption(const QString &field, const QString &caption) { captions_.insert(field.toUpper(), caption); }
    QString caption(const QString &field) const;

    // Rows of a dataset read whole, for grids (one moved through by key holds only its current row).
    int rowCount() const;
    const db::Row &rowAt(int i) const { return (*source_->heldRows())[size_t(i)]; }
    int currentIndex() const { return index_; }

    // --- actions (each may throw db::DbError or Refusal) ----------------------------------
    void first();
    void prior();
    void next();
    void last();
    /// Makes row `i` of a dataset read whole current, finishing a pending row first.
    void moveTo(int i);
    /// Makes the row with this key current; false (and nothing moves) when there is none.
    bool locate(const QVariant &key);
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    /// Saves a changed pending row, abandons an untouched one (what navigation does first).
    void finishPending();

    // --- events --------------------------------------------------------------------------
    /// Before-post rules run in order after the new-row key rule; throw Refusal to stop the save.
    void addBeforePost(std::function<void(Dataset &)> rule) { beforePost_.push_back(std::move(rule)); }
    void setAfterPost(AfterPost mode) { afterPostMode_ = mode; }
    /// Extra after-post rules, after the re-read.
    void addAfterPost(std::function<void(Dataset &)> rule) { afterPost_.push_back(std::move(rule)); }
    /// Runs after every change of the current row (navigation, open, re-run, delete).
    void addAfterScroll(std::function<void(Dataset &)> rule) { afterScroll_.push_back(std::move(rule)); }
    /// Runs before the current row changes; may throw to stop the move (details finish their rows).
    void addBeforeScroll(std::function<void(Dataset &)> rule) { beforeScroll_.push_back(std::move(rule)); }
    /// Runs a write in place of a plain execute (for instance a check and the write in one
    /// transaction); it gets the statement and its values, and may throw Refusal.
    using WriteRunner = std::function<db::ExecResult(const QString &sql, const QVariantList &params)>;
    using InsertRunner = WriteRunner;
    /// For the insert of a new row.
    void setInsertRunner(WriteRunner runner) { insertRunner_ = std::move(runner); }
    /// For the update of a changed row (no rows touched: the row is stale or gone, as without one).
    void setUpdateRunner(WriteRunner runner) { updateRunner_ = std::move(runner); }
    /// For the delete of the current row.
    void setDeleteRunner(WriteRunner runner) { deleteRunner_ = std::move(runner); }
    /// The key the last successful save wrote (0 when the database did not give it back).
    int lastSavedKey() const { return lastSavedKey_; }

signals:
    /// A save begins: an editor still open hands over what is typed in it.
    void aboutToPost();
    /// The state, the current row or a value changed: bound controls refresh.
    void changed();
    /// Rows were added, removed or read again (grids reset).
    void rowsReset();

private:
    /// Opens over `source`: its first row current, in browse state.
    void open(std::unique_ptr<RowSource> source);
    void scrolled();
    void moveToEnd(bool toLast);
    void step(bool forward);
    /// Makes `to` current, the before- and after-scroll rules around the move.
    void scrollTo(RowPosition to);
    void setCurrent(RowPosition at);
    /// Grids read the held rows again (nothing to say when none are held).
    void heldRowsChanged();
    void runBeforeScroll();
    /// Every change of state goes through here, and is announced (changed()).
    void setState(State s);
    int insertRow();
    void updateRow();
    /// Refuses (Warning) a value typed into a number or date column that is not one.
    void checkTypedValues() const;
    /// Refuses (Warning) text the catalogue cannot hold: characters outside Windows-1252, or more
    /// characters than the column takes.
    void checkStorable() const;

    db::Connection &connection_;
    QString table_;
    QString key_;
    std::unique_ptr<RowSource> source_;

    State state_ = State::Inactive;
    int index_ = -1; // the current row's place among the rows held (-1 when none are held)
    std::optional<db::Row> current_;
    db::Row buffer_; // the row being edited or inserted
    bool modified_ = false;
    std::optional<db::Row> beforeInsert_;
    int beforeInsertIndex_ = -1;
    int lastSavedKey_ = 0;

    QHash<QString, QString> captions_;
    AfterPost afterPostMode_ = AfterPost::Relocate;
    WriteRunner insertRunner_;
    WriteRunner updateRunner_;
    WriteRunner deleteRunner_;
    std::vector<std::function<void(Dataset &)>> beforePost_;
    std::vector<std::function<void(Dataset &)>> afterPost_;
    std::vector<std::function<void(Dataset &)>> afterScroll_;
    std::vector<std::function<void(Dataset &)>> beforeScroll_;
};

} // namespace tal
