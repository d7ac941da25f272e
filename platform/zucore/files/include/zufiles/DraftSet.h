// Drafts that take their files' names together, at the end of work that
// writes several files that belong together (a run that writes files
// beside its output, then the output): each draft is kept whole and
// synced beside its file, which keeps what it held until placeAll(). A set
// that ends with drafts it did not place removes them, so that work that
// failed leaves every file as it was.
#pragma once

#include "zufiles/DraftWrite.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zufiles {

class DraftSet {
public:
    DraftSet() = default;
    ~DraftSet(); // the drafts not placed go
    DraftSet(const DraftSet&) = delete;
    DraftSet& operator=(const DraftSet&) = delete;

    // Keeps a draft whose writes ended (DraftFile::endWrites), after the
    // drafts kept before; a draft of the same file kept before goes.
    void keep(std::unique_ptr<DraftFile> draft);
    // Places the drafts in the order kept. At the first that cannot take
    // its file's name: its failure, its file in `failedTarget` (when
    // given), and the drafts after it go; the files placed before it keep
    // their new bytes.
    Failure placeAll(std::string* failedTarget = nullptr);
    // Every draft goes; the files stay as they were.
    void discardAll();

    std::size_t size() const { return drafts_.size(); }

private:
    std::vector<std::unique_ptr<DraftFile>> drafts_;
};

} // namespace zufiles
