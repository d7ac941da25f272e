#pragma once
// Where the COLLADA conversion sends its progress and its failure notices:
// by default the loader of the process (its current request); tests and
// tools give their own.
#include <QByteArray>
#include <QString>

namespace Qel::Core {
class zuLoadContext;
struct zuReferenceTarget;
} // namespace Qel::Core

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
    // The bytes of a texture file, a document or a URL for the load of
    // `context` (each read once per load), as the one parser of references
    // resolved it (zuReference.h: its location, path, archive and member);
    // false when they cannot be had (the base has no fetcher).
    virtual bool fetch(Qel::Core::zuLoadContext* context, QByteArray& bytes,
                       const Qel::Core::zuReferenceTarget& target);

    // The notices that reach the loader of the process (nothing without one).
    static ImportNotices& loaderNotices();
};

// While it lives, the engine's reports raised on this thread (the COLLADA
// DOM's errors and warnings among them) become failure notices: errors
// code 0, warnings code 1, above the report level nothing. Reports of other
// threads keep their handler.
class RoutedReports {
public:
    explicit RoutedReports(ImportNotices& notices);
    ~RoutedReports();
    RoutedReports(const RoutedReports&) = delete;
    RoutedReports& operator=(const RoutedReports&) = delete;

private:
    ImportNotices* previousNotices;
    int (*previousHandler)(int, const char*);
};

} // namespace collada
