#pragma once
// Rules of the loader's requests, as functions of values.
#include <QString>
#include <optional>
#include <vector>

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

// The queued request the worker takes next, by position: the first one
// stamped at or after currentFrame - 2 (unsigned 32-bit), else the one with
// the largest stamp (the earliest of equals). None for an empty queue.
std::optional<std::size_t> pickRequest(const std::vector<quint32>& stamps, quint32 currentFrame);

// Whether the URL names a ZUB file: it ends in ".zub", in any case.
bool isZubUrl(const QString& url);
// Whether the URL names a ".kmz" archive (any case) and no model inside it.
bool isBareArchiveUrl(const QString& url);
// Whether the URL names a COLLADA archive: it ends in ".zae", in any case.
bool isColladaArchiveUrl(const QString& url);
// The inner archive of a URL that names a model inside an archive inside
// another ("a.kmz/b.kmz/doc.dae" gives "b.kmz"), which is not read; none
// for any other URL.
std::optional<QString> archiveOfNestedArchive(const QString& url);

} // namespace collada
