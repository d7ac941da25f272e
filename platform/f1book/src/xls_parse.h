// Workbook parsing shared by the program and its reader process.
#pragma once

#include "f1book/files.h"

#include <QByteArray>
#include <QString>

// Sanitizers reserve terabytes of address space for their shadow memory, so
// a reader built with one cannot start under a limit of its address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define F1BOOK_SANITIZED_READER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define F1BOOK_SANITIZED_READER 1
#endif
#endif

// The memory a reader process may take (MiB): its address space, or in a
// sanitized build its resident memory (the sanitizer ends it past that).
#define F1BOOK_READER_MEMORY_MIB 4096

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
// Bounds the memory of a reader process (nothing in a sanitized build, whose
// reader program sets the sanitizer's own limit).
void limitResources();
bool writeAll(int fd, const QByteArray& bytes);

// The reader process: parses argv[1], writes the reply to stdout and ends.
int xlsReaderMain(int argc, char** argv);

} // namespace f1book
