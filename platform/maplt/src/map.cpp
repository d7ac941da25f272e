#include "maplt/map.h"

#include "render.h"

#include <win/path.h>

#include <QPainter>

#include <cmath>

namespace maplt {

// ---- Layers ----------------------------------------------------------------

bool LayerCollection::Add(std::shared_ptr<MapLayer> layer)
{
    if (!layer || !layer->Valid())
        return false;
    const bool first = layers_.empty();
    layers_.insert(layers_.begin(), std::move(layer));
    map_.layersChanged(first);
    return true;
}

void LayerCollection::Remove(int index)
{
    if (index < 0 || index >= Count())
        throw EMapError(QStringLiteral("Invalid layer index %1 (the map has %2 layers)").arg(index).arg(Count()));
    layers_.erase(layers_.begin() + index);
    map_.layersChanged(false);
}

void LayerCollection::Clear()
{
    layers_.clear();
    map_.layersChanged(false);
}

std::shared_ptr<MapLayer> LayerCollection::Item(const QString& name) const
{
    for (const auto& l : layers_)
        if (l->Name().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    return nullptr;
}

std::shared_ptr<MapLayer> LayerCollection::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EMapError(QStringLiteral("Invalid layer index %1 (the map has %2 layers)").arg(index).arg(Count()));
    return layers_[std::size_t(index)];
}

// ---- Map -------------------------------------------------------------------

struct TMapLT::View : ViewTransform {};

TMapLT::TMapLT() = default;
TMapLT::~TMapLT() = default;

void TMapLT::setSize(int width, int height)
{
    const QSize s(std::max(1, width), std::max(1, height));
    if (s == size_)
        return;
    size_ = s;
    invalidate();
}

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
    v.unitsPerPixel = std::max(e.Width() / std::max(1, size.width()), e.Height() / std::max(1, size.height()));
    return v;
}

Rectangle TMapLT::Extent() const
{
    return view(size_).visible();
}

