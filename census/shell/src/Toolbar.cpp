#include "shell/Toolbar.h"

#include "shell/StarterMap.h"

namespace census {

vcl::TSpeedButton* toolbarButton(ToolbarButton button)
{
    auto it = Form1->SpeedButtons.find(button);
    if (it != Form1->SpeedButtons.end()) return it->second;
    vcl::TSpeedButton* b = ToolbarNamedButton(QStringLiteral("SpeedButton%1").arg(int(button)));
    Form1->SpeedButtons[button] = b;
    return b;
}

vcl::TSpeedButton* ToolbarNamedButton(const QString& name)
{
    if (auto* b = dynamic_cast<vcl::TSpeedButton*>(Form1->FindComponent(name))) return b;
    auto* b = new vcl::TSpeedButton(Form1);
    b->Name = name;
    b->SetParent(Form1);
    b->SetVisible(false);
    return b;
}

vcl::TMenuItem* ToolbarItem(const QString& name)
{
    if (auto* i = dynamic_cast<vcl::TMenuItem*>(Form1->FindComponent(name))) return i;
    auto* i = new vcl::TMenuItem(Form1);
    i->Name = name;
    i->SetCaption(name);
    return i;
}

} // namespace census
