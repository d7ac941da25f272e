// The census program's map control (`TMapLT`): a stack of layers drawn with
// QPainter, the view's extent and its pixel-to-map conversion, the mouse
// tools that the control runs itself (rectangle tracking, pan), flash and
// overlay drawing, the control's events and the export of the drawn map.
//
// The model works without a window: it draws into its own image, and tests
// script the mouse tools. A view (MapWidget) shows the image on screen and
// feeds the mouse back.
#pragma once

#include "maplt/layer.h"
#include "maplt/types.h"

#include <QImage>
#include <QPicture>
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
    std::vector<std::shared_ptr<MapLayer>> layers_;  // [0] is the top
};

// Mouse buttons and shift state of the control's events (the class
// library's values).
enum MouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum ShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };

class TMapLT {
public:
    TMapLT();
    ~TMapLT();
    TMapLT(const TMapLT&) = delete;
    TMapLT& operator=(const TMapLT&) = delete;

    LayerCollection Layers{*this};

    // Size of the drawing area in pixels.
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    void setSize(int width, int height);

    // The shown map rectangle. Setting it shows at least the given rectangle
    // about its centre: the longer side fits the window, so the extent read
    // back may be larger in one direction. A rectangle without area (a click
    // without a drag) leaves the view as it is.
    Rectangle Extent() const;
    void setExtent(const Rectangle& r);
    // The rectangle around all layers.
    Rectangle FullExtent() const;

    TColor BackColor = RGB(255, 255, 255);
    // Cursor number shown over the map (0 default, -28 pointing, -31 pan).
    int MousePointer = 0;

    // Pixel position in the control to map point, and back.
    Point ToMapPoint(double x, double y) const;
    QPointF FromMapPoint(Point p) const;
    double ToMapDistance(double pixels) const;
    double FromMapDistance(double distance) const;

    // The user drags a rectangle; returns it in map units. Runs the view's
    // modal mouse loop (or the scripted tracker); without either it returns
    // an empty rectangle at the view's centre.
    Rectangle TrackRectangle();
    // The user drags the map; the extent follows the drag.
    void Pan();

    // Flashes a feature `times` times.
    void FlashShape(const Feature& feature, int times);
    // Draws a feature with a symbol over the drawn map. Inside AfterLayerDraw
    // it draws on the canvas being drawn; otherwise on the shown image, until
    // the next redraw.
    void DrawShape(const Feature& feature, const Symbol& symbol);
    // Draws a feature on `painter` at the control's current view, leaving
    // the map image alone (the view's flash).
    void paintShape(QPainter& painter, const Feature& feature, const Symbol& symbol) const;

    // Redraws the map (the view repaints; the image is drawn again).
    void Refresh();

    // The drawn map of the current view, drawn again when something changed.
    const QImage& Image();
    // Draws the map on any paint device of `size` pixels, the current extent
    // fitted to it; `scale` multiplies widths, markers and fonts.
    void Draw(QPainter& painter, QSize size, double scale = 1.0);
    // The drawn map as an image `scale` times the control's size.
    QImage RenderImage(double scale = 1.0);
    // The drawn map as a recorded list of drawing commands (lines, polygons,
    // texts) in pixels of a control `scale` times its size; replaying it on a
    // metafile canvas gives the vector picture.
    QPicture RecordPicture(double scale = 1.0);
    // Writes the current view to `file`: type 1 a bitmap (.bmp) image,
    // type 0 the recorded drawing commands (QPicture file). Returns false
    // when the file cannot be written.
    bool ExportMap(int type, const QString& file, double scale);

    // ---- Events --------------------------------------------------------
    std::function<void(int button, int shift, int x, int y)> MouseDown;
    std::function<void(int shift, int x, int y)> MouseMove;
    std::function<void(int button, int shift, int x, int y)> MouseUp;
    // After each layer is drawn, with its position and the canvas.
    std::function<void(int index, QPainter* canvas)> AfterLayerDraw;
    std::function<void()> StartDrag;
    std::function<void(int x, int y)> EndDrag;

    // ---- Seams for the on-screen view and for tests ---------------------
    // Supplies the pixel rectangle of a rectangle drag, or nothing when
    // the drag was abandoned.
    std::function<std::optional<QRectF>()> rectangleTracker;
    // Supplies the pixel offset of a pan drag (end minus start).
    std::function<std::optional<QPointF>()> panTracker;
    // Shows a flash on screen.
    std::function<void(const Feature&, int times)> flasher;
    // Called when the shown picture changed (the view repaints).
    std::function<void()> changed;

    // Feed the mouse (the view calls these; tests may too).
    void mouseDown(int button, int shift, int x, int y);
    void mouseMove(int shift, int x, int y);
    void mouseUp(int button, int shift, int x, int y);

    // Last flash request and the number of flashes so far (for the view
    // and for tests).
    Feature lastFlashed() const { return lastFlash_; }
    int flashCount() const { return flashCount_; }

    // Called by LayerCollection when the layer list changed.
    void layersChanged(bool firstLayerAdded);

private:
    struct View;
    View view(QSize size) const;
    void invalidate();

    QSize size_{480, 296};
    Rectangle extent_{};
    bool hasExtent_ = false;
    QImage image_;
    bool dirty_ = true;
    QPainter* drawing_ = nullptr;  // canvas while Draw runs
    double drawScale_ = 1.0;
    QSize drawSize_;
    Feature lastFlash_;
    int flashCount_ = 0;
};

}  // namespace maplt
