// A hint strip: a borderless 529 x 16 window filled by one panel (`Panel2`)
// that shows a text next to the pointer. The variable window, the category
// chooser and the map put their long texts in it (`Form58`, `Form59`,
// `Form60`).
#pragma once
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

class THintStrip : public vcl::TForm {
public:
    THintStrip(vcl::TComponent* AOwner, const QString& name, vcl::TColor colour, bool leftAligned);

    vcl::TPanel* Panel2;

    // Puts `text` in the panel at (left, top) with `width`; shows the strip
    // when the text is not empty and wider than `minWidth`, hides it otherwise.
    void ShowText(const QString& text, int left, int top, int width, int minWidth);
};

} // namespace census
