// How an inserted layer is drawn: by its kind of geometry, the colour the
// user chose, and for the named reference files their own marker font,
// style, label height and colour.
#pragma once
#include <maplt/symbol.h>

#include <QString>

namespace census {

struct InsertedLayerLook {
    maplt::Symbol symbol;
    QString labelField; // "" for none
    QString labelFont;  // "" for the layer's default
    maplt::TColor labelColor = 0;
    double labelHeight = 0;
};

// The look of an inserted layer of `shapeType` (a maplt::ShapeKind) read
// from the file `fileName` (any case), drawn in `chosen`, changing the
// layer's own symbol `base`.
InsertedLayerLook InsertedLayerLookFor(const maplt::Symbol& base, int shapeType, const QString& fileName,
                                       maplt::TColor chosen);

} // namespace census
