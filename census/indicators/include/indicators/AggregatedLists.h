// The slot list windows of the indicator window (`TForm52` to `TForm56`,
// form variables `Form52` to `Form56`): one line per variable picked into
// slot 1 to 5, shown by the V buttons of the indicator window and of the
// indicator sheet.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <array>

namespace census {

class TAggregatedList : public vcl::TForm {
public:
    TAggregatedList(vcl::TComponent* AOwner, int slot);

    int Slot() const { return slot_; }
    vcl::TListBox* ListBox1; // the slot's variables, in the order of picking

    // Placed under the slot's V button and captioned after the slot edit.
    void FormActivate(vcl::TObject* Sender);
    // The indicator window's next activation is skipped.
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);

private:
    int slot_;
};

class TForm52 : public TAggregatedList {
public:
    explicit TForm52(vcl::TComponent* AOwner) : TAggregatedList(AOwner, 1) {}
};
class TForm53 : public TAggregatedList {
public:
    explicit TForm53(vcl::TComponent* AOwner) : TAggregatedList(AOwner, 2) {}
};
class TForm54 : public TAggregatedList {
public:
    explicit TForm54(vcl::TComponent* AOwner) : TAggregatedList(AOwner, 3) {}
};
class TForm55 : public TAggregatedList {
public:
    explicit TForm55(vcl::TComponent* AOwner) : TAggregatedList(AOwner, 4) {}
};
class TForm56 : public TAggregatedList {
public:
    explicit TForm56(vcl::TComponent* AOwner) : TAggregatedList(AOwner, 5) {}
};

extern TForm52* Form52;
extern TForm53* Form53;
extern TForm54* Form54;
extern TForm55* Form55;
extern TForm56* Form56;

// The list window of slot 1..5.
TAggregatedList* AggregatedList(int slot);
// The five windows hidden where shown.
void HideAggregatedLists();

} // namespace census
