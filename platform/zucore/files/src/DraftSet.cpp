/*
 * Keeps finished drafts in order and leaves cleanup to DraftFile's destructor, which removes a
 * draft that was not placed, so dropping a pointer is enough.
 */
#include "zufiles/DraftSet.h"

#include <algorithm>
#include <utility>

namespace zufiles {

DraftSet::~DraftSet() { discardAll(); }

void DraftSet::keep(std::unique_ptr<DraftFile> draft)
{
    if (!draft) return;
    const std::string& target = draft->target();
    // Targets are compared after links were followed, so a link and its file count as the same
    // target.
    drafts_.erase(
        std::remove_if(drafts_.begin(), drafts_.end(),
                       [&](const std::unique_ptr<DraftFile>& kept) { return kept->target() == target; }),
        drafts_.end());
    drafts_.push_back(std::move(draft));
}

Failure DraftSet::placeAll(std::string* failedTarget)
{
    Failure failure;
    for (std::unique_ptr<DraftFile>& draft : drafts_) {
        if (draft->place()) continue;
        // Copied before discardAll() destroys the draft that holds it.
        failure = draft->failure();
        if (failedTarget) *failedTarget = draft->target();
        break;
    }
    discardAll();
    return failure;
}

void DraftSet::discardAll()
{
    // A placed draft's file stays; the others' drafts go with them.
    drafts_.clear();
}

} // namespace zufiles
