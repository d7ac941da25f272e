// The set-up the layer windows share: the two layer-list windows
// ("Camadas": the inserted layers `Form28`, the layers to identify
// `Form32`), and the small buttons they and the selected items (`Form47`)
// carry: the button beside the list and the row of back and help buttons.
#pragma once
#include <QString>

#include <vcl/classes.h>

namespace vcl {
class TButton;
class TForm;
class TLabel;
class TListBox;
class TSpeedButton;
} // namespace vcl

namespace census {

// One of the small buttons under a layer window's list.
vcl::TSpeedButton* LayerWindowButton(vcl::TForm* form, const QString& name, const QString& hint,
                                     const QString& caption, int left, int top);

// The button beside a layer window's list (`Button3`), at `left` on the
// list's top, running `click`; an empty hint leaves it without one.
vcl::TButton* LayerWindowSideButton(vcl::TForm* form, const QString& caption, const QString& hint, int left,
                                    vcl::TNotifyEvent click);

// What sets one layer-list window apart: the prompt above its list, the
// list's name, the caption and hint of the button beside it, its help topic.
struct LayerListWindowLook {
    QString prompt;
    QString listName;
    QString chooseCaption;
    QString chooseHint;
    QString helpTopic;
};

// The controls the set-up makes.
struct LayerListWindowParts {
    vcl::TLabel* prompt;
    vcl::TListBox* list; // the list shown
    vcl::TButton* choose;
    vcl::TSpeedButton* back;
    vcl::TSpeedButton* help;
};

// Makes `form` a layer-list window: a small tool window "Camadas", centred
// on screen when made, with the prompt, the list shown, where a click and
// the button beside it both run `choose`, the back button that closes the
// window and the help button that opens the look's topic. The window's
// hidden lists and its activation are its own.
LayerListWindowParts SetUpLayerListWindow(vcl::TForm* form, const LayerListWindowLook& look,
                                          const vcl::TNotifyEvent& choose);

} // namespace census
