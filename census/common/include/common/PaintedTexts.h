// The texts a paint shows, as functions of values: the descriptions of code
// values in the items sheet, the limit texts of the class-limit store (which
// both legends lay out) and the count labels of the legend window.
#pragma once
#include "common/ClassLimits.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace census {

// The descriptions of the code list's lines (code in columns 1-15,
// description from column 17) by their code, blanks trimmed; the first line
// of a code holds.
QHash<QString, QString> CodeValueTexts(const QStringList& codeList);

// What the limit texts follow.
struct LimitTextInputs {
    int decimals = 0;        // the variable's decimals flag; 0: values stored in hundredths
    bool userRanges = false; // the user's ranges give the limits
    RangeValues ranges{};    // the user's ranges
    QString firstBoundText;  // the ranges window's first bound as it stands
    QString lowestValueText; // the first of the ascending value texts (empty: none)
    int unitCount = 0;       // units with a value
    ClassLimits breaks{};    // the renderer's limits of the paint
};

struct LimitTexts {
    // Class 1 lower and upper .. class 4 lower and upper, class 5 lower (the
    // class-limit store's Edit7 to Edit15).
    std::array<QString, 9> limits;
    // The ranges window's first bound, when the paint sets it.
    std::optional<QString> firstBound;
};

// The user's bounds, or the lowest value (0 for a negative or code value, or
// fewer than nine units) and the limits; an upper limit is the next lower
// limit less one step (0,01 in hundredths, 1 otherwise).
LimitTexts ComputeLimitTexts(const LimitTextInputs& in);

// The legend window's count labels.
struct CountLabels {
    std::array<QString, 6> classes; // "(n)" per class, index 1..shownClasses
    int shownClasses = 0;
    QString others;           // the count of the units outside the classes
    bool othersShown = false; // that count's label
    // Its row (title and box): shown or hidden; nothing leaves it as it is.
    std::optional<bool> othersRowShown;
};

// The user's ranges as counted before the limits (`rangeCounts`, their
// others being the rows they do not hold), or the counts by the limits. The
// others row shows with the user's ranges when rows lie outside them, and
// with the limits only when code values stand in for values: the same rule
// as the legend's rebuild after a new variable, so that a repaint of the
// same variable (another colour scheme) shows the same rows.
CountLabels ComputeCountLabels(const ClassCounts& rangeCounts, const ClassCounts& counts, int rows,
                               int classCount, bool userRanges, bool specialRows);

} // namespace census
