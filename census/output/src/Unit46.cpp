/*
 * Lays out a page from two images, the page picture and a map picture placed over it, and joins
 * them into one image on request. FormCreate scales the form, then sizes it and the map area by
 * its width. PageImage reads the pictures the two controls hold at that moment and changes
 * neither.
 */
#include "output/Unit46.h"

#include "common/FormSupport.h"
#include "output/MapPage.h"
#include "shell/Unit7.h"

#include <QPainter>

namespace census {

TForm46* Form46 = nullptr;

namespace {
constexpr int kDesignWidth = 719, kDesignHeight = 557;
} // namespace

TForm46::TForm46(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form46");
    SetColor(vcl::clGray);
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    Image1 = makeClientImage(this, QStringLiteral("Image1"), true);
    Image2 = new vcl::TImage(this);
    Image2->Name = QStringLiteral("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(136, 24, 569, 425);
    Image2->SetStretch(true);
    Image2->SetTransparent(true);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
}

void TForm46::FormCreate(vcl::TObject*)
{
    ScaleToForm(this, 6);
    // Taken after scaling and before the resizing below: 719 gives 1.18 and a 460 by 350 map area.
    // The middle branch, widths 763 to 914, leaves Image2's size as scaled.
    const double r = Width() / 610.0;
    Image2->SetLeft(Image1->Left() + 10);
    if (r < 1.25) {
        SetWidth(Form7->Width() + 150);
        SetHeight(Form7->Height() + 250);
        Image2->SetWidth(460);
        Image2->SetHeight(350);
    } else if (r < 1.5) {
        SetWidth(Form7->Width() + 35);
        SetHeight(Form7->Height() + 35);
    } else {
        SetWidth(418);
        SetHeight(492);
        Image2->SetWidth(209);
        Image2->SetHeight(337);
    }
}

QImage TForm46::PageImage() const
{
    QImage page = Image1->Picture()->Graphic() ? Image1->Picture()->Graphic()->image() : QImage();
    // Without a page picture the result is a null image, which callers must expect; without a map
    // the page is returned bare.
    if (page.isNull()) return page;
    // QPainter cannot paint on an indexed image, so the copy gets a format it can use.
    page = page.convertToFormat(QImage::Format_RGB32);
    const vcl::TGraphic* map = Image2->Picture()->Graphic();
    if (map && !map->Empty()) {
        QPainter p(&page);
        // Image2's position and size on the form serve as page pixels, and the map is stretched to
        // that rectangle.
        p.drawImage(QRect(Image2->Left(), Image2->Top(), Image2->Width(), Image2->Height()),
                    WithTransparentBackground(map->image()));
    }
    return page;
}

} // namespace census
