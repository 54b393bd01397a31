/*
 * Puts the colour constants into style sheets: each @name is replaced by "rgb(r, g, b)", in a
 * fixed order, one name after another.
 */
#include "ui/look/colours.h"

namespace tal::look {

namespace {

QString css(const QColor &c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

QString styleSheet(QString sheet)
{
    return sheet.replace(QLatin1String("@accent"), css(kAccent))
        .replace(QLatin1String("@text"), css(kText))
        .replace(QLatin1String("@line"), css(kLine))
        .replace(QLatin1String("@footer"), css(kFooter));
}

} // namespace tal::look
