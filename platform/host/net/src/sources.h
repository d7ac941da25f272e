#pragma once
// The readers behind Fetcher: each fills `bytes` and answers a Fetcher::Error.
#include <QByteArray>
#include <QString>
#include <atomic>
#include "nuvra/net/fetcher.h"

namespace nuvra::net::detail {

constexpr qint64 kReadChunk = 64 * 1024;

int readLocalFile(const QString& path, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes);
int readArchiveEntry(const QString& archive, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes);
// The same from an archive's bytes (an archive fetched from the web).
int readArchiveEntry(const QByteArray& archive, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes);
int readWeb(const FetchParams& params, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes);

} // namespace nuvra::net::detail
