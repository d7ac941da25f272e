#include "shell/Toolbar.h"

#include <vcl/forms.h>

#include <map>

namespace census {

namespace {

// The toolbar window and its buttons found so far, by number.
struct ToolbarReach {
    vcl::TForm* window = nullptr;
    std::map<ToolbarButton, vcl::TSpeedButton*> buttons;
};

ToolbarReach& toolbarReach()
{
    static ToolbarReach reach;
    return reach;
}

} // namespace

void SetToolbarWindow(vcl::TForm* window)
{
    toolbarReach().window = window;
    // The buttons found belong to the previous window and must not be handed out for the new one.
    toolbarReach().buttons.clear();
}

vcl::TSpeedButton* toolbarButton(ToolbarButton button)
{
    std::map<ToolbarButton, vcl::TSpeedButton*>& found = toolbarReach().buttons;
    auto it = found.find(button);
    if (it != found.end()) return it->second;
    vcl::TSpeedButton* b = ToolbarNamedButton(QStringLiteral("SpeedButton%1").arg(int(button)));
    found[button] = b;
    return b;
}

vcl::TSpeedButton* ToolbarNamedButton(const QString& name)
{
    vcl::TForm* window = toolbarReach().window;
    if (auto* b = dynamic_cast<vcl::TSpeedButton*>(window->FindComponent(name))) return b;
    auto* b = new vcl::TSpeedButton(window);
    b->Name = name;
    b->SetParent(window);
    // Hidden, so a button made on demand does not show up on the strip.
    b->SetVisible(false);
    return b;
}

vcl::TMenuItem* ToolbarItem(const QString& name)
{
    vcl::TForm* window = toolbarReach().window;
    if (auto* i = dynamic_cast<vcl::TMenuItem*>(window->FindComponent(name))) return i;
    auto* i = new vcl::TMenuItem(window);
    i->Name = name;
    i->SetCaption(name);
    return i;
}

} // namespace census
