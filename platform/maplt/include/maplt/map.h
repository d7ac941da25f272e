// The census program's map control (`TMapLT`): a stack of layers drawn with
// QPainter, the view's extent and its pixel-to-map conversion, the mouse
// drags that the control runs itself (rectangle tracking, pan), flash and
// overlay drawing, the control's events and the export of the drawn map.
//
// It is a control of the census window layer (vcl::TWinControl): it owns its
// state and works without a screen, drawing into its own image, and tests
// script the drags. When its form is shown, its mirror (MapWidget) shows the
// image, the window layer brings the mouse back to MouseDown / MouseMove /
// MouseUp (and so to OnMouseDown / OnMouseMove / OnMouseUp), and the mirror
// runs the control's drags.
#pragma once

#include "maplt/layer.h"
#include "maplt/types.h"

#include <vcl/controls.h>
#include <vcl/metapicture.h>

#include <QImage>
#include <QPicture>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace maplt {

class TMapLT;
class MapWidget;

// The control's layer list. Position 0 is the top layer (the last added);
// the bottom layer is drawn first.
class LayerCollection {
public:
    explicit LayerCollection(TMapLT& map) : map_(map) {}

    int Count() const { return int(layers_.size()); }
    // Puts a valid layer on top; an invalid layer is refused (false).
    bool Add(std::shared_ptr<MapLayer> layer);
    // Throws EMapError outside 0..Count()-1.
    void Remove(int index);
    void Clear();
    // The layer whose name matches (any case); null when none does.
    std::shared_ptr<MapLayer> Item(const QString& name) const;
    // Throws EMapError outside 0..Count()-1.
    std::shared_ptr<MapLayer> Item(int index) const;

private:
    TMapLT& map_;
    std::vector<std::shared_ptr<MapLayer>> layers_; // [0] is the top
    QString lastBaseFile_;                          // the bottom layer's file when the map was last emptied
};

class TMapLT : public vcl::TWinControl {
public:
    // The drawing area is the control's bounds (480 x 296 to begin with).
    explicit TMapLT(vcl::TComponent* AOwner = nullptr);
    ~TMapLT() override;

    LayerCollection Layers{*this};

    // The shown map rectangle. Setting it shows at least the given rectangle
    // about its centre: the longer side fits the control, so the extent read
    // back may be larger in one direction. A rectangle without area (a click
    // without a drag) leaves the view as it is.
    Rectangle Extent() const;
    void SetExtent(const Rectangle& r);
    // The rectangle around all layers, with a small margin on each side:
    // shown, it holds every item whole, outlines included, however the
    // control's shape fits the layers.
    Rectangle FullExtent() const;

    // Background; the shown image follows a change at its next drawing.
    TColor BackColor = RGB(255, 255, 255);
    // Cursor shown over the map: a cursor number of the window layer
    // (0 default; -28 pointing and -31 pan are the program's own).
    int MousePointer() const { return Cursor(); }
    void SetMousePointer(int cursor) { SetCursor(cursor); }

    // Pixel position in the control to map point, and back.
    Point ToMapPoint(double x, double y) const;
    QPointF FromMapPoint(Point p) const;
    double ToMapDistance(double pixels) const;
    double FromMapDistance(double distance) const;

    // The user drags a rectangle from the point where the button went down;
    // returns it in map units. Without a screen (and no scripted tracker) it
    // returns an empty rectangle at the view's centre.
    Rectangle TrackRectangle();
    // The user drags the map; the extent follows the drag.
    void Pan();

    // Flashes a feature `times` times.
    void FlashShape(const Feature& feature, int times);
    // Draws a feature with a symbol over the drawn map. Inside
    // OnAfterLayerDraw it draws on the canvas being drawn; otherwise on the
    // shown image, until the next redraw.
    void DrawShape(const Feature& feature, const Symbol& symbol);
    // Draws a feature on `painter` at the control's current view, leaving
    // the map image alone (the flash).
    void paintShape(QPainter& painter, const Feature& feature, const Symbol& symbol) const;

