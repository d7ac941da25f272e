// The small buttons of the layer windows (back, help): the inserted layers
// (`Form28`), the layers to identify (`Form32`) and the selected items
// (`Form47`).
#pragma once
#include <QString>

namespace vcl {
class TForm;
class TSpeedButton;
} // namespace vcl

namespace census {

vcl::TSpeedButton* LayerWindowButton(vcl::TForm* form, const QString& name, const QString& hint,
                                     const QString& caption, int left, int top);

} // namespace census
