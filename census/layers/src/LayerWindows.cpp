/*
 * Builds the controls that the layer windows have in common, at fixed places. SetUpLayerListWindow
 * assembles a whole list window from the two button helpers and wires its events, then hands back
 * the controls for the form to keep in its own fields. The form's constructor passes in the action
 * to run on a choice and sets its own activation handler.
 */
#include "layers/LayerWindows.h"

#include "common/FormSupport.h"

#include <vcl/buttons.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

namespace census {

namespace {

// The layer-list window: its client area, the list shown under the prompt,
// and the row of back and help buttons under the list.
constexpr int kLayerListClientWidth = 250;
// The list ends at 24 + 100 = 124 and the button row starts at 130, which leaves 30 for the row
// within the height of 160.
constexpr int kLayerListClientHeight = 160;
constexpr int kLayerListPromptLeft = 8;
constexpr int kLayerListPromptTop = 6;
constexpr int kLayerListLeft = 8;
constexpr int kLayerListTop = 24;
constexpr int kLayerListWidth = 200;
constexpr int kLayerListHeight = 100;
// The list ends at 8 + 200 = 208; the side button runs from 214 to 214 + 28 = 242, inside the
// width of 250.
constexpr int kLayerListSideButtonLeft = 214;
constexpr int kLayerListButtonRowTop = 130;
constexpr int kLayerListBackLeft = 8;
constexpr int kLayerListHelpLeft = 36;

// The button beside a list: its top is the list's, its size one row's.
constexpr int kSideButtonTop = 24;
constexpr int kSideButtonWidth = 28;
constexpr int kSideButtonHeight = 25;

} // namespace

// The button comes back without a click handler; the caller sets it.
vcl::TSpeedButton* LayerWindowButton(vcl::TForm* form, const QString& name, const QString& hint,
                                     const QString& caption, int left, int top)
{
    auto* b = makeSpeedButton(form, form, name, left, top, hint);
    b->SetCaption(caption);
    return b;
}

vcl::TButton* LayerWindowSideButton(vcl::TForm* form, const QString& caption, const QString& hint, int left,
                                    vcl::TNotifyEvent click)
{
    // The form is the button's owner and frees it, so callers must not delete it.
    auto* b = new vcl::TButton(form);
    b->Name = QStringLiteral("Button3");
    b->SetParent(form);
    b->SetBounds(left, kSideButtonTop, kSideButtonWidth, kSideButtonHeight);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->OnClick = std::move(click);
    return b;
}

// Takes over the form's OnCreate for the centring, so a form that sets its own OnCreate afterwards
// must centre itself.
LayerListWindowParts SetUpLayerListWindow(vcl::TForm* form, const LayerListWindowLook& look,
                                          const vcl::TNotifyEvent& choose)
{
    form->SetBorderStyle(vcl::bsToolWindow);
    form->SetCaption(QStringLiteral("Camadas"));
    form->SetClientSize(kLayerListClientWidth, kLayerListClientHeight);
    LayerListWindowParts parts{};
    parts.prompt = makeLabel(form, form, QStringLiteral("label1"), look.prompt, kLayerListPromptLeft,
                             kLayerListPromptTop);
    parts.list = placedControl<vcl::TListBox>(form, form, look.listName, kLayerListLeft, kLayerListTop,
                                              kLayerListWidth, kLayerListHeight);
    // The list and the side button share one handler, so a single click on an entry already runs
    // the action. The button runs it again for the current entry.
    parts.list->OnClick = choose;
    parts.choose =
        LayerWindowSideButton(form, look.chooseCaption, look.chooseHint, kLayerListSideButtonLeft, choose);
    parts.back =
        LayerWindowButton(form, QStringLiteral("SpeedButton2"), QStringLiteral("Retorna à Tela Anterior"),
                          QStringLiteral("<"), kLayerListBackLeft, kLayerListButtonRowTop);
    parts.back->OnClick = [form](vcl::TObject*) { form->Close(); };
    // Enter presses the side button and Esc the back button.
    parts.choose->Default = true;
    parts.back->Cancel = true;
    parts.help = LayerWindowButton(form, QStringLiteral("SpeedButton6"), QStringLiteral("Ajuda"),
                                   QStringLiteral("?"), kLayerListHelpLeft, kLayerListButtonRowTop);
    // The topic is copied because the handler runs long after this call, when `look`, often a
    // temporary, is gone.
    const QString topic = look.helpTopic;
    parts.help->OnClick = [topic](vcl::TObject*) { OpenHelpFromAppDir(topic); };
    form->OnCreate = [form](vcl::TObject*) { CentreOnScreen(form); };
    return parts;
}

} // namespace census
