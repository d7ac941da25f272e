#include "common/SaveNames.h"

#include <win/path.h>

namespace census {

QString NameWithExtension(const QString& chosen, const QString& extension)
{
    const QString name = win::ExtractFileName(chosen);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString folder = chosen.left(chosen.size() - name.size());
    return folder + (dot < 0 ? name + QLatin1Char('.') : name.left(dot + 1)) + extension;
}

bool HasOtherExtension(const QString& chosen, const QString& extension)
{
    const QString name = win::ExtractFileName(chosen);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot + 1, 3).toUpper() != extension;
}

} // namespace census
