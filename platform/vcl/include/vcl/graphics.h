// Colours, fonts, pens, brushes, canvases and pictures of the window layer.
// Colours keep the Windows value $00BBGGRR; canvases draw into a QImage.
#pragma once

#include "vcl/classes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {

// ---- Geometry (right and bottom are exclusive, as in the class library) -----

struct TPoint {
    int x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    QRect toQRect() const { return QRect(Left, Top, Width(), Height()); }
    bool operator==(const TRect&) const = default;
};
inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }

// ---- Colours -----------------------------------------------------------------------

// $00BBGGRR; negative values (high bit set) are system colours; a high byte
// of 2 (palette-relative) is read as the plain colour.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clLtGray = 0xC0C0C0,
                 clDkGray = 0x808080, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clScrollBar = TColor(0x80000000), clBackground = TColor(0x80000001),
                 clActiveCaption = TColor(0x80000002), clMenu = TColor(0x80000004),
                 clWindow = TColor(0x80000005), clWindowFrame = TColor(0x80000006),
                 clMenuText = TColor(0x80000007), clWindowText = TColor(0x80000008),
                 clCaptionText = TColor(0x80000009), clHighlight = TColor(0x8000000D),
                 clHighlightText = TColor(0x8000000E), clBtnFace = TColor(0x8000000F),
                 clBtnShadow = TColor(0x80000010), clGrayText = TColor(0x80000011),
                 clBtnText = TColor(0x80000012), clBtnHighlight = TColor(0x80000014),
                 clInfoText = TColor(0x80000017), clInfoBk = TColor(0x80000018);

constexpr TColor RGB(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// A system colour becomes the classic Windows value; others their RGB part.
TColor ColorToRGB(TColor c);
QColor toQColor(TColor c);
TColor fromQColor(const QColor& c);
// "clWhite" for the sixteen basic colours (and the system names), otherwise
// "$" and eight upper-case hexadecimal digits.
QString ColorToString(TColor c);
// Accepts the names, "$00BBGGRR" and decimal numbers; throws EConvertError.
TColor StringToColor(const QString& s);

// ---- Fonts, pens, brushes ------------------------------------------------------------

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Font sizes are points; heights are pixels at Screen->PixelsPerInch (the
// class library's negative Height).
class TFont {
public:
    QString Name() const { return name_; }
    void SetName(const QString& v);
    int Size() const { return size_; }
    void SetSize(int v);
    int Height() const; // negative pixel height, as the class library reports it
    void SetHeight(int v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles v);
    void Assign(const TFont& other);
    bool operator==(const TFont& o) const
    {
        return name_ == o.name_ && size_ == o.size_ && color_ == o.color_ && style_ == o.style_;
    }
    // The Qt font, with the family substituted for fonts this machine lacks,
    // sized for `ppi` pixels per inch (0: the screen's).
    QFont toQFont(int ppi = 0) const;
    std::function<void()> OnChange;

private:
    void changed();
    QString name_ = QStringLiteral("MS Sans Serif");
    int size_ = 8;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
};

// The installed family that stands in for a Windows font name
// ("MS Sans Serif", "Small Fonts", "Arial", "Courier New", ...).
QString substituteFamily(const QString& windowsName);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TGraphic;

// ---- Canvas ----------------------------------------------------------------------------

// Draws into a QImage owned elsewhere (a bitmap, an image control, a form).
// Text needs a QGuiApplication for its fonts; without one, text calls draw
// nothing and measure with an estimate.
class TCanvas {
public:
    explicit TCanvas(std::function<QImage*()> target = {});
    TFont Font;
    TPen Pen;
    TBrush Brush;
    TPoint PenPos;
    // The resolution text sizes are taken at (0: the screen's); a printer's
    // canvas has the printer's.
    int PixelsPerInch = 0;

    void FillRect(const TRect& r);
    // Filled with the brush and outlined with the pen; right/bottom exclusive.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    // Top-left at (x, y); the background is filled with the brush unless the
    // brush style is bsClear.
    void TextOut(int x, int y, const QString& text);
    void TextRect(const TRect& r, int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    void Draw(int x, int y, const TGraphic& g);
    void StretchDraw(const TRect& r, const TGraphic& g);
    void CopyRect(const TRect& dest, const TCanvas& src, const TRect& source);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);
    TRect ClipRect() const;

    QImage* image() const { return target_ ? target_() : nullptr; }
    // Runs after each drawing operation (a mirrored control repaints).
    std::function<void()> OnChange;

private:
    void changed();
    int pixelHeight() const;
    std::function<QImage*()> target_;
};

// ---- Pictures ----------------------------------------------------------------------

class TGraphic : public TObject {
public:
    virtual int Width() const { return image_.width(); }
    virtual int Height() const { return image_.height(); }
    virtual bool Empty() const { return image_.isNull(); }
    virtual void LoadFromFile(const QString& fileName);
    virtual void SaveToFile(const QString& fileName) const = 0;
    const QImage& image() const { return image_; }
    void setImage(const QImage& img);
    virtual void Assign(const TGraphic& other) { setImage(other.image_); }
    std::function<void()> OnChange;

protected:
    void changed()
    {
        if (OnChange) OnChange();
    }
    QImage image_;
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    void SetWidth(int w);
    void SetHeight(int h);
    void SetSize(int w, int h);
    TCanvas* Canvas() { return &canvas_; }
    bool Transparent = false;
    void SaveToFile(const QString& fileName) const override; // BMP

private:
    TCanvas canvas_;
};

class TJPEGImage : public TGraphic {
public:
    int CompressionQuality = 90; // the class library's default
    void SaveToFile(const QString& fileName) const override;
};

// Holds one graphic, chosen by the file extension on load (.bmp, .jpg, .jpeg).
class TPicture : public TObject {
public:
    TPicture();
    ~TPicture() override;
    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(const TGraphic* g);
    // Makes the picture a bitmap (keeping the current image) and returns it.
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void Assign(const TPicture& other);
    void Clear();
    std::function<void()> OnChange;

private:
    void adopt(std::unique_ptr<TGraphic> g);
    std::unique_ptr<TGraphic> graphic_;
};

} // namespace vcl
