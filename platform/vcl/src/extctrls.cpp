/*
 * Implements an image control, a progress gauge and a tabbed notebook. The picture and the
 * notebook's list of captions report changes through OnChange callbacks, which bring size or pages
 * up to date. Setters that alter the display end in Changed, which refreshes the view.
 */
#include "vcl/extctrls.h"

#include <algorithm>

namespace vcl {

// ---- TImage --------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { pictureChanged(); };
}

// Members are destroyed after this body, so the callback is removed first to keep a late picture
// change from reaching a partly destroyed control.
TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::pictureChanged()
{
    // An empty picture has width 0 and leaves the size alone, so the control does not collapse.
    if (autoSize_ && picture_.Width() > 0) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    Changed();
}

TCanvas* TImage::Canvas()
{
    // An empty picture first gets a bitmap of the control's size, at least 1 by 1, so there is
    // something to draw on. Graphics of other kinds cannot be drawn on and throw.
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
}

void TImage::SetTransparent(bool v)
{
    transparent_ = v;
    Changed();
}

void TImage::SetCenter(bool v)
{
    center_ = v;
    Changed();
}

void TImage::SetAutoSize(bool v)
{
    autoSize_ = v;
    pictureChanged();
}

// ---- TGauge --------------------------------------------------------------------------------

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 100, 100); }

void TGauge::SetMinValue(int v)
{
    // The limits cannot cross: with a range of 0 to 100, a minimum of 200 is stored as 100. To
    // move the range up to 200 to 300, set the maximum first.
    min_ = std::min(v, max_);
    progress_ = std::max(progress_, min_);
    Changed();
}

void TGauge::SetMaxValue(int v)
{
    max_ = std::max(v, min_);
    progress_ = std::min(progress_, max_);
    Changed();
}

void TGauge::SetProgress(int v)
{
    v = std::clamp(v, min_, max_);
    if (v == progress_) return;
    progress_ = v;
    Changed();
}

int TGauge::PercentDone() const
{
    if (max_ == min_) return 0;
    // The 64-bit arithmetic keeps wide ranges from overflowing, and the result is rounded towards
    // zero: 25 in a range of 10 to 50 is 1500 / 40, giving 37.
    return int((qint64(progress_) - min_) * 100 / (qint64(max_) - min_));
}

// ---- TTabbedNotebook --------------------------------------------------------------------------

TTabbedNotebook::TTabbedNotebook(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 300, 250);
    // The callback must be in place before the first Add, since syncPages is what creates the
    // page.
    pages_.OnChange = [this] { syncPages(); };
    pages_.Add(QStringLiteral("Default"));
}

// Pages match captions by position: missing ones are added and surplus ones deleted at the end,
// then all are captioned anew. An index that no longer fits becomes 0, or -1 when no pages are
// left.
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
    for (size_t i = 0; i < pageControls_.size(); ++i) pageControls_[i]->SetCaption(pages_.Strings(int(i)));
    fitPages();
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

// Unlike SetPageIndex, a choice made by the user can be vetoed by OnChange, which runs while the
// old page is still current.
void TTabbedNotebook::UserSelectPage(int index)
{
    if (!Enabled() || index < 0 || index >= pages_.Count() || index == pageIndex_) return;
    bool allow = true;
    if (OnChange) OnChange(this, index, allow);
    if (!allow) {
        // Refreshes the view from the unchanged pageIndex_ after a refusal.
        Changed();
        return;
    }
    SetPageIndex(index);
    Click();
}

int TTabbedNotebook::ClientWidth() const { return std::max(0, Width() - 2 * BorderWidth); }
// The tab strip takes height only: 250 high with TabHeight 20 and BorderWidth 2 leaves 226.
int TTabbedNotebook::ClientHeight() const { return std::max(0, Height() - TabHeight - 2 * BorderWidth); }

void TTabbedNotebook::fitPages()
{
    for (TTabPage* p : pageControls_) p->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TTabbedNotebook::Resized()
{
    // Pages are fitted before the base call, so OnResize sees their new size.
    fitPages();
    TWinControl::Resized();
}

} // namespace vcl
