/*
 * Keeps a map's layer list and visible extent and turns them into pictures. Draw fits the extent
 * to a size through view(), paints the layers from the bottom up and then the labels; Image()
 * caches the result for the window, while the exports draw anew at a scale. Changes end in
 * invalidate(), which marks the cache stale and asks for a repaint, and the next Image() does the
 * work. drawing_ is set while Draw runs and changes what DrawShape, invalidate and Refresh do when
 * a handler calls them. Interactive drags are left to the MapWidget, which gets the mouse moves
 * and releases while one runs.
 */
#include "maplt/map.h"

#include "maplt/mapwidget.h"
#include "render.h"

#include <vcl/metafile.h>
#include <vcl/metafiledevice.h>
#include <vcl/qt/widgetmirror.h>
#include <win/path.h>

#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace maplt {

// ---- Layers ----------------------------------------------------------------

bool LayerCollection::Add(std::shared_ptr<MapLayer> layer)
{
    if (!layer || !layer->Valid()) return false;
    const bool first = layers_.empty();
    // A first layer of another file than the one the map held replaces the
    // base: the view goes to its full extent.
    const bool newBase = first && layer->File().compare(lastBaseFile_, Qt::CaseInsensitive) != 0;
    // Index 0 is the top layer and the last index the base, so adding shifts the indices of the
    // layers already there by one. `layer` is empty after the move; its file name had to be read
    // before.
    layers_.insert(layers_.begin(), std::move(layer));
    map_.layersChanged(first, newBase);
    return true;
}

void LayerCollection::Remove(int index)
{
    if (index < 0 || index >= Count())
        throw EMapError(
            QStringLiteral("Invalid layer index %1 (the map has %2 layers)").arg(index).arg(Count()));
    // Remembered when the last layer goes, so that Add can tell a reload of the same file, which
    // may keep the view, from a new base.
    if (layers_.size() == 1) lastBaseFile_ = layers_.back()->File();
    layers_.erase(layers_.begin() + index);
    map_.layersChanged(false);
}

void LayerCollection::Clear()
{
    if (!layers_.empty()) lastBaseFile_ = layers_.back()->File();
    layers_.clear();
    map_.layersChanged(false);
}

// With equal names the topmost layer wins. An unknown name gives null, whereas a bad index throws.
std::shared_ptr<MapLayer> LayerCollection::Item(const QString& name) const
{
    for (const auto& l : layers_)
        if (l->Name().compare(name, Qt::CaseInsensitive) == 0) return l;
    return nullptr;
}

std::shared_ptr<MapLayer> LayerCollection::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EMapError(
            QStringLiteral("Invalid layer index %1 (the map has %2 layers)").arg(index).arg(Count()));
    return layers_[std::size_t(index)];
}

// ---- Map -------------------------------------------------------------------

namespace {
// The share of the layers' width (and height) that the full extent leaves
// free on each side, so that the items at the layers' edge are drawn whole
// with their outlines in the window and in every picture of the view.
constexpr double kFullExtentMargin = 0.02;
} // namespace

struct TMapLT::View : ViewTransform {};

TMapLT::TMapLT(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner) { SetBounds(0, 0, 480, 296); }

TMapLT::~TMapLT()
{
    // The mirror paints from this object; it goes before the members do.
    delete Widget();
}

// The stored extent stays as it is; view() fits it to the new size.
void TMapLT::Resized()
{
    invalidate();
    vcl::TWinControl::Resized();
}

// Null when there is no widget or it is of another class, so callers test the result.
MapWidget* TMapLT::mapWidget() const { return dynamic_cast<MapWidget*>(Widget()); }

namespace {
// The front end shows every map with a MapWidget, repainted after each change.
[[maybe_unused]] const bool kMapMirror = vcl::qt::addWidgetMirror<TMapLT>(
    [](TMapLT& map, QWidget* parent) -> QWidget* { return new MapWidget(map, parent); });
} // namespace

