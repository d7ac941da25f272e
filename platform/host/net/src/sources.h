#pragma once
// The readers behind Fetcher: each fills `bytes` and answers a Fetcher::Error.
#include <QByteArray>
#include <QString>
#include <atomic>
#include "nuvra/net/fetcher.h"

namespace nuvra::net::detail {

constexpr qint64 kReadChunk = 64 * 1024;

// A local file (an archive's, for an entry) opened for reading, beneath the
// folder `beneath` when it is not null (FetchSource::beneath): a descriptor
// of a regular file, or -1 with the error in `failure`. `toldBytes` gets
// the size the file system tells (0 for a kernel file).
int openLocalFile(const QString& path, const QString& beneath, int& failure, qint64* toldBytes = nullptr);
int readLocalFile(const QString& path, const QString& beneath, qint64 maxBytes,
                  const std::atomic<bool>& canceled, QByteArray& bytes);
int readArchiveEntry(const QString& archive, const QString& beneath, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes);
// The same from an archive's bytes (an archive fetched from the web).
int readArchiveEntry(const QByteArray& archive, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes);
int readWeb(const FetchParams& params, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes);

} // namespace nuvra::net::detail
