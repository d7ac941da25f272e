/*
 * Checks whether a variable may be used in an indicator and supplies the texts shown around that
 * choice. CheckPick gives the refusals, while PickQuestion separately asks for consent when some
 * values are withheld.
 */
#include "common/IndicatorPicks.h"

namespace census {

PickCheck CheckPick(const PickCandidate& c)
{
    // The first matching rule decides the message, so a level mismatch is reported ahead of the
    // variable's type.
    if (c.candidateLevelKey != c.indicatorLevelKey)
        return {QStringLiteral("Variável não pode ser utilizada para cálculo de indicador, pois tem base de "
                               "municípios diferentes"),
                false};
    if (c.typeFlag == QLatin1String("c"))
        return {QStringLiteral("Variável categorizada não pode ser utilizada para cálculo de indicador"),
                false};
    if (c.typeFlag == QLatin1String("s"))
        return {QStringLiteral("Variável não pode ser utilizada para cálculo de indicador"), false};
    // A blank table name is accepted with the second member set, before the data flag is looked
    // at.
    if (c.tableName.trimmed().isEmpty()) return {std::nullopt, true};
    if (c.dataFlag == QLatin1String("3"))
        return {QStringLiteral("Variável não pode ser utilizada para cálculo de indicador"), false};
    return {};
}

std::optional<QString> PickQuestion(const PickCandidate& c)
{
    if (c.dataFlag == QLatin1String("2"))
        return QStringLiteral(
            "Variável com alguns valores omitidos por sigilo estatístico, deseja utiliza-la ?");
    return std::nullopt;
}

QString SlotEditText(int slot, bool aggregated, const QString& rowText)
{
    if (aggregated) return QStringLiteral("Variável %1 - agregada").arg(slot);
    // The dots are added even when the text is shorter than 90 characters.
    return rowText.left(90) + QStringLiteral("...");
}

} // namespace census
