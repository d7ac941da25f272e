#include "vcl/extctrls.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vcl {

// ---- TImage --------------------------------------------------------------------------------

class ImageWidget : public QWidget {
public:
    ImageWidget(TImage* i, QWidget* parent) : QWidget(parent), image_(i) {}
    void paintEvent(QPaintEvent*) override
    {
        const TGraphic* g = image_->picture_.Graphic();
        if (!g || g->Empty()) return;
        QPainter p(this);
        QImage img = g->image();
        if (image_->transparent_) {
            // The bottom-left pixel's colour is see-through, as for bitmaps.
            QImage a = img.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = a.pixel(0, a.height() - 1);
            for (int y = 0; y < a.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(a.scanLine(y));
                for (int x = 0; x < a.width(); ++x)
                    if (line[x] == key) line[x] = 0;
            }
            img = a;
        }
        if (image_->stretch_)
            p.drawImage(rect(), img);
        else if (image_->center_)
            p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
        else
            p.drawImage(0, 0, img);
    }

private:
    TImage* image_;
};

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { pictureChanged(); };
}

TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::pictureChanged()
{
    if (autoSize_ && picture_.Width() > 0) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    if (QWidget* w = Widget()) w->update();
}

TCanvas* TImage::Canvas()
{
    if (!picture_.Graphic() || picture_.Graphic()->Empty()) {
        TBitmap* b = picture_.Bitmap();
        b->SetSize(std::max(1, Width()), std::max(1, Height()));
        return b->Canvas();
    }
    if (auto* b = dynamic_cast<TBitmap*>(picture_.Graphic())) return b->Canvas();
    throw EInvalidOperation(QStringLiteral("Can only modify an image if it contains a bitmap"));
}

void TImage::SetStretch(bool v)
{
    stretch_ = v;
    Changed();
    if (QWidget* w = Widget()) w->update();
}

void TImage::SetTransparent(bool v)
{
    transparent_ = v;
    if (QWidget* w = Widget()) w->update();
}

void TImage::SetCenter(bool v)
{
    center_ = v;
    if (QWidget* w = Widget()) w->update();
}

void TImage::SetAutoSize(bool v)
{
    autoSize_ = v;
    pictureChanged();
}

QWidget* TImage::CreateWidget(QWidget* parent) { return new ImageWidget(this, parent); }

// ---- TGauge --------------------------------------------------------------------------------

namespace {

class GaugeWidget : public QWidget {
public:
    GaugeWidget(TGauge* g, QWidget* parent) : QWidget(parent), gauge_(g) {}
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, toQColor(gauge_->BackColor));
        const int pct = gauge_->PercentDone();
        if (gauge_->Kind == gkHorizontalBar)
            p.fillRect(QRect(r.left(), r.top(), r.width() * pct / 100, r.height()),
                       toQColor(gauge_->ForeColor));
        else if (gauge_->Kind == gkVerticalBar)
            p.fillRect(
                QRect(r.left(), r.bottom() - r.height() * pct / 100, r.width(), r.height() * pct / 100),
                toQColor(gauge_->ForeColor));
        else if (gauge_->Kind == gkPie || gauge_->Kind == gkNeedle) {
            p.setBrush(toQColor(gauge_->ForeColor));
            p.drawPie(r, 90 * 16, -pct * 360 * 16 / 100);
        }
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (gauge_->ShowText && gauge_->Kind != gkPie && gauge_->Kind != gkNeedle) {
            // The text takes the bar's colour over the empty part and the
            // background's over the filled part.
            const QString text = QStringLiteral("%1%").arg(pct);
            p.setFont(gauge_->Font()->toQFont());
            p.setPen(toQColor(gauge_->ForeColor));
            p.drawText(rect(), Qt::AlignCenter, text);
            const QRect filled = gauge_->Kind == gkVerticalBar
                                     ? QRect(r.left(), r.bottom() - r.height() * pct / 100, r.width(),
                                             r.height() * pct / 100 + 1)
                                     : QRect(r.left(), r.top(), r.width() * pct / 100, r.height() + 1);
            p.setClipRect(filled);
            p.setPen(toQColor(gauge_->BackColor));
            p.drawText(rect(), Qt::AlignCenter, text);
        }
    }

private:
    TGauge* gauge_;
};

} // namespace

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 100, 100); }

void TGauge::SetMinValue(int v)
{
    min_ = std::min(v, max_);
    progress_ = std::max(progress_, min_);
    Changed();
    if (QWidget* w = Widget()) w->update();
}

void TGauge::SetMaxValue(int v)
{
    max_ = std::max(v, min_);
    progress_ = std::min(progress_, max_);
    Changed();
    if (QWidget* w = Widget()) w->update();
}

