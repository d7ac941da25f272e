/*
 * Stretches forms and their controls from a base size of 610 by 466, places and hides forms, opens
 * help topics and builds controls at run time. ScaleToForm drives the scaling: it sets the form's
 * font through ScaledFontSize, then hands the untagged controls to ScaleBounds. The help functions
 * work through the process's current folder, which OpenHelpFromAppDir leaves at DataDir.
 */
#include "common/FormSupport.h"

#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <win/files.h>
#include <win/help.h>

#include <cmath>

namespace census {

// The threshold is tested first, so one above 1.5 leaves no range for size 10. With small 8 and
// threshold 1.2, a ratio of 1.0 gives 8, 1.3 gives 10 and 1.5 gives 12.
int ScaledFontSize(double ratio, int small, double threshold)
{
    return ratio < threshold ? small : ratio < 1.5 ? 10 : 12;
}

// Scales the current bounds, so a second call enlarges them again. Both edges are scaled and the
// size is taken as their difference, so controls that touch still touch after rounding. On a form
// 915 wide, left 100 and width 50 become edges 150 and 225, thus width 75.
void ScaleBounds(vcl::TControl* c, int width, int height)
{
    // Products in integers, the division in floating point, halves to even.
    auto sx = [&](int v) { return int(std::rint(double(v * width) / 610.0)); };
    auto sy = [&](int v) { return int(std::rint(double(v * height) / 466.0)); };
    const int left = sx(c->Left()), top = sy(c->Top());
    const int right = sx(c->Left() + c->Width()), bottom = sy(c->Top() + c->Height());
    c->SetBounds(left, top, right - left, bottom - top);
}

void ScaleToForm(vcl::TForm* form, int small, double threshold)
{
    // The font follows the width alone; the height counts only for the controls' bounds.
    const double ratio = form->Width() / 610.0;
    form->Font()->SetSize(ScaledFontSize(ratio, small, threshold));
    for (int i = 0; i < form->ComponentCount(); ++i) {
        // Components that are no controls, such as timers, give null here and are passed over. A
        // Tag other than 0 keeps a control at its own bounds.
        auto* c = dynamic_cast<vcl::TControl*>(form->Components(i));
        if (c && c->Tag == 0) ScaleBounds(c, form->Width(), form->Height());
    }
}

void CentreOnScreen(vcl::TForm* form)
{
    form->SetLeft((vcl::Screen->Width() - form->Width()) / 2);
    form->SetTop((vcl::Screen->Height() - form->Height()) / 2);
}

// Gives nothing for a null or hidden form, so a caller must test the result. The control itself
// must not be null, and its position is taken as relative to the form.
std::optional<QRect> ControlOnScreen(const vcl::TForm* form, const vcl::TControl* control)
{
    if (!form || !form->Visible()) return std::nullopt;
    return QRect(form->Left() + control->Left(), form->Top() + control->Top(), control->Width(),
                 control->Height());
}

void HideIfShown(vcl::TForm* form)
{
    if (form && form->Visible()) form->Hide();
}

void ChangeFolder(const QString& folder) { win::ChDir(folder); }

void OpenHelpTopic(const QString& topic) { vcl::Application->HelpJump(topic); }

void OpenHelpFromAppDir(const QString& topic)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    // The topic is opened with AppDir as the current folder. Afterwards the folder becomes
    // DataDir, whatever it was before the call.
    ChangeFolder(AppDir);
    OpenHelpTopic(topic);
    ChangeFolder(DataDir);
}

bool ContextHelp(const QString& topic)
{
    if (ContextHelpMode != 1) return false;
    // The mode serves for one topic: it is cleared before the help opens, so the next call returns
    // false until the mode is set again.
    ContextHelpMode = 0;
    OpenHelpFromAppDir(topic);
    return true;
}

vcl::TListBox* hiddenList(vcl::TWinControl* owner, const QString& name)
{
    return hiddenControl<vcl::TListBox>(owner, name);
}

vcl::TPanel* makePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name, int left,
                       int top, int width, int height)
{
    auto* p = new vcl::TPanel(owner);
    p->Name = name;
    p->SetParent(parent);
    p->SetBounds(left, top, width, height);
    // In the VCL a new name can also become the caption, so the caption is emptied after the name
    // is set.
    p->SetCaption(QString());
    return p;
}

vcl::TLabel* makeLabel(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name,
                       const QString& caption, int left, int top)
{
    auto* l = new vcl::TLabel(owner);
    l->Name = name;
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
}

vcl::TImage* makeClientImage(vcl::TForm* owner, const QString& name, bool stretch)
{
    auto* image = new vcl::TImage(owner);
    image->Name = name;
    image->SetParent(owner);
    image->SetAlign(vcl::alClient);
    image->SetStretch(stretch);
    return image;
}

vcl::TEdit* makeEdit(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name, bool visible)
{
    auto* e = new vcl::TEdit(owner);
    e->Name = name;
    e->SetParent(parent);
    e->SetVisible(visible);
    return e;
}

vcl::TButton* makeHintedButton(vcl::TForm* form, const QString& name, const QString& caption,
                               const QString& hint)
{
    auto* b = new vcl::TButton(form);
    b->Name = name;
    b->SetParent(form);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->ShowHint = true;
    return b;
}

vcl::TSpeedButton* makeSpeedButton(vcl::TComponent* owner, vcl::TWinControl* parent, const QString& name,
                                   int left, int top, const QString& hint)
{
    auto* b = new vcl::TSpeedButton(owner);
    b->Name = name;
    b->SetParent(parent);
    b->SetBounds(left, top, 25, 25);
    b->SetFlat(true);
    b->SetHint(hint);
    return b;
}

} // namespace census
