// On screen: a borderless edit or memo has no frame, and a label draws its
// ground in its parent's colour.
#include "vcl/vcl.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace vcl;

namespace {

// The tests look at real Qt widgets, so SetUp starts the front end before creating the form.
class Borders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        useScriptedPrompts();
        Application->Initialize();
        // A fatal assertion, because without a front end there are no widgets to examine.
        ASSERT_TRUE(Application->FrontEnd());
        Application->CreateForm(form);
        form->SetBounds(40, 30, 300, 200);
    }
    void TearDown() override { ResetApplication(); }
    TForm* form = nullptr;
};

TEST_F(Borders, ABorderlessEditAndMemoShowNoFrame)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    form->Show();
    auto* line = qobject_cast<QLineEdit*>(edit->Widget());
    auto* text = qobject_cast<QPlainTextEdit*>(memo->Widget());
    ASSERT_TRUE(line && text);
    EXPECT_TRUE(line->hasFrame());
    EXPECT_NE(text->frameShape(), QFrame::NoFrame);
    // Changed after Show and after checking the default frames, so the live widgets themselves
    // have to follow the new style.
    edit->SetBorderStyle(bsNone);
    memo->SetBorderStyle(bsNone);
    EXPECT_FALSE(line->hasFrame());
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
}

TEST_F(Borders, AnOpaqueLabelIsDrawnInItsFormsNewColour)
{
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 10, 60, 14);
    label->SetAutoSize(false);
    form->Show();
    // Red, green and blue are equal, so the byte order of a TColor cannot affect the comparison.
    form->SetColor(0x808080);
    // The pixel tested at 12, 12 lies two pixels inside the label's corner.
    const QImage shot = form->GetFormImage();
    EXPECT_EQ(QColor(shot.pixel(12, 12)), QColor(0x80, 0x80, 0x80));
}

} // namespace
