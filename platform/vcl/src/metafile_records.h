// What the two metafile formats share: the writing of a picture's shapes as
// drawing records with only the state changes they need (RecordSink), the
// device context a reader plays the records into (Playback), and the
// refusal of a damaged file (MetafileDamage).
#pragma once

#include "vcl/metapicture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QTransform>

#include <array>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace vcl::metafile_io {

// A file the readers refuse: `reason` says what is wrong, in the words of
// the program's language.
class MetafileDamage : public std::runtime_error {
public:
    explicit MetafileDamage(const QString& reason);
    QString reason() const { return QString::fromUtf8(what()); }
};

// The records of one format. WriteShapes calls the state setters only when
// the next shape needs another state than the one in force.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void selectPen(const MetaPen& pen) = 0;
    virtual void selectBrush(const MetaBrush& brush) = 0;
    virtual void selectFont(const MetaFont& font) = 0;
    virtual void setTextColor(TColor colour) = 0;
    virtual void setBackgroundMode(bool opaque) = 0;
    virtual void setBackgroundColor(TColor colour) = 0;
    virtual void setPolyFillMode(bool winding) = 0;
    virtual void setTextAlign(std::uint16_t align) = 0;
    virtual void polygon(const MetaShape& shape) = 0;
    virtual void polyline(const MetaShape& shape) = 0;
    virtual void rectangle(const MetaShape& shape) = 0;
    virtual void ellipse(const MetaShape& shape) = 0;
    virtual void text(const MetaShape& shape) = 0;
};

void WriteShapes(const MetafilePicture& picture, RecordSink& sink);

// Colours of the formats (0x00BBGGRR, as TColor without system colours).
inline std::uint32_t colourRef(TColor c) { return std::uint32_t(ColorToRGB(c)) & 0xFFFFFFu; }

// Style numbers of the formats.
int penStyleNumber(TPenStyle style);
TPenStyle penStyleOf(int number);
// Brush style (solid 0, null 1, hatched 2) and hatch of a brush, and back.
std::pair<int, int> brushNumbers(TBrushStyle style);
TBrushStyle brushStyleOf(int style, int hatch);

// Bounds every reader keeps to: the file's size and the depth of saved
// states. Points and texts come from the file's bytes, so the picture a
// reader makes grows with the file.
inline constexpr qsizetype kMaxMetafileBytes = qsizetype(256) << 20;
inline constexpr int kMaxSavedStates = 1024;
inline constexpr int kMaxObjects = 65535;

// The device context a reader plays records into: the object table, the
// selected pen, brush and font, the text and background settings, the
// current position, the mapping from logical units to the picture's and
// the saved states; the drawing calls add shapes to `picture`.
class Playback {
public:
    // An object the pictures do not use (a palette, a region, a pattern
    // brush): it holds its slot.
    struct OtherObject {};
    using Object = std::variant<std::monostate, OtherObject, MetaPen, MetaBrush, MetaFont>;

    explicit Playback(int objectSlots);
    MetafilePicture picture;

    // Objects: at a given slot (EMF), or in the lowest free one (WMF).
    void setObject(std::uint32_t slot, Object object);
    void addObject(Object object);
    void selectObject(std::uint32_t slot);
    void selectStock(std::uint32_t stock);
    void deleteObject(std::uint32_t slot);

    TColor textColor = clBlack;
    bool opaque = true;
    TColor background = clWhite;
    bool winding = false;
    std::uint16_t align = mtaTop;
    QPoint position;

    // Mapping: window and viewport origins and extents under a mapping
    // mode, then an EMF's world transform before them.
    void setMapMode(int mode);
    void setWindowOrg(QPoint p);
    void setWindowExt(QSize s);
    void setViewportOrg(QPoint p);
    void setViewportExt(QSize s);
    void setWorldTransform(const QTransform& t);
    void modifyWorldTransform(const QTransform& t, int mode);
    void save();
    void restore(int relative);

    void polygon(const std::vector<QPointF>& points, const std::vector<int>& rings);
    void polyline(const std::vector<QPointF>& points);
    void lineTo(QPointF p);
    void moveTo(QPointF p);
    void rectangle(QPointF a, QPointF b);
    void ellipse(QPointF a, QPointF b);
    void text(QPointF at, const QString& text);
    void pixel(QPointF at, TColor colour);

private:
    struct State {
        MetaPen pen;
        MetaBrush brush;
        MetaFont font;
        TColor textColor;
        bool opaque;
        TColor background;
        bool winding;
        std::uint16_t align;
        QPoint position;
        int mapMode;
        QPoint windowOrg, viewportOrg;
        QSize windowExt, viewportExt;
        QTransform world;
    };
    State current() const;
    void apply(const State& s);
    QPoint map(QPointF p) const;
    int mapLength(int length) const;
    MetaShape shape(MetaShapeKind kind) const;

    std::vector<Object> objects_;
    MetaPen pen_;
    MetaBrush brush_;
    MetaFont font_;
    int mapMode_ = 1; // text: one logical unit is one unit of the picture
    QPoint windowOrg_, viewportOrg_;
    QSize windowExt_{1, 1}, viewportExt_{1, 1};
    QTransform world_;
    std::vector<State> saved_;
};

} // namespace vcl::metafile_io
