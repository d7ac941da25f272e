#pragma once
// Where the COLLADA conversion sends its progress and its failure notices:
// by default the loader of the process (its current request); tests and
// tools give their own.
#include <QString>

namespace collada {

class ImportNotices {
public:
    virtual ~ImportNotices() = default;
    // Progress in one of the loader's phases (ProgressPhase).
    virtual void progress(int phase, int percent) = 0;
    // A failed notice (FailureCode 0 or 1) for the current request.
    virtual void failure(int code, const QString& message) = 0;
    // Whether the load was cancelled (the walk stops at its next check).
    virtual bool aborted() const { return false; }

    // The notices that reach the loader of the process (nothing without one).
    static ImportNotices& loaderNotices();
};

} // namespace collada
