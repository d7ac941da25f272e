// A fresh program for each window test: the window layer reset, the shared
// state at its start values, the command table filled, scripted prompts,
// recorded help and a small application folder as the current folder.
#pragma once
#include "fixture.h"
#include "thematic_fixture.h"

#include "app/Program.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "common/WorkingCopies.h"
#include "shell/StarterMap.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>
#include <win/help.h>
#include <win/launcher.h>

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace census::test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::ResetApplication();
        ResetSharedState();
        InstallCommands();
        ForgetWorkingCopies();
        prompts = vcl::useScriptedPrompts();
        win::setHelpService(&help);
        previousDir = QDir::currentPath();
        win::ChDir(app.root);
    }
    void TearDown() override
    {
        vcl::ResetApplication();
        win::setHelpService(nullptr);
        win::setLauncher(nullptr);
        QDir::setCurrent(previousDir);
    }
    // All windows created; false when the display check refused.
    bool createWindows() { return CreateAllForms(); }
    QStringList messages() const { return prompts->Texts(); }
    // The messages and questions shown, without the file and print dialogs.
    QStringList shownMessages() const
    {
        QStringList out;
        for (const auto& s : prompts->shown)
            if (!s.kind.endsWith(QLatin1String("Dialog"))) out << s.text;
        return out;
    }
    // The application folder as the data folder of the municipal test base.
    void useMunicipalTestBase()
    {
        AppDir = DataDir = app.root;
        SetBaseNames(QStringLiteral("teste_municipio"));
    }
    // The base's first numeric variable chosen as the select command does.
    void chooseFirstTestVariable()
    {
        CurrentVariable = QStringLiteral("v01");
        VariableSource = 3;
        VariableFieldNumber = 1;
    }
    // The base's first variable as a categorical one: its table of `units`,
    // its category file of `categories` and the code of the units without
    // information ("SEM DECLARAÇÃO").
    void chooseCategoricalTestVariable(const std::vector<Unit>& units, const QStringList& categories)
    {
        CurrentVariable = QStringLiteral("v01");
        VariableSource = 3;
        VariableFieldNumber = ChosenVariableIndex = 1;
        VariableTypeFlag = QStringLiteral("c");
        writeNumericTable(app.root, QStringLiteral("teste_municipio"), units);
        writeLines(app.path(QStringLiteral("teste_municipio_1.txt")), categories);
        Form1->ListBox8->Items()->setStringList({QStringLiteral("99999999999992  SEM DECLARAÇÃO")});
    }

    AppFolder app;
    vcl::TScriptedPrompts* prompts = nullptr;
    win::RecordingHelpService help;
    QString previousDir;
};

// The program started as a user starts it (windows created, the splash
// clicked) in a demo folder freshly written by `generator`; with
// `frontEnd` the windows get their Qt widgets. Put back on destruction.
class DemoProgram {
public:
    DemoProgram(const char* generator, bool frontEnd = false)
    {
        folder = dir.path() + QStringLiteral("/demo");
        if (QProcess::execute(QString::fromUtf8(generator), {folder}) != 0) return;
        vcl::ResetApplication();
        ResetSharedState();
        if (frontEnd && !vcl::Application->AttachFrontEnd()) return;
        prompts = vcl::useScriptedPrompts();
        previous = QDir::currentPath();
        win::ChDir(folder);
        if (!CreateAllForms()) return;
        started = true;
    }
    ~DemoProgram()
    {
        vcl::ResetApplication();
        if (!previous.isEmpty()) QDir::setCurrent(previous);
    }
    QTemporaryDir dir;
    QString folder, previous;
    vcl::TScriptedPrompts* prompts = nullptr;
    bool started = false;
};

// A sheet saved under a typed name: the file written, and whether the
// extension message comes first.
struct SheetSaveCase {
    const char* name;
    const char* typed;
    const char* written;
    bool warned;
};
inline void PrintTo(const SheetSaveCase& c, std::ostream* os) { *os << c.name; }

// The messages a sheet's save shows for the file `written`.
inline QStringList sheetSaveMessages(bool warned, const QString& written)
{
    QStringList out;
    if (warned) out << QStringLiteral("O sistema só grava dados com extensão XLS");
    out << QStringLiteral("Gravação Concluída. Arquivo:  ") + written;
    return out;
}

} // namespace census::test
