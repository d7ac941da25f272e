// Why the program cannot read a file it needs, told to the user with what
// to do about it: a file that ships with the program (a template, a table)
// missing from the application folder, one that cannot be opened, a data
// table another program cut short.
#pragma once
#include <QFile>
#include <QString>

namespace census {

// Why `file` (which exists) could not be opened for reading.
QString UnreadableFileText(const QFile& file);

// Why the file `path`, which opened, was not read to its end while it was
// copied, and what to do.
QString UnfinishedReadText(const QString& path);

// Why the file `path`, shipped with the program, cannot be read, and what
// to do; empty when it can.
QString ShippedFileProblem(const QString& path);

// Why the table `table` in `folder` cannot be read as the painters read it
// (the database's message: missing, damaged, changed by another program);
// empty when it can.
QString TableReadProblem(const QString& folder, const QString& table);

// `message`, then `why` on a paragraph of its own (the message alone when
// there is no why).
QString WithReason(const QString& message, const QString& why);

} // namespace census
