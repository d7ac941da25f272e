#include "collada/LoaderRules.h"

#include <cmath>
#include <string>
#include <zucore/zuReference.h>

namespace collada {

namespace {

struct PhaseShare {
    float factor;
    int offset;
};

constexpr PhaseShare kPhaseShares[] = {
    {0.2f, 0},   // reading the document's XML
    {0.05f, 20}, // building the document
    {0.65f, 25}, // importing into builders
};

} // namespace

QString cutUrl(const QString& url) { return url.left(kMaxUrlLength); }

std::optional<int> loadPercent(int phase, int percent)
{
    if (phase < 0 || phase >= int(std::size(kPhaseShares))) return std::nullopt;
    const PhaseShare& share = kPhaseShares[phase];
    return int(std::floor(float(percent) * share.factor + 0.5f)) + share.offset;
}

bool isAgedOut(quint32 stamp, quint32 currentFrame, quint32 maxAge)
{
    return quint32(currentFrame - stamp) > maxAge;
}

std::optional<std::size_t> pickRequest(const std::vector<quint32>& stamps, quint32 currentFrame)
{
    if (stamps.empty()) return std::nullopt;
    const quint32 threshold = currentFrame - 2u;
    std::size_t best = 0;
    // While the best is older than the threshold, a later, strictly newer
    // request replaces it.
    for (std::size_t i = 1; i < stamps.size() && stamps[best] < threshold; ++i)
        if (stamps[i] > stamps[best]) best = i;
    return best;
}

bool isZubUrl(const QString& url) { return url.endsWith(QLatin1String(".zub"), Qt::CaseInsensitive); }

bool isBareArchiveUrl(const QString& url)
{
    // The archive split of the one parser of references: an archive with
    // no member after it.
    std::string archive, member;
    return Qel::Core::zuSplitArchivePath(url.toStdString() + "/", archive, member) &&
           member.find_first_not_of("/\\") == std::string::npos;
}

bool isColladaArchiveUrl(const QString& url)
{
    return url.endsWith(QLatin1String(".zae"), Qt::CaseInsensitive);
}

std::optional<QString> archiveOfNestedArchive(const QString& url)
{
    // The archive split of the one parser of references, twice.
    std::string outer, member, inner, innerMember;
    if (!Qel::Core::zuSplitArchivePath(url.toStdString(), outer, member) ||
        !Qel::Core::zuSplitArchivePath(member, inner, innerMember))
        return std::nullopt;
    return QString::fromStdString(inner);
}

} // namespace collada