void TGauge::SetProgress(int v)
{
    v = std::clamp(v, min_, max_);
    if (v == progress_) return;
    progress_ = v;
    if (QWidget* w = Widget()) w->update();
}

int TGauge::PercentDone() const
{
    if (max_ == min_) return 0;
    return int((qint64(progress_) - min_) * 100 / (qint64(max_) - min_));
}

QWidget* TGauge::CreateWidget(QWidget* parent) { return new GaugeWidget(this, parent); }

// ---- TTabbedNotebook --------------------------------------------------------------------------

namespace {
constexpr int kTabHeight = 22;
constexpr int kBorder = 4;

class NotebookWidget : public QWidget {
public:
    explicit NotebookWidget(QWidget* parent) : QWidget(parent)
    {
        tabs = new QTabBar(this);
        tabs->setDrawBase(true);
        client = new QWidget(this);
        client->setAutoFillBackground(true);
    }
    void resizeEvent(QResizeEvent*) override
    {
        tabs->setGeometry(0, 0, width(), kTabHeight);
        client->setGeometry(kBorder, kTabHeight + kBorder, width() - 2 * kBorder,
                            height() - kTabHeight - 2 * kBorder);
    }
    QTabBar* tabs;
    QWidget* client;
};
} // namespace

TTabbedNotebook::TTabbedNotebook(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 300, 250);
    pages_.OnChange = [this] { syncPages(); };
    pages_.Add(QStringLiteral("Default"));
}

void TTabbedNotebook::syncPages()
{
    while (int(pageControls_.size()) < pages_.Count()) {
        auto* page = new TTabPage(this);
        page->SetParent(this);
        pageControls_.push_back(page);
    }
    while (int(pageControls_.size()) > pages_.Count()) {
        delete pageControls_.back();
        pageControls_.pop_back();
    }
    for (size_t i = 0; i < pageControls_.size(); ++i) {
        pageControls_[i]->SetCaption(pages_.Strings(int(i)));
        pageControls_[i]->SetBounds(0, 0, ClientWidth(), ClientHeight());
    }
    if (pageIndex_ >= pages_.Count() || pageIndex_ < 0) pageIndex_ = pages_.Count() > 0 ? 0 : -1;
    for (size_t i = 0; i < pageControls_.size(); ++i) pageControls_[i]->SetVisible(int(i) == pageIndex_);
    Changed();
}

TTabPage* TTabbedNotebook::Page(int index) const
{
    if (index < 0 || index >= int(pageControls_.size())) throw EListError(index);
    return pageControls_[size_t(index)];
}

void TTabbedNotebook::SetPageIndex(int v)
{
    if (v < 0 || v >= pages_.Count() || v == pageIndex_) return;
    pageIndex_ = v;
    for (size_t i = 0; i < pageControls_.size(); ++i) pageControls_[i]->SetVisible(int(i) == v);
    Changed();
}

void TTabbedNotebook::SetActivePage(const QString& caption)
{
    const int i = pages_.IndexOf(caption);
    if (i >= 0) SetPageIndex(i);
}

void TTabbedNotebook::UserSelectPage(int index)
{
    if (!Enabled() || index < 0 || index >= pages_.Count() || index == pageIndex_) return;
    bool allow = true;
    if (OnChange) OnChange(this, index, allow);
    if (!allow) {
        Changed();
        return;
    }
    SetPageIndex(index);
    Click();
}

int TTabbedNotebook::ClientWidth() const { return std::max(0, Width() - 2 * kBorder); }
int TTabbedNotebook::ClientHeight() const { return std::max(0, Height() - kTabHeight - 2 * kBorder); }

QWidget* TTabbedNotebook::ClientWidget() const
{
    auto* w = static_cast<NotebookWidget*>(Widget());
    return w ? w->client : nullptr;
}

QWidget* TTabbedNotebook::CreateWidget(QWidget* parent)
{
    auto* w = new NotebookWidget(parent);
    QObject::connect(w->tabs, &QTabBar::tabBarClicked, w,
                     [this](int i) { guarded([&] { UserSelectPage(i); }); });
    return w;
}

void TTabbedNotebook::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* w = static_cast<NotebookWidget*>(Widget());
    const QSignalBlocker block(w->tabs);
    while (w->tabs->count() > pages_.Count()) w->tabs->removeTab(w->tabs->count() - 1);
    for (int i = 0; i < pages_.Count(); ++i) {
        if (i >= w->tabs->count())
            w->tabs->addTab(pages_.Strings(i));
        else
            w->tabs->setTabText(i, pages_.Strings(i));
    }
    w->tabs->setCurrentIndex(pageIndex_);
    for (TTabPage* p : pageControls_) p->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

} // namespace vcl
