// The level's indicator table (ind_<level>.dbf) and dictionary as files:
// the records' codes and the indicator fields' layout read before anything
// is written, and the one write of an inclusion: the table through a copy
// that replaces it when complete, then the dictionary, both or neither.
#pragma once
#include "common/IndicatorInclusion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

namespace census {

struct IndicatorTableLayout {
    // Field 0 of every record, in the order of the index "cont".
    QStringList codes;
    // Width and decimals of fields 9-13.
    std::array<int, kIndicatorSlots> widths{};
    std::array<int, kIndicatorSlots> decimals{};
};

// The layout of `folder`\`table`, or the message that refuses it (the table
// cannot be read, or fields 9-13 are missing or not numeric).
std::variant<IndicatorTableLayout, QString> ReadIndicatorTable(const QString& folder, const QString& table);

// Writes the values into fields 9-13 of every record (records past the last
// item row get 0) in a copy of the table and the dictionary lines into a
// copy of the dictionary, then puts both copies in place. On any failure
// both files stay as they were and the message is returned.
std::optional<QString> WriteIndicatorFiles(const QString& folder, const QString& table,
                                           const QString& dictionary, const InclusionValues& values,
                                           const QList<QByteArray>& lines);

} // namespace census
