/*
 * Builds the Portuguese message for a class count that a file with few units cannot have; an empty
 * string means that the count asked for stands.
 */
#include "common/ClassMenuRules.h"

#include "common/ClassLimits.h"

namespace census {

QString SmallTableMessage(int classes, int unitCount)
{
    if (AutomaticClassCount(classes, unitCount) == classes) return QString();
    // The item "3" writes the number of ranges with the digit first.
    static const char* const counts[] = {"", "", "2(duas)", "3(três)", "4(quatro)", "5(cinco)"};
    static const char* const countsOfItem3[] = {"", "", "(2)duas", "3(três)", "(4)quatro", "5(cinco)"};
    // The number of units is the index itself, so a message can be built only for 0 to 5 units.
    const QString units = QString::fromUtf8(counts[unitCount]);
    const QString ranges = QString::fromUtf8(classes == 3 ? countsOfItem3[unitCount] : counts[unitCount]);
    return QStringLiteral("Arquivo com ") + units +
           QStringLiteral(" unidades geográficas, só são permitidos ") + ranges + QStringLiteral(" faixas");
}

} // namespace census
