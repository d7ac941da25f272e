// Images, gauges and tabbed notebooks.
#pragma once

#include "vcl/stdctrls.h"

#include <memory>
#include <vector>

namespace vcl {

// A picture on a form. Canvas draws on the picture's bitmap; an empty image
// gets a white bitmap of the control's size first. Mouse events come with
// pixel coordinates of the control.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() { return &picture_; }
    // Raises EInvalidOperation when the picture holds a JPEG (only bitmaps
    // can be drawn on).
    TCanvas* Canvas();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    // With AutoSize the control takes the picture's size when one is loaded.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

private:
    void pictureChanged();
    TPicture picture_;
    bool stretch_ = false, transparent_ = false, center_ = false, autoSize_ = false;
};

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TGauge : public TGraphicControl {
public:
    explicit TGauge(TComponent* AOwner);
    int MinValue() const { return min_; }
    void SetMinValue(int v);
    int MaxValue() const { return max_; }
    void SetMaxValue(int v);
    int Progress() const { return progress_; }
    // Kept between MinValue and MaxValue.
    void SetProgress(int v);
    void AddProgress(int v) { SetProgress(progress_ + v); }
    int PercentDone() const;
    TGaugeKind Kind = gkHorizontalBar;
    TColor ForeColor = clBlack;
    TColor BackColor = clWhite;
    bool ShowText = true;

private:
    int min_ = 0, max_ = 100, progress_ = 0;
};

// One page of a tabbed notebook; controls of the page take it as parent.
class TTabPage : public TWinControl {
public:
    explicit TTabPage(TComponent* AOwner) : TWinControl(AOwner) { TabStop = false; }
};

using TPageChangeEvent = std::function<void(TObject* Sender, int NewTab, bool& AllowChange)>;

class TTabbedNotebook : public TWinControl {
public:
    // The tabs' height above the pages and the border around them, in pixels.
    static constexpr int TabHeight = 22;
    static constexpr int BorderWidth = 4;

    explicit TTabbedNotebook(TComponent* AOwner);
    // Tab captions; a page exists for each line.
    TStrings* Pages() { return &pages_; }
    int PageCount() const { return pages_.Count(); }
    // Throws EListError when out of range.
    TTabPage* Page(int index) const;
    int PageIndex() const { return pageIndex_; }
    // Shows another page (no event when set in code).
    void SetPageIndex(int v);
    QString ActivePage() const { return pageIndex_ >= 0 ? pages_.Strings(pageIndex_) : QString(); }
    void SetActivePage(const QString& caption);
    TPageChangeEvent OnChange;

    // The user picks a tab: OnChange may refuse; then the page shows and
    // OnClick runs.
    void UserSelectPage(int index);

    int ClientWidth() const override;
    int ClientHeight() const override;

protected:
    bool WantsSyntheticClick() const override { return false; }
    // The pages fill the client area.
    void Resized() override;

private:
    void syncPages();
    void fitPages();
    TStrings pages_;
    std::vector<TTabPage*> pageControls_;
    int pageIndex_ = -1;
};

} // namespace vcl
