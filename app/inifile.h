#pragma once
// ini.ini: the TAB-separated table that names the database, read into the in-memory table
// dxMem_ini (one text field CAMINHO_BD of 250 characters).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tal::ini {

/// The one field of dxMem_ini, and its size in characters.
inline const QLatin1String kCaminhoBd("CAMINHO_BD");
constexpr int kCaminhoBdSize = 250;

/// A line of ini.ini that the table cannot take (a record with more values than the header has
/// names), or the file itself cannot be read.
class IniError : public std::runtime_error {
public:
    explicit IniError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

/// Reads ini.ini's content into the rows of dxMem_ini (the CAMINHO_BD of each record in file
/// order, a null string where the record leaves the field empty). False, with `rows` untouched,
/// when the content holds no line; otherwise `rows` is emptied and refilled record by record.
/// The bytes are Windows-1252 text. Throws IniError at a record with more values than the header
/// has names; `rows` then keeps the records stored before it.
bool parseInto(const QByteArray &content, QStringList &rows);

/// The rows parseInto gives an empty table; std::nullopt when the content holds no line.
std::optional<QStringList> parse(const QByteArray &content);

/// Cuts one line at TABs: no piece for an empty line, none after a TAB at the very end, an empty
/// piece between two TABs.
QList<QByteArray> pieces(const QByteArray &line);

/// Reads the whole file; throws IniError "Cannot open file "<full path>". <system reason>".
QByteArray readFile(const QString &path);

/// The in-memory table dxMem_ini.
class MemTable {
public:
    /// Loads ini.ini from `path`: emptied and refilled when the file holds at least one line.
    void load(const QString &path);
    /// CAMINHO_BD of the first row as text; empty when the table has no row.
    QString firstCaminhoBd() const;
    const QStringList &rows() const { return rows_; }

private:
    QStringList rows_;
};

} // namespace tal::ini
