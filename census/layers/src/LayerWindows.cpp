#include "layers/LayerWindows.h"

#include "common/FormSupport.h"

#include <vcl/buttons.h>

namespace census {

vcl::TSpeedButton* LayerWindowButton(vcl::TForm* form, const QString& name, const QString& hint,
                                     const QString& caption, int left, int top)
{
    auto* b = makeSpeedButton(form, form, name, left, top, hint);
    b->SetCaption(caption);
    return b;
}

} // namespace census
