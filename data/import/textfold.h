#pragma once
// How a collector's text is compared with the catalogue's: accents, letter case and extra blanks
// make no difference ("Colecção", "coleccao " and "COLECÇÃO" are one word).

#include <QString>

namespace tal::import {

/// `text` without accents, case-folded, its blanks trimmed and runs of them made one.
QString foldedText(const QString &text);

/// A column heading folded further: signs and punctuation count as blanks ("Cod. Pessoal",
/// "cod pessoal" and "COD_PESSOAL" are one heading).
QString foldedHeading(const QString &text);

} // namespace tal::import
