// The program on screen (offscreen platform) on freshly generated demo data:
// started in the demo folder past its start screen, watched for a hang, and
// ended again after each test with the working folder restored.
#pragma once
#include "app/Program.h"
#include "chooser/Unit11.h"
#include "screen_support.h"
#include "screen_watchdog.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace census::test {

#ifdef DEMO_DATA_PROGRAM
class DemoScreenTest : public ::testing::Test {
protected:
    // Generates the demo data and starts the program in its folder, past
    // the start screen.
    void startProgram()
    {
        folder = dir.path() + QStringLiteral("/demo");
        ASSERT_EQ(QProcess::execute(QStringLiteral(DEMO_DATA_PROGRAM), {folder}), 0);
        started = true;
        vcl::ResetApplication();
        ResetSharedState();
        prompts = vcl::useScriptedPrompts();
        previous = QDir::currentPath();
        win::ChDir(folder);
        vcl::Application->Initialize();
        ASSERT_TRUE(vcl::Application->FrontEnd());
        watchdog = std::make_unique<ScreenWatchdog>(std::chrono::seconds(150));
        ASSERT_TRUE(CreateAllForms());
        Form22->Panel1Click(Form22);
        pump();
    }
    void TearDown() override
    {
        if (!started) return;
        vcl::Application->ModalDriver = nullptr;
        watchdog.reset();
        vcl::ResetApplication();
        QDir::setCurrent(previous);
    }
    // The map window on the first level, as the consultation window opens it.
    static maplt::TMapLT* showMap()
    {
        rea->Show();
        rea->SpeedButton2Click(rea);
        pump();
        return Form7->MapLT1;
    }
    // Opens a data set of the chooser by its table's name.
    void openTable(const QString& relativeFolder, const QString& table)
    {
        Form11->Show();
        Form11->DirectoryListBox1->SetDirectory(folder + QLatin1Char('/') + relativeFolder);
        int found = -1;
        for (int i = 0; i < Form11->ListBox1->Items()->Count(); ++i)
            if (Form11->LevelFile(i) == table) found = i;
        ASSERT_GE(found, 0) << table.toStdString();
        Form11->ListBox1->SetItemIndex(found);
        Form11->ListBox1Click(Form11->ListBox1);
        pump();
    }
    // Opens a data set by its table's name and paints its first variable.
    void paintFirstVariable(const QString& relativeFolder, const QString& table)
    {
        openTable(relativeFolder, table);
        if (::testing::Test::HasFatalFailure()) return;
        rea->StringGrid4->SetRow(0);
        rea->StringGrid4Click(rea->StringGrid4);
        rea->SpeedButton4Click(rea);
        pump();
    }
    QTemporaryDir dir;
    QString folder, previous;
    vcl::TScriptedPrompts* prompts = nullptr;
    std::unique_ptr<ScreenWatchdog> watchdog;
    bool started = false;
};
#endif

} // namespace census::test
