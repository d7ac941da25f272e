// Rules of a variable pick of the indicator window: the checks of the
// picked catalogue row in their order, the slot it goes to, and the texts
// of the slot's edit and of the sheet's result headings.
#pragma once
#include <QString>

#include <optional>

namespace census {

// The picked row: the level keys, the catalogue's table name (characters
// 200-234), data flag (243) and type flag (244).
struct PickCandidate {
    QString candidateLevelKey;
    QString indicatorLevelKey;
    QString tableName;
    QString dataFlag;
    QString typeFlag;
};

// The checks before the aggregation question: a refusal's message, a silent
// stop (no table name), or on.
struct PickCheck {
    std::optional<QString> refusal;
    bool stop = false;
};
PickCheck CheckPick(const PickCandidate& c);

// The question asked after the aggregation question, for a variable with
// values withheld by statistical secrecy (data flag "2"); none otherwise.
std::optional<QString> PickQuestion(const PickCandidate& c);

// The slot a pick goes to: the next one, or the last one in use when it is
// aggregated into it.
inline int PickSlot(int indicatorColumn, bool aggregate)
{
    return aggregate ? indicatorColumn : indicatorColumn + 1;
}
constexpr int kPickSlots = 5;
inline const QString kTooManyVariables = QStringLiteral("Ultrapassado o número de variáveis  ");
inline const QString kAggregateQuestion = QStringLiteral("Deseja agregar esta variável à anterior ? ");

// The slot edit's text: "Variável N - agregada", or the first 90
// characters of the row followed by "...".
QString SlotEditText(int slot, bool aggregated, const QString& rowText);

} // namespace census