TMapLT::View TMapLT::view(QSize size) const
{
    Rectangle e = hasExtent_ ? extent_ : FullExtent();
    if (e.Width() <= 0 && e.Height() <= 0) {
        // Nothing to fit (no layers, or a single point): one unit around it.
        const Point c = e.Center();
        e = {c.x - 0.5, c.Y + 0.5, c.x + 0.5, c.Y - 0.5};
    }
    View v;
    const Point c = e.Center();
    v.cx = c.x;
    v.cy = c.Y;
    v.halfW = size.width() / 2.0;
    v.halfH = size.height() / 2.0;
    // The larger ratio makes the whole extent fit, and the other direction shows more than asked.
    // An extent of 100 by 50 units in 400 by 400 pixels gives max(0.25, 0.125) = 0.25, so 100 by
    // 100 units are in view. A size of 0 is taken as 1 to avoid dividing by zero.
    v.unitsPerPixel =
        std::max(e.Width() / std::max(1, size.width()), e.Height() / std::max(1, size.height()));
    return v;
}

// What the window shows, not the stored extent_, so after SetExtent it can be larger than the
// rectangle that was set.
Rectangle TMapLT::Extent() const { return view(size()).visible(); }

void TMapLT::SetExtent(const Rectangle& r)
{
    // The corners may come in any order. Top takes the larger value because map y grows upwards.
    Rectangle n{std::min(r.Left, r.Right), std::max(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::min(r.Top, r.Bottom)};
    if (!std::isfinite(n.Left) || !std::isfinite(n.Right) || !std::isfinite(n.Top) ||
        !std::isfinite(n.Bottom))
        return;
    // A single point is ignored, which also makes the result of a cancelled TrackRectangle
    // harmless here. A rectangle flat in one direction is accepted, since view() takes its scale
    // from the other.
    if (n.Width() <= 0 && n.Height() <= 0) return;
    extent_ = n;
    hasExtent_ = true;
    invalidate();
}

Rectangle TMapLT::FullExtent() const
{
    Rectangle r{};
    for (int i = 0; i < Layers.Count(); ++i) r = r.United(Layers.Item(i)->Extent());
    // The factor is 1.04: layers 100 units wide get an extent of 104, with 2 free on each side.
    r.ScaleRectangle(1 + 2 * kFullExtentMargin);
    return r;
}

Point TMapLT::ToMapPoint(double x, double y) const
{
    const View v = view(size());
    // y is subtracted because pixels count downwards and map units upwards. With cx = 50, halfW =
    // 200 and 0.25 units per pixel, x = 0 gives 50 - 50 = 0.
    return {v.cx + (x - v.halfW) * v.unitsPerPixel, v.cy - (y - v.halfH) * v.unitsPerPixel};
}

QPointF TMapLT::FromMapPoint(Point p) const { return view(size()).toPixel(p.x, p.Y); }

double TMapLT::ToMapDistance(double pixels) const { return pixels * view(size()).unitsPerPixel; }

double TMapLT::FromMapDistance(double distance) const { return distance / view(size()).unitsPerPixel; }

// Does not return before the drag ends, and changes no extent itself. A tracker function, when
// set, takes the place of the widget.
Rectangle TMapLT::TrackRectangle()
{
    std::optional<QRectF> r;
    if (rectangleTracker)
        r = rectangleTracker();
    else if (MapWidget* w = mapWidget())
        r = w->trackRectangle();
    // No drag was made or it was broken off: the answer is a rectangle without size at the centre
    // of the view.
    if (!r) {
        const Point c = Extent().Center();
        return {c.x, c.Y, c.x, c.Y};
    }
    const QRectF n = r->normalized();
    const Point a = ToMapPoint(n.left(), n.top());
    const Point b = ToMapPoint(n.right(), n.bottom());
    return {a.x, a.Y, b.x, b.Y};
}

// OnEndDrag is called even when nothing moved or the drag was broken off, so each OnStartDrag has
// its partner; without an offset it reports the press position.
void TMapLT::Pan()
{
    if (OnStartDrag) OnStartDrag(this);
    std::optional<QPointF> offset;
    if (panTracker)
        offset = panTracker();
    else if (MapWidget* w = mapWidget())
        offset = w->trackPan();
    if (offset && !offset->isNull()) {
        const View v = view(size());
        Rectangle e = v.visible();
        // The extent moves against the pointer so that the map follows it: 40 pixels to the right
        // at 0.25 units per pixel take 10 from Left and Right. Downwards the sign turns, as map y
        // grows upwards.
        const double dx = offset->x() * v.unitsPerPixel, dy = offset->y() * v.unitsPerPixel;
        e.Left -= dx;
        e.Right -= dx;
        e.Top += dy;
        e.Bottom += dy;
        SetExtent(e);
    }
    if (OnEndDrag) {
        const QPoint end = pressAt_ + (offset ? offset->toPoint() : QPoint());
        OnEndDrag(this, this, end.x(), end.y());
    }
}

void TMapLT::FlashShape(const Feature& feature, int times)
{
    if (!feature.IsValid() || times <= 0) return;
    lastFlash_ = feature;
    flashCount_ += times;
    if (MapWidget* w = mapWidget()) w->flash(feature, times);
}

void TMapLT::DrawShape(const Feature& feature, const Symbol& symbol)
{
    if (!feature.IsValid()) return;
    // Called from a handler inside Draw, the shape goes to the painter in use, with that drawing's
    // size and scale, so it lands in the right place in exports too.
    if (drawing_) {
        drawing_->save();
        drawFeature(*drawing_, *feature.data(), feature.index(), symbol, view(drawSize_), drawScale_);
        drawing_->restore();
        return;
    }
    // Brings the cached image up to date first; otherwise a pending redraw would wipe out the
    // shape added below.
    Image();
    QPainter p(&image_);
    drawFeature(p, *feature.data(), feature.index(), symbol, view(size()), 1.0);
    p.end();
    // Does not go through invalidate(), which would mark the image stale and lose the shape. It
    // lasts until the next redraw.
    if (changed) changed();
    if (QWidget* w = Widget()) w->update();
}

void TMapLT::paintShape(QPainter& painter, const Feature& feature, const Symbol& symbol) const
{
    if (!feature.IsValid()) return;
    painter.save();
    drawFeature(painter, *feature.data(), feature.index(), symbol, view(size()), 1.0);
    painter.restore();
}

// During a drawing only the mark is set. A repaint asked for here would come back to the same
// handler again and again.
void TMapLT::invalidate()
{
    dirty_ = true;
    if (drawing_) return;
    if (changed) changed();
    if (QWidget* w = Widget()) w->update();
}

void TMapLT::Refresh()
{
    // A redraw asked for from inside the drawing (an after-draw handler)
    // would start the drawing again and again.
    if (drawing_) return;
    invalidate();
}

void TMapLT::layersChanged(bool firstLayerAdded, bool newBase)
{
    if (firstLayerAdded) {
        const Rectangle full = FullExtent();
        // The view is kept when the same base file is loaded again and the old extent still meets
        // it. It goes to the full extent when none was set, the base is another file, or the layer
        // would be out of sight.
        if (!hasExtent_ || newBase || !extent_.Intersects(full)) {
            extent_ = full;
            hasExtent_ = true;
        }
    }
    invalidate();
}

void TMapLT::Draw(QPainter& painter, QSize size, double scale)
{
    const View v = view(size);
    painter.fillRect(QRect(QPoint(0, 0), size), toQColor(BackColor));
    // Draw can run inside itself when a handler exports the view. The outer painter, size and
    // scale are put back by the destructor, so also when a layer or handler throws.
    QPainter* const outer = drawing_;
    const QSize outerSize = drawSize_;
    const double outerScale = drawScale_;
    drawing_ = &painter;
    drawSize_ = size;
    drawScale_ = scale;
    struct Restore {
        TMapLT& m;
        QPainter* p;
        QSize s;
        double k;
        ~Restore()
        {
            m.drawing_ = p;
            m.drawSize_ = s;
            m.drawScale_ = k;
        }
    } restore{*this, outer, outerSize, outerScale};
    // Bottom layer first; the handler may remove layers, so the list is copied.
    std::vector<std::shared_ptr<MapLayer>> layers;
    // The copy shares ownership, so a layer removed by a handler lives on and is still drawn and
    // labelled in this picture.
    for (int i = 0; i < Layers.Count(); ++i) layers.push_back(Layers.Item(i));
    for (int i = int(layers.size()) - 1; i >= 0; --i) {
        painter.save();
        drawLayer(painter, *layers[std::size_t(i)], v, scale);
        painter.restore();
        // A drawing made from inside the handler (an export of the view)
        // does not run the handler again.
        if (OnAfterLayerDraw && !outer) {
            painter.save();
            // i is the index at the start of the drawing; it may no longer fit Layers once a
            // handler has removed one. The save and restore around the call keep its pen, clip and
            // transform from the next layer.
            OnAfterLayerDraw(this, i, &painter);
            painter.restore();
        }
    }
    // Labels over everything, the top layer's first, none over another.
    LabelSpace space;
    for (const auto& layer : layers) drawLabels(painter, *layer, v, scale, space);
}

const QImage& TMapLT::Image()
{
    // Comparing the colour here gives a redraw after a change of BackColor alone, without a call
    // to invalidate().
    if (dirty_ || image_.size() != size() || BackColor != drawnBackColor_) {
        image_ = QImage(size(), QImage::Format_RGB32);
        // Cleared before Draw, so that an invalidate() from a handler leaves the image stale and
        // the next call draws it again.
        dirty_ = false;
        drawnBackColor_ = BackColor;
        QPainter p(&image_);
        Draw(p, size());
    }
    return image_;
}

// `scale` is also an output: zero, negative or NaN becomes 1 for the caller, who passes it on to
// Draw. 480 by 296 at 2.5 gives 1200 by 740, and a side is at least one pixel.
QSize TMapLT::scaledSize(double& scale) const
{
    if (!(scale > 0)) scale = 1.0;
    return {std::max(1, int(std::lround(size().width() * scale))),
            std::max(1, int(std::lround(size().height() * scale)))};
}

QImage TMapLT::RenderImage(double scale)
{
    const QSize s = scaledSize(scale);
    QImage img(s, QImage::Format_RGB32);
    QPainter p(&img);
    Draw(p, s, scale);
    p.end();
    return img;
}

QPicture TMapLT::RecordPicture(double scale)
{
    const QSize s = scaledSize(scale);
    QPicture pic;
    QPainter p(&pic);
    p.setClipRect(QRect(QPoint(0, 0), s));
    Draw(p, s, scale);
    p.end();
    return pic;
}

vcl::MetafilePicture TMapLT::RecordMetafile(double scale)
{
    const QSize s = scaledSize(scale);
    vcl::MetafilePaintDevice device(s);
    {
        // The inner block ends the painter before the recorded picture is taken from the device.
        QPainter p(&device);
        Draw(p, s, scale);
    }
    return device.picture();
}

// Type 1 writes a bitmap and type 0 an enhanced metafile. A failed write returns false with the
// reason in `why`, if given; an unknown type throws.
bool TMapLT::ExportMap(int type, const QString& file, double scale, QString* why)
{
    const QString path = win::resolvePath(file);
    if (type == 1) {
        QImageWriter writer(path, "BMP");
        if (writer.write(RenderImage(scale))) return true;
        if (why) *why = writer.errorString();
        return false;
    }
    if (type == 0) {
        vcl::TMetafile metafile;
        metafile.SetPicture(RecordMetafile(scale));
        try {
            metafile.SaveToFile(file, vcl::TMetafileFormat::Enhanced);
        } catch (const vcl::Exception& e) {
            if (why) *why = e.Message();
            return false;
        }
        return true;
    }
    throw EMapError(QStringLiteral("Invalid export type %1").arg(type));
}

void TMapLT::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Set before the inherited call, because the mouse handler it runs may start TrackRectangle or
    // Pan, and these need the press position and the button state.
    pressAt_ = QPoint(x, y);
    buttonDown_ = true;
    vcl::TWinControl::MouseDown(button, shift, x, y);
}

void TMapLT::MouseMove(vcl::TShiftState shift, int x, int y)
{
    if (MapWidget* w = mapWidget(); w && w->dragging()) {
        w->dragTo(QPoint(x, y));
        return;
    }
    vcl::TWinControl::MouseMove(shift, x, y);
}

void TMapLT::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Cleared before the widget is asked, since its waiting loop also ends on this flag. A release
    // that ends a drag does not reach the inherited handler.
    buttonDown_ = false;
    if (MapWidget* w = mapWidget(); w && w->dragging()) {
        w->endDrag(QPoint(x, y));
        return;
    }
    vcl::TWinControl::MouseUp(button, shift, x, y);
}

} // namespace maplt
