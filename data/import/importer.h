#pragma once
// Importing a spreadsheet's rows into the catalogue, in two passes over the file, so that only
// one row is held at a time whatever the file's size: the check pass reads every row and finds
// every problem (a number or a date that is not one, text too long for its column or that
// Windows-1252 cannot hold, a row longer than the header, descriptions the lookup lists lack);
// the write pass, only when there is none, writes every row in one transaction with bound
// parameters, so that the catalogue takes all rows or none.

#include "data/db/fbclient.h"
#include "data/import/csvformat.h"
#include "data/import/importreport.h"
#include "data/import/importtarget.h"
#include "data/import/lookuplist.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tal::import {

struct CsvRecord;

/// Told how far a pass has gone (bytes of the file read, of `total`); returns false to stop it,
/// which then throws Abort.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class Importer {
public:
    Importer(db::Connection &connection, ImportTarget target, QString path);
    ~Importer();

    /// Reads the file's format and header, the catalogue's columns and lookup lists, and guesses
    /// which column fills which field. Throws Warning when the file cannot be imported at all (it
    /// is missing, empty, not text, or holds a header only).
    void open();

    const QString &path() const { return path_; }
    const CsvFormat &format() const { return format_; }
    const QStringList &headings() const { return headings_; }
    const ImportTarget &target() const { return target_; }
    /// For each column of the file, the field it fills (an index into target().fields), -1 for none.
    const std::vector<int> &mapping() const { return mapping_; }
    /// Another choice of fields; each field is filled by one column at most. A check must follow.
    void setMapping(std::vector<int> mapping);
    /// Whether descriptions the lists lack are added to them in the write (else they are refused).
    void setAddMissing(bool add) { addMissing_ = add; }
    bool addMissing() const { return addMissing_; }

    /// The check pass over the whole file. Throws Warning for a file that cannot be read as CSV.
    const CheckReport &check(const Progress &progress = {});
    const CheckReport &report() const { return report_; }
    /// Why the write would refuse, as CheckReport::refusal says; empty when it can go ahead.
    QString refusal() const;

    /// The write pass, after a check (run first when none was). Throws Warning when the check
    /// found problems or the file has changed since, db::DbError when the catalogue refuses a row;
    /// the catalogue is then as it was.
    WriteReport write(const Progress &progress = {});

private:
    struct Slot;
    struct RowValues;
    void plan();
    bool convert(const CsvRecord &record, RowValues &values, QStringList &problems, QStringList *notes);
    QVariant valueOf(const Slot &slot, const QString &text, QStringList &problems, QStringList *notes);
    bool catalogueNumbersItems();
    LookupList *listOf(const QString &table);

    db::Connection &connection_;
    ImportTarget target_;
    QString path_;
    CsvFormat format_;
    QStringList headings_;
    std::vector<int> mapping_;
    bool addMissing_ = false;
    db::Columns itemColumns_;
    db::Columns historyColumns_;
    std::vector<std::unique_ptr<LookupList>> lists_;
    std::vector<Slot> slots_;
    CheckReport report_;
    bool checked_ = false;
    qint64 checkedSize_ = -1;
    QDateTime checkedTime_;
};

} // namespace tal::import
