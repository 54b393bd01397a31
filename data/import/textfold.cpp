/*
 * Folds text for comparison. Plain ASCII text is lower-cased and its blanks simplified directly;
 * any other text is first decomposed so that its accents come off as separate marks.
 */
#include "data/import/textfold.h"

namespace tal::import {

QString foldedText(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    if (ascii) // the common case, without the cost of a decomposition
        return text.toLower().simplified();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    return bare.toCaseFolded().simplified();
}

QString foldedHeading(const QString &text)
{
    QString folded = foldedText(text);
    // "Cod. Pessoal" becomes "cod  pessoal", then simplified to "cod pessoal".
    for (QChar &c : folded)
        if (!c.isLetterOrNumber())
            c = QLatin1Char(' ');
    return folded.simplified();
}

} // namespace tal::import
