#pragma once
// Writes zip archives (".kmz") for tests.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace nuvra::net::fixtures {

using ZipEntry = std::pair<QString, QByteArray>; // name in the archive, bytes

// Compressed entries in the order given; false when the archive could not be written.
bool writeZip(const QString& path, const std::vector<ZipEntry>& entries);

} // namespace nuvra::net::fixtures
