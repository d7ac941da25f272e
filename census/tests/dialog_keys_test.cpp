// The program's dialogs answer the desktop's keys: Enter presses a dialog's
// OK or action button, Esc its cancel or way-back button, or closes it as
// its close box does. Windows without a close box keep Esc to themselves, and
// the work windows (toolbar, map, sheets, variable and indicator windows)
// answer neither key.
#include "window_fixture.h"

#include "common/IndicatorState.h"

#include <vcl/forms.h>

namespace census::test {
namespace {

// What answers the keys in a window: the name of the button Enter presses
// ("" none), and of the button Esc presses ("close": the window closes, ""
// nothing).
struct DialogKeys {
    const char* window;
    const char* enter;
    const char* escape;
};

void PrintTo(const DialogKeys& k, std::ostream* os) { *os << k.window; }

const DialogKeys kDialogKeys[] = {
    // Choices and names.
    {"Form9", "Button8", "Button9"},
    {"form12", "Button1", "SpeedButton2"},
    {"Form36", "Button1", "SpeedButton2"},
    {"Form47", "", "SpeedButton2"},
    {"Form48", "Button1", ""},
    {"Form50", "SpeedButton1", "close"},
    {"Form27", "Button1", ""},
    {"Form28", "Button3", "SpeedButton2"},
    {"Form32", "Button3", "SpeedButton2"},
    {"Form30", "Button1", "SpeedButton2"},
    {"Form18", "", "SpeedButton2"},
    {"Form34", "BitBtn1", "BitBtn2"},
    {"Form20", "Button1", "Button2"},
    {"Form23", "Button1", "Button2"},
    {"Form43", "SpeedButton2", "SpeedButton1"},
    {"Form44", "Button1", "Button1"},
    {"Form11", "SpeedButton2", ""},
    {"vari1", "", "SpeedButton7"},
    // The indicator sheet's dialogs and the import.
    {"formula1", "Button1", "close"},
    {"indimp", "Button1", "close"},
    {"fleg", "Button1", "Button2"},
    {"Form67", "SpeedButton2", "SpeedButton1"},
    {"Form68", "Button1", "Button2"},
    // Windows that show results, legends and media.
    {"Form2", "", "close"},
    {"Form10", "", "close"},
    {"Form14", "", "close"},
    {"Form19", "", "close"},
    {"Form29", "", "close"},
    {"Form33", "", "close"},
    {"Form57", "", "close"},
    {"Form63", "", "close"},
    {"Form17", "", "close"},
    {"Form52", "", "close"},
    {"Form53", "", "close"},
    {"Form54", "", "close"},
    {"Form55", "", "close"},
    {"Form56", "", "close"},
    {"Fgrafico", "", "SpeedButton1"},
    {"Form38", "", "SpeedButton1"},
    {"Form39", "", "close"},
    {"Form40", "", "close"},
    {"Form41", "", "SpeedButton2"},
    {"Form42", "", "close"},
    {"textosetor", "", "SpeedButton2"},
    {"Desetor", "SpeedButton4", "SpeedButton2"},
    {"demo1", "", "close"},
    // Work windows.
    {"Form1", "", ""},
    {"Form7", "", ""},
    {"rea", "", ""},
    {"ind", "", ""},
    {"find", "", ""},
    {"sele", "", ""},
    {"Form4", "", ""},
    {"Form8", "", ""},
    {"Form13", "", ""},
    {"Form24", "", ""},
    {"Form31", "", ""},
    {"junta", "", ""},
    {"Form6", "", ""},
    // The globe viewer's host: the keys go to the viewer inside it.
    {"Form70", "", ""},
    // The start, whose windows have no close box or end the program.
    {"Form21", "", ""},
    {"Form22", "", ""},
    {"Form49", "", ""},
    {"Form5", "", ""},
    // Windows without a close box, and windows never shown: canvases of
    // the pictures and pages, stores, and empty windows.
    {"Form26", "", ""},
    {"Form58", "", ""},
    {"Form59", "", ""},
    {"Form60", "", ""},
    {"Form61", "", ""},
    {"Form3", "", ""},
    {"Form15", "", ""},
    {"Form16", "", ""},
    {"Form35", "", ""},
    {"Form37", "", ""},
    {"Form46", "", ""},
    {"Form45", "", ""},
    {"Form62", "", ""},
    {"Form65", "", ""},
    {"Form66", "", ""},
    {"Form69", "", ""},
    {"selecao", "", ""},
};

class DialogKeysTest : public ProgramTest, public ::testing::WithParamInterface<DialogKeys> {};

vcl::TForm* formNamed(const QString& name)
{
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
        if (vcl::Screen->Forms(i)->Name == name) return vcl::Screen->Forms(i);
    return nullptr;
}

TEST_P(DialogKeysTest, EnterAndEscPressTheDialogsButtons)
{
    ASSERT_TRUE(createWindows());
    const DialogKeys& k = GetParam();
    vcl::TForm* form = formNamed(QString::fromLatin1(k.window));
    ASSERT_NE(form, nullptr);
    const vcl::TControl* enter = form->DialogButton(true);
    EXPECT_EQ(enter ? enter->Name : QString(), QString::fromLatin1(k.enter));
    const vcl::TControl* escape = form->DialogButton(false);
    const QString closes = QStringLiteral("close");
    EXPECT_EQ(escape                ? escape->Name
              : form->CloseOnEscape ? closes
                                    : QString(),
              QString::fromLatin1(k.escape));
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogKeysTest, ::testing::ValuesIn(kDialogKeys),
                         [](const ::testing::TestParamInfo<DialogKeys>& info) {
                             return std::string(info.param.window);
                         });

// Every window the program makes has its line above, so that none is left
// without a decision on what its keys do.
TEST_F(ProgramTest, EveryWindowHasItsKeys)
{
    ASSERT_TRUE(createWindows());
    QStringList listed;
    for (const DialogKeys& k : kDialogKeys) listed << QString::fromLatin1(k.window);
    QStringList missing;
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
        if (!listed.contains(vcl::Screen->Forms(i)->Name)) missing << vcl::Screen->Forms(i)->Name;
    EXPECT_EQ(missing, QStringList{});
}

// A window that Esc closes goes as its close box makes it go: a slot list
// of the indicator window marks its closing.
TEST_F(ProgramTest, EscClosesAWindowAsItsCloseBoxDoes)
{
    ASSERT_TRUE(createWindows());
    vcl::TForm* list = formNamed(QStringLiteral("Form52"));
    ASSERT_NE(list, nullptr);
    list->Show();
    ASSERT_TRUE(list->Visible());
    AggregateListChanged = 0;
    EXPECT_TRUE(list->DialogKey(27));
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(AggregateListChanged, 1);
}

} // namespace
} // namespace census::test
