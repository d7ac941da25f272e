// Conventions every window of the program follows: screen scaling, centring,
// the context-help test of command handlers, and small control factories.
#pragma once
#include <vcl/buttons.h>
#include <vcl/extctrls.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QRect>
#include <QString>

#include <optional>

namespace census {

// Windows are designed for a 610 x 466 client area. Sets the window's font
// size from r = its width / 610 (`small` below `threshold`, 10 below 1.5,
// else 12) and scales every control whose tag is 0 by width / 610 and
// height / 466, rounding halves to even.
void ScaleToForm(vcl::TForm* form, int small = 8, double threshold = 1.25);
// The font size the rule gives for a ratio.
int ScaledFontSize(double ratio, int small = 8, double threshold = 1.25);
// Scales the bounds of one control (the rule above).
void ScaleBounds(vcl::TControl* control, int width, int height);
// (screen size - window size) div 2, rounding toward zero.
void CentreOnScreen(vcl::TForm* form);
// Hides `form` when it is shown (nothing for a window not made).
void HideIfShown(vcl::TForm* form);
// The rectangle on the screen of `control`, placed in `form`'s client area;
// none when the window is not made or hidden.
std::optional<QRect> ControlOnScreen(const vcl::TForm* form, const vcl::TControl* control);

// The test every command handler begins with: when context help is armed,
// opens `topic` of the help file (from AppDir, going back to DataDir
// afterwards) and returns true; the handler then does nothing else.
bool ContextHelp(const QString& topic);
// Opens a topic of the application's help file.
void OpenHelpTopic(const QString& topic);
// Opens `topic` as the help buttons do: the default cursor back, the topic
// opened from AppDir, DataDir current again afterwards.
void OpenHelpFromAppDir(const QString& topic);
// Changes into `folder`; a failure raises the input/output error.
void ChangeFolder(const QString& folder);

// Factories: a control owned by `owner`, placed in `parent`, named `name`.
// The hidden ones (hiddenControl<T>, hiddenList) are placed in their owner.
template <class T> T* hiddenControl(vcl::TWinControl* owner, const QString& name)
{
    auto* c = new T(owner);
    c->Name = name;
    c->SetParent(owner);
    c->SetVisible(false);
    return c;
}
vcl::TListBox* hiddenList(vcl::TWinControl* owner, const QString& name);
// A control owned by `owner`, placed in `parent` at these bounds.
template <class T>
T* placedControl(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name, int left, int top,
                 int width, int height)
{
    auto* c = new T(owner);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}
vcl::TPanel* makePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name, int left,
                       int top, int width, int height);
vcl::TLabel* makeLabel(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name,
                       const QString& caption, int left, int top);
// An image control filling `owner`'s client area.
vcl::TImage* makeClientImage(vcl::TForm* owner, const QString& name, bool stretch);
vcl::TEdit* makeEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name, bool visible);
vcl::TSpeedButton* makeSpeedButton(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name,
                                   int left, int top, const QString& hint);
// A button on `form` with its caption and a shown hint.
vcl::TButton* makeHintedButton(vcl::TForm* form, const QString& name, const QString& caption,
                               const QString& hint);

} // namespace census
