#pragma once
// What the importer found in a file before writing anything (CheckReport), and what it wrote
// (WriteReport).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tal::import {

/// Something in a row that keeps the whole file out of the catalogue.
struct RowProblem {
    qint64 row = 0; ///< as a spreadsheet numbers it: the header is row 1
    QString text;
};

/// One of the first rows as it will be imported.
struct PreviewRow {
    qint64 row = 0;
    QStringList cells;    ///< the texts of the file's columns that fill a field, in the file's order
    QStringList problems; ///< what keeps it out
    QStringList notes;    ///< descriptions the lists lack (added when the collector agrees)
};

/// Descriptions that one lookup list lacks.
struct MissingDescriptions {
    QString list;  ///< "País (lista PAIS)"
    QString table; ///< `pais`
    std::vector<QString> texts;
};

struct CheckReport {
    /// How many problems are listed at most; the rest are counted.
    static constexpr int kMaxListed = 500;
    /// How many rows the preview shows.
    static constexpr int kPreviewRows = 100;

    qint64 rows = 0;        ///< rows to import (blank rows and rows with every field empty left out)
    qint64 historyRows = 0; ///< of which with a history row
    qint64 problemCount = 0;
    qint64 rowsWithProblems = 0;
    int mappedColumns = 0;
    std::vector<RowProblem> problems;
    std::vector<MissingDescriptions> missing;
    std::vector<PreviewRow> preview;

    qint64 missingCount() const;
    /// "120 moedas para importar, 80 com uma linha de histórico.", and the descriptions to be added
    /// (what stands in the way is the refusal's to say).
    QString summary(bool addMissing, const QString &noun) const;
    /// Why nothing can be written (empty when everything can): problems, no column chosen, no row,
    /// or descriptions missing that the collector has not agreed to add. `noun` names the items.
    QString refusal(bool addMissing, const QString &noun) const;
};

struct WriteReport {
    qint64 items = 0;
    qint64 historyRows = 0;
    std::vector<std::pair<QString, qint64>> added; ///< per list, how many descriptions were added

    /// "Foram importadas 120 moedas, 80 com uma linha de histórico. …"
    QString summary(const QString &noun) const;
};

} // namespace tal::import
