// The numeric thematic map's command: the toolbar window's hidden RenderBtn.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// Paints the current variable as a numeric thematic map: statistics, class
// limits, the legend counts, the limit texts and the items sheet. A paint
// that fails leaves the previous map and its state, and says why once.
void RenderBtnClick(TForm1& form, vcl::TObject* Sender);

} // namespace census
