// The small files that keep the run's own records (the record of working
// copies, the run's hold of the data folder) cannot themselves be on a
// record: they are replaced through a draft beside them, written whole,
// flushed and renamed over them.
#pragma once
#include <QByteArray>
#include <QString>

namespace census {

// `bytes` written to `path` through a draft beside it (the name with
// ".novo") by the file layer's one writer (zufiles/DraftWrite.h), flushed
// to the disk and renamed over it, the draft removed when that fails: for
// the small files that keep the run's own records, which
// cannot themselves be on a record. A draft a run that died left is written
// anew. The system's error number, 0 when done.
int ReplaceThroughDraft(const QString& path, const QByteArray& bytes);
// The draft's path for `path`.
QString DraftPathOf(const QString& path);

} // namespace census
