#include "indicators/VariableEntry.h"

#include "chooser/LevelEntryStep.h"
#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "selection/Unit47.h"
#include "chooser/variavel.h"
#include "variables/VariableWindow.h"
#include "panels/Unit29.h"
#include "profile/Profile.h"

#include <vcl/filectrl.h>

namespace census {

namespace {

// The windows of the previous map: hidden, or closed by their own close.
void closePreviousMapWindows()
{
    if (Form47->Visible()) Form47->Hide();
    HideProfileWindows();
    CloseMapStatistics();
    if (Form10->Visible()) Form10->Close();
}

// The level, level-key and year lists of the variable query with its
// catalogue file list.
LevelEntryLists variableQueryLists()
{
    return {vari1->FileListBox1, vari1->ComboBox2, vari1->ComboBox3, vari1->ComboBox1};
}

} // namespace

void SpeedButton13Click(TForm1&, vcl::TObject* Sender)
{
    if (ContextHelp(QStringLiteral("procura"))) return;
    const bool entered = RunLevelEntry(variableQueryLists(), CaptionVariant::VariableEntry, [] {
        closePreviousMapWindows();
        ZoomLevel = 0;
        LoadedDictionaryFile = QStringLiteral("        ");
    });
    if (!entered) return;
    vari1->Show();
    LevelCaption = vari1->ComboBox2->Text();
    ReloadVariableList(Sender);
}

} // namespace census
