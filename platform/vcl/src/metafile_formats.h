// The two metafile formats, written from a picture and read into one with
// libUEMF: the placeable Windows metafile and the enhanced metafile.
// Readers check every record against the file's end and its own size
// before they take anything from it, and refuse a damaged file with
// MetafileDamage (metafile_records.h).
#pragma once

#include "vcl/metapicture.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vcl::metafile_io {

bool IsPlaceableWmf(QByteArrayView bytes);
bool IsEnhancedMetafile(QByteArrayView bytes);

// Coordinates of a Windows metafile are 16-bit: a picture beyond them is
// refused (EInvalidGraphic), as is a shape with more points than a record
// holds.
QByteArray WritePlaceableWmf(const MetafilePicture& picture);
QByteArray WriteEnhancedMetafile(const MetafilePicture& picture);

MetafilePicture ReadPlaceableWmf(QByteArrayView bytes);
MetafilePicture ReadEnhancedMetafile(QByteArrayView bytes);

} // namespace vcl::metafile_io
