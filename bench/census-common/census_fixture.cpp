/*
 * Brings the program to the state a census benchmark measures from. DemoFolder creates the GUI
 * application and the data, so it runs before StartProgram, which resets the shared state and
 * creates the forms. OpenNationalSectors then drives those forms, and ChooseFirstVariable sets the
 * globals that a paint reads.
 */
#include "census_fixture.h"

#include "app/Program.h"
#include "chooser/Unit11.h"
#include "common/FileNameState.h"
#include "common/SelectionState.h"
#include "common/ThematicState.h"
#include "common/WorkingCopies.h"
#include "shell/Unit7.h"
#include "start/tela1.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace census::bench {

namespace {

// The GUI application of the benchmark program; no screen is needed, the
// windows are drawn offscreen.
void ensureApplication()
{
    // QGuiApplication keeps references to argc and argv, so they are static like the application
    // itself.
    static int argc = 1;
    static char name[] = "census_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

QString writeDemoFolder(const QTemporaryDir& dir, const QStringList& options)
{
    const QString folder = dir.path() + QStringLiteral("/demo");
    QProcess::execute(QStringLiteral(DEMO_DATA_PROGRAM), QStringList{folder} + options);
    return folder;
}

} // namespace

const QString& DemoFolder(bool withSectors)
{
    ensureApplication();
    static const QString given = qEnvironmentVariable("VIRDANTEX_DEMO_FOLDER");
    if (!given.isEmpty()) return given;
    if (withSectors) {
        // QTemporaryDir deletes its folder when destroyed; being static, it keeps the generated
        // data until the process exits, and later calls reuse it.
        static QTemporaryDir dir;
        static const QString folder = writeDemoFolder(dir, {QStringLiteral("--setores")});
        return folder;
    }
    static QTemporaryDir dir;
    static const QString folder = writeDemoFolder(dir, {});
    return folder;
}

vcl::TScriptedPrompts* StartProgram(const QString& folder)
{
    // The comma expression yields true after SetUpProcess returns, so the static initializer runs
    // it on the first call only.
    static const bool setUp = (SetUpProcess(), true); // as the program's main does, once
    (void)setUp;
    vcl::ResetApplication();
    ResetSharedState();
    ForgetWorkingCopies();
    // Installed before the forms exist and the splash is clicked, so that prompts shown from there
    // on are scripted.
    vcl::TScriptedPrompts* prompts = vcl::useScriptedPrompts();
    win::ChDir(folder);
    CreateAllForms();
    Form22->Panel1Click(Form22);
    return prompts;
}

void OpenNationalSectors()
{
    census::Form11->DirectoryListBox1->SetDirectory(
        DemoFolder(true) + QStringLiteral("/Base de Informaçoes/Setores Censitarios/Setores Brasil"));
    auto* list = census::Form11->ListBox1;
    list->SetItemIndex(list->Items()->IndexOf(QStringLiteral("Setor")));
    census::Form11->ListBox1Click(list);
    // The map window's next paint, which the program's event loop runs
    // once the chooser has closed.
    census::Form7->MapLT1->Image();
}

void ChooseFirstVariable()
{
    CurrentVariable = QStringLiteral("v01");
    VariableSource = 3;
    VariableFieldNumber = 1;
    VariableDecimals = 1;
    ClassCount = 5;
}

} // namespace census::bench