void TMapLT::setExtent(const Rectangle& r)
{
    Rectangle n{std::min(r.Left, r.Right), std::max(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::min(r.Top, r.Bottom)};
    if (!std::isfinite(n.Left) || !std::isfinite(n.Right) || !std::isfinite(n.Top) || !std::isfinite(n.Bottom))
        return;
    if (n.Width() <= 0 && n.Height() <= 0)
        return;
    extent_ = n;
    hasExtent_ = true;
    invalidate();
}

Rectangle TMapLT::FullExtent() const
{
    Rectangle r{};
    for (int i = 0; i < Layers.Count(); ++i)
        r = r.United(Layers.Item(i)->Extent());
    return r;
}

Point TMapLT::ToMapPoint(double x, double y) const
{
    const View v = view(size_);
    return {v.cx + (x - v.halfW) * v.unitsPerPixel, v.cy - (y - v.halfH) * v.unitsPerPixel};
}

QPointF TMapLT::FromMapPoint(Point p) const
{
    return view(size_).toPixel(p.x, p.Y);
}

double TMapLT::ToMapDistance(double pixels) const
{
    return pixels * view(size_).unitsPerPixel;
}

double TMapLT::FromMapDistance(double distance) const
{
    return distance / view(size_).unitsPerPixel;
}

Rectangle TMapLT::TrackRectangle()
{
    const std::optional<QRectF> r = rectangleTracker ? rectangleTracker() : std::nullopt;
    if (!r) {
        const Point c = Extent().Center();
        return {c.x, c.Y, c.x, c.Y};
    }
    const QRectF n = r->normalized();
    const Point a = ToMapPoint(n.left(), n.top());
    const Point b = ToMapPoint(n.right(), n.bottom());
    return {a.x, a.Y, b.x, b.Y};
}

void TMapLT::Pan()
{
    if (StartDrag)
        StartDrag();
    const std::optional<QPointF> offset = panTracker ? panTracker() : std::nullopt;
    if (offset && !offset->isNull()) {
        const View v = view(size_);
        Rectangle e = v.visible();
        const double dx = offset->x() * v.unitsPerPixel, dy = offset->y() * v.unitsPerPixel;
        e.Left -= dx;
        e.Right -= dx;
        e.Top += dy;
        e.Bottom += dy;
        setExtent(e);
    }
    if (EndDrag)
        EndDrag(int(std::lround(offset ? offset->x() : 0)), int(std::lround(offset ? offset->y() : 0)));
}

void TMapLT::FlashShape(const Feature& feature, int times)
{
    if (!feature.IsValid() || times <= 0)
        return;
    lastFlash_ = feature;
    flashCount_ += times;
    if (flasher)
        flasher(feature, times);
}

void TMapLT::DrawShape(const Feature& feature, const Symbol& symbol)
{
    if (!feature.IsValid())
        return;
    if (drawing_) {
        drawing_->save();
        drawFeature(*drawing_, *feature.data(), feature.index(), symbol, view(drawSize_), drawScale_);
        drawing_->restore();
        return;
    }
    Image();
    QPainter p(&image_);
    drawFeature(p, *feature.data(), feature.index(), symbol, view(size_), 1.0);
    p.end();
    if (changed)
        changed();
}

void TMapLT::paintShape(QPainter& painter, const Feature& feature, const Symbol& symbol) const
{
    if (!feature.IsValid())
        return;
    painter.save();
    drawFeature(painter, *feature.data(), feature.index(), symbol, view(size_), 1.0);
    painter.restore();
}

void TMapLT::invalidate()
{
    dirty_ = true;
    if (changed && !drawing_)
        changed();
}

void TMapLT::Refresh()
{
    // A redraw asked for from inside the drawing (an after-draw handler)
    // would start the drawing again and again.
    if (drawing_)
        return;
    invalidate();
}

void TMapLT::layersChanged(bool firstLayerAdded)
{
    if (firstLayerAdded) {
        const Rectangle full = FullExtent();
        if (!hasExtent_ || !extent_.Intersects(full)) {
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
    QPainter* const outer = drawing_;
    const QSize outerSize = drawSize_;
    const double outerScale = drawScale_;
    drawing_ = &painter;
    drawSize_ = size;
    drawScale_ = scale;
    struct Restore {
        TMapLT& m; QPainter* p; QSize s; double k;
        ~Restore() { m.drawing_ = p; m.drawSize_ = s; m.drawScale_ = k; }
    } restore{*this, outer, outerSize, outerScale};
    // Bottom layer first; the handler may remove layers, so the list is copied.
    std::vector<std::shared_ptr<MapLayer>> layers;
    for (int i = 0; i < Layers.Count(); ++i)
        layers.push_back(Layers.Item(i));
    for (int i = int(layers.size()) - 1; i >= 0; --i) {
        painter.save();
        drawLayer(painter, *layers[std::size_t(i)], v, scale);
        drawLabels(painter, *layers[std::size_t(i)], v, scale);
        painter.restore();
        if (AfterLayerDraw) {
            painter.save();
            AfterLayerDraw(i, &painter);
            painter.restore();
        }
    }
}

const QImage& TMapLT::Image()
{
    if (dirty_ || image_.size() != size_) {
        image_ = QImage(size_, QImage::Format_RGB32);
        dirty_ = false;
        QPainter p(&image_);
        Draw(p, size_);
    }
    return image_;
}

QImage TMapLT::RenderImage(double scale)
{
    if (!(scale > 0))
        scale = 1.0;
    const QSize s(std::max(1, int(std::lround(size_.width() * scale))),
                  std::max(1, int(std::lround(size_.height() * scale))));
    QImage img(s, QImage::Format_RGB32);
    QPainter p(&img);
    Draw(p, s, scale);
    p.end();
    return img;
}

QPicture TMapLT::RecordPicture(double scale)
{
    if (!(scale > 0))
        scale = 1.0;
    const QSize s(std::max(1, int(std::lround(size_.width() * scale))),
                  std::max(1, int(std::lround(size_.height() * scale))));
    QPicture pic;
    QPainter p(&pic);
    p.setClipRect(QRect(QPoint(0, 0), s));
    Draw(p, s, scale);
    p.end();
    return pic;
}

bool TMapLT::ExportMap(int type, const QString& file, double scale)
{
    const QString path = win::resolvePath(file);
    if (type == 1)
        return RenderImage(scale).save(path, "BMP");
    if (type == 0)
        return RecordPicture(scale).save(path);
    throw EMapError(QStringLiteral("Invalid export type %1").arg(type));
}

void TMapLT::mouseDown(int button, int shift, int x, int y)
{
    if (MouseDown)
        MouseDown(button, shift, x, y);
}

void TMapLT::mouseMove(int shift, int x, int y)
{
    if (MouseMove)
        MouseMove(shift, x, y);
}

void TMapLT::mouseUp(int button, int shift, int x, int y)
{
    if (MouseUp)
        MouseUp(button, shift, x, y);
}

}  // namespace maplt
