#include "vcl/buttons.h"

#include "vcl/forms.h"

#include <QBitmap>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace vcl {

namespace {

QIcon glyphIcon(const TBitmap& glyph, int numGlyphs)
{
    if (glyph.Empty()) return QIcon();
    const QImage& img = glyph.image();
    const int w = img.width() / std::max(1, numGlyphs);
    QImage first = img.copy(0, 0, w, img.height()).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = first.pixel(0, first.height() - 1);
    QPixmap pm = QPixmap::fromImage(first);
    pm.setMask(QBitmap::fromImage(first.createMaskFromColor(transparent, Qt::MaskInColor)));
    return QIcon(pm);
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 25, 25);
    glyph_.OnChange = [this] { Changed(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::updateExclusive()
{
    if (groupIndex_ == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (!b || b == this || b->groupIndex_ != groupIndex_) continue;
        if (down_ && b->down_) {
            b->down_ = false;
            b->Changed();
        }
        b->allowAllUp_ = allowAllUp_;
    }
}

void TSpeedButton::SetDown(bool v)
{
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    if (down_ && !allowAllUp_) return;
    down_ = v;
    if (v) updateExclusive();
    Changed();
}

void TSpeedButton::SetGroupIndex(int v)
{
    if (v == groupIndex_) return;
    groupIndex_ = v;
    if (v == 0) down_ = false;
    updateExclusive();
    Changed();
}

void TSpeedButton::SetAllowAllUp(bool v)
{
    allowAllUp_ = v;
    updateExclusive();
    Changed();
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    Changed();
}

void TSpeedButton::SetNumGlyphs(int v)
{
    numGlyphs_ = std::clamp(v, 1, 4);
    Changed();
}

void TSpeedButton::UserClick()
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Enabled() || !c->Visible()) return;
    if (groupIndex_ != 0) SetDown(!down_);
    Click();
}

QWidget* TSpeedButton::CreateWidget(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, b, [this](bool) {
        guarded([&] { UserClick(); });
        Changed(); // the widget toggled itself; show the model's state
    });
    return b;
}

void TSpeedButton::UpdateWidget()
{
    TGraphicControl::UpdateWidget();
    auto* b = static_cast<QToolButton*>(Widget());
    b->setCheckable(groupIndex_ != 0);
    b->setChecked(down_);
    b->setAutoRaise(flat_);
    b->setText(QString(text_).remove(QLatin1Char('&')));
    const QIcon icon = glyphIcon(glyph_, numGlyphs_);
    b->setIcon(icon);
    if (!icon.isNull()) b->setIconSize(QSize(glyph_.Width() / numGlyphs_, glyph_.Height()));
    if (icon.isNull())
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (text_.isEmpty())
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        b->setToolButtonStyle(Layout == blGlyphTop || Layout == blGlyphBottom ? Qt::ToolButtonTextUnderIcon
                                                                              : Qt::ToolButtonTextBesideIcon);
}

// ---- TBitBtn ------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner)
{
    glyph_.OnChange = [this] { Changed(); };
}

void TBitBtn::SetKind(TBitBtnKind v)
{
    kind_ = v;
    struct K {
        const char* caption;
        int result;
    };
    static const K kinds[] = {{"", mrNone},          {"OK", mrOk},       {"Cancel", mrCancel},
                              {"&Help", mrNone},     {"&Yes", mrYes},    {"&No", mrNo},
                              {"&Close", mrNone},    {"Abort", mrAbort}, {"&Retry", mrRetry},
                              {"&Ignore", mrIgnore}, {"&All", mrAll}};
    if (v != bkCustom) {
        SetCaption(QString::fromLatin1(kinds[v].caption));
        ModalResult = kinds[v].result;
        Default = v == bkOK || v == bkYes;
        Cancel = v == bkCancel || v == bkNo;
    }
    Changed();
}

void TBitBtn::Click()
{
    if (kind_ == bkClose) {
        if (TForm* f = GetParentForm(this)) f->Close();
        if (OnClick) OnClick(this);
        return;
    }
    TButton::Click();
}

void TBitBtn::UpdateWidget()
{
    TButton::UpdateWidget();
    auto* b = static_cast<QPushButton*>(Widget());
    b->setText(QString(text_).remove(QLatin1Char('&')));
    b->setIcon(glyphIcon(glyph_, NumGlyphs));
    if (!glyph_.Empty()) b->setIconSize(QSize(glyph_.Width() / std::max(1, NumGlyphs), glyph_.Height()));
}

} // namespace vcl