    // Redraws the map (the screen repaints; the image is drawn again).
    void Refresh();

    // The drawn map of the current view, drawn again when something changed.
    const QImage& Image();
    // Draws the map on any paint device of `size` pixels, the current extent
    // fitted to it; `scale` multiplies widths, markers and fonts.
    void Draw(QPainter& painter, QSize size, double scale = 1.0);
    // The drawn map as an image `scale` times the control's size.
    QImage RenderImage(double scale = 1.0);
    // The drawn map as a recorded list of drawing commands (lines, polygons,
    // texts) in pixels of a control `scale` times its size.
    QPicture RecordPicture(double scale = 1.0);
    // The drawn map as a metafile's picture: filled polygons with their
    // brushes and outlines, lines, point symbols and labels in pixels of a
    // control `scale` times its size, cut at its edges.
    vcl::MetafilePicture RecordMetafile(double scale = 1.0);
    // Writes the current view to `file`: type 1 a bitmap (.bmp) image,
    // type 0 an enhanced metafile (whatever the file's name). Returns false
    // when the file cannot be written, with the reason in `why` when given;
    // throws EMapError for another type.
    bool ExportMap(int type, const QString& file, double scale, QString* why = nullptr);

    // ---- Events --------------------------------------------------------
    // Mouse: OnMouseDown, OnMouseMove and OnMouseUp of the control, with
    // pixel positions in the control.
    // After each layer is drawn, with its position and the canvas.
    std::function<void(vcl::TObject* Sender, int index, QPainter* canvas)> OnAfterLayerDraw;
    // Around a drag of the map (Pan).
    std::function<void(vcl::TObject* Sender)> OnStartDrag;
    std::function<void(vcl::TObject* Sender, vcl::TObject* Target, int X, int Y)> OnEndDrag;

    // Mouse input (from the screen or a test). While the control runs a
    // rectangle or pan drag, moves and the release belong to the drag and
    // raise no events.
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

    // ---- Seams for tests ------------------------------------------------
    // When set, they stand in for the user's drags on the screen.
    // The pixel rectangle of a rectangle drag, or nothing when abandoned.
    std::function<std::optional<QRectF>()> rectangleTracker;
    // The pixel offset of a pan drag (end minus start).
    std::function<std::optional<QPointF>()> panTracker;
    // Called when the shown picture changed.
    std::function<void()> changed;

    // Last flash request and the number of flashes so far.
    Feature lastFlashed() const { return lastFlash_; }
    int flashCount() const { return flashCount_; }

    // Where the mouse button went down last, and whether it is still down.
    QPoint pressPosition() const { return pressAt_; }
    bool buttonIsDown() const { return buttonDown_; }

    // Called by LayerCollection when the layer list changed; `newBase`: the
    // first layer added is another file than the map held before (the view
    // then shows its full extent).
    void layersChanged(bool firstLayerAdded, bool newBase = false);

protected:
    void Resized() override;
    bool WantsSyntheticClick() const override { return false; }

private:
    struct View;
    View view(QSize size) const;
    QSize size() const { return QSize(std::max(1, Width()), std::max(1, Height())); }
    // The control's size times `scale` (a scale that is not above 0 becomes 1).
    QSize scaledSize(double& scale) const;
    void invalidate();
    MapWidget* mapWidget() const;

    QPoint pressAt_;
    bool buttonDown_ = false;
    Rectangle extent_{};
    bool hasExtent_ = false;
    QImage image_;
    bool dirty_ = true;
    TColor drawnBackColor_ = 0;   // BackColor of image_
    QPainter* drawing_ = nullptr; // canvas while Draw runs
    double drawScale_ = 1.0;
    QSize drawSize_;
    Feature lastFlash_;
    int flashCount_ = 0;
};

} // namespace maplt
