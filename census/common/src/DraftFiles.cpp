#include "common/DraftFiles.h"

#include <zufiles/DraftWrite.h>

#include <QFile>

#include <unistd.h>

namespace census {

namespace {

// The draft of a record file ends so.
constexpr char kDraftEnding[] = ".novo";

// The one name of a record file's draft.
std::string recordDraftName(const std::string& fileName, int attempt)
{
    return attempt == 0 ? fileName + kDraftEnding : std::string();
}

} // namespace

QString DraftPathOf(const QString& path) { return path + QLatin1String(kDraftEnding); }

int ReplaceThroughDraft(const QString& path, const QByteArray& bytes)
{
    // A draft a run that died left is written anew.
    ::unlink(QFile::encodeName(DraftPathOf(path)).constData());
    zufiles::DraftOptions options;
    options.draftName = recordDraftName;
    return zufiles::writeWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                                   std::size_t(bytes.size()), options)
        .error;
}

} // namespace census
