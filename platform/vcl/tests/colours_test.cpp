// A control's colour and its parent's: labels follow their parent's colour
// until a colour is set on them.
#include "vcl/vcl.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// A TColor keeps red in its lowest byte and blue in its third, so 0x0000FF is red and 0x800000 a
// dark blue.
constexpr TColor kGrey = 0x808080, kRed = 0x0000FF, kNavy = 0x800000;

class ParentColour : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        Application->CreateForm(form);
        // Coloured before anything is placed, so a label has a known grey to take over.
        form->SetColor(kGrey);
        panel = new TPanel(form);
        panel->SetParent(form);
    }
    void TearDown() override { ResetApplication(); }
    TLabel* label(TWinControl* parent)
    {
        // The form owns the label whatever its parent is; the parent alone decides which colour it
        // follows.
        auto* l = new TLabel(form);
        l->SetParent(parent);
        return l;
    }
    TForm* form = nullptr;
    TPanel* panel = nullptr;
};

TEST_F(ParentColour, ALabelTakesItsParentsColourWhenPlacedAndWhenTheParentChanges)
{
    TLabel* onForm = label(form);
    EXPECT_TRUE(onForm->ParentColor());
    EXPECT_EQ(onForm->Color(), kGrey);
    form->SetColor(kNavy);
    EXPECT_EQ(onForm->Color(), kNavy);
    // A label on a panel follows the panel, not the form.
    panel->SetColor(kRed);
    TLabel* onPanel = label(panel);
    // The panel was red before this label was placed, so the colour must come from placing it, not
    // from a later change.
    EXPECT_EQ(onPanel->Color(), kRed);
    form->SetColor(kGrey);
    EXPECT_EQ(onPanel->Color(), kRed);
    EXPECT_EQ(onForm->Color(), kGrey);
}

TEST_F(ParentColour, AColourSetOnTheLabelStopsItFollowingUntilParentColorIsSetAgain)
{
    TLabel* l = label(form);
    l->SetColor(kRed);
    EXPECT_FALSE(l->ParentColor());
    form->SetColor(kNavy);
    EXPECT_EQ(l->Color(), kRed);
    // Going back to the parent's colour takes its present navy at once, not the grey from before
    // the label had its own.
    l->SetParentColor(true);
    EXPECT_EQ(l->Color(), kNavy);
}

TEST_F(ParentColour, EditsMemosAndPanelsKeepTheirOwnColours)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    // Read before the form changes, so the test does not depend on which colour a panel starts
    // with.
    const TColor panelColour = panel->Color();
    form->SetColor(kNavy);
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(memo->Color(), clWindow);
    EXPECT_EQ(panel->Color(), panelColour);
}

TEST(BorderStyle, EditsAndMemosHaveABorderUnlessToldNone)
{
    ResetApplication();
    // Neither control has an owner or parent, so the border style is tested without a form.
    TEdit edit(nullptr);
    TMemo memo(nullptr);
    EXPECT_EQ(edit.BorderStyle(), bsSingle);
    EXPECT_EQ(memo.BorderStyle(), bsSingle);
    edit.SetBorderStyle(bsNone);
    memo.SetBorderStyle(bsNone);
    EXPECT_EQ(edit.BorderStyle(), bsNone);
    EXPECT_EQ(memo.BorderStyle(), bsNone);
    // An edit's border is single or none.
    edit.SetBorderStyle(bsSizeable);
    EXPECT_EQ(edit.BorderStyle(), bsSingle);
}

} // namespace
