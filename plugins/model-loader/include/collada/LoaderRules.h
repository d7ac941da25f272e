#pragma once
// Rules of the loader's requests, as functions of values.
#include <QString>
#include <optional>

namespace collada {

constexpr int kMaxUrlLength = 1024;

// The URL as the loader keeps it: its first kMaxUrlLength characters.
QString cutUrl(const QString& url);

// Phases of a conversion's progress and the share of the whole load each covers.
enum ProgressPhase {
    kPhaseReadingXml = 0,       // 0 to 20
    kPhaseBuildingDocument = 1, // 20 to 25
    kPhaseImporting = 2,        // 25 to 90
};
// The percentage of the whole load for a phase's own percentage; none for
// an unknown phase.
std::optional<int> loadPercent(int phase, int percent);

// A queued request is too old when the frames since its stamp (unsigned
// 32-bit, so a stamp above the current frame counts as very old) exceed maxAge.
bool isAgedOut(quint32 stamp, quint32 currentFrame, quint32 maxAge);

} // namespace collada
