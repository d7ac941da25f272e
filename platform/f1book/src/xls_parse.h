// Workbook parsing shared by the program and its reader process.
#pragma once

#include "f1book/files.h"

#include <QByteArray>
#include <QString>

namespace f1book {

QString readError(const QString& path, const QString& why);

// Parses in this process; throws EF1BookError.
LoadedSheet parseXls(const QString& path);

// The reply of a reader: an error text (empty on success), then the cells.
QByteArray serializeLoaded(const LoadedSheet& s, const QString& error);
// Throws EF1BookError with the reader's error, or for a malformed reply.
LoadedSheet deserializeLoaded(const QByteArray& bytes, const QString& path);

// parseXls with its result or error as a reply; for reader processes only
// (the parsed cells are not freed).
QByteArray parseXlsReply(const QString& path);
void limitResources();
bool writeAll(int fd, const QByteArray& bytes);

// The reader process: parses argv[1], writes the reply to stdout and ends.
int xlsReaderMain(int argc, char** argv);

} // namespace f1book
