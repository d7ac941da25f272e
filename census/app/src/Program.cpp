#include "app/Program.h"

#include "app/MapWindowBindings.h"
#include "app/ToolbarBindings.h"

#include "indicators/IND_IMP.h"
#include "catalogue/UF.h"
#include "chooser/Unit11.h"
#include "selection/Unit12.h"
#include "selection/Unit36.h"
#include "selection/Unit50.h"
#include "indicators/Unit51.h"
#include "indicators/AggregatedLists.h"
#include "catalogue/Unit66.h"
#include "catalogue/Unit67.h"
#include "catalogue/Unit68.h"
#include "chooser/pasta.h"
#include "output/selmunvar.h"
#include "output/tabjunta.h"
#include "common/DataFolderGuard.h"
#include "common/DataFolderHold.h"
#include "common/RunFolders.h"
#include "common/Waits.h"
#include "common/WorkingCopies.h"
#include "indicators/Grafico.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "chooser/variavel.h"
#include "maptools/SectorAndProfileTools.h"
#include "output/GlobeViewer.h"
#include "output/MapOutput.h"
#include "output/MapOutputSteps.h"
#include "output/Unit15.h"
#include "output/Unit17.h"
#include "output/Unit35.h"
#include "output/Unit37.h"
#include "output/Unit46.h"
#include "output/Unit63.h"
#include "output/Unit70.h"
#include "maptools/DESCSETOR.h"
#include "maptools/Descricao.h"
#include "maptools/Identify.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit13.h"
#include "shell/Unit16.h"
#include "maptools/Unit19.h"
#include "start/ResetAndExit.h"
#include "start/Unit21.h"
#include "start/Unit23.h"
#include "shell/Unit26.h"
#include "layers/Unit27.h"
#include "layers/Unit28.h"
#include "shell/Unit31.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "maptools/Unit34.h"
#include "start/Unit43.h"
#include "help/Unit44.h"
#include "shell/Unit45.h"
#include "selection/Unit47.h"
#include "selection/SelectionCommands.h"
#include "selection/Unit48.h"
#include "start/Unit49.h"
#include "shell/Unit58.h"
#include "shell/Unit59.h"
#include "shell/Unit6.h"
#include "shell/Unit60.h"
#include "shell/Unit61.h"
#include "shell/Unit62.h"
#include "start/Unit65.h"
#include "shell/Unit69.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "shell/faixas.h"
#include "profile/inf_munic.h"
#include "start/inicio.h"
#include "profile/most_foto.h"
#include "profile/most_hist.h"
#include "profile/most_video.h"
#include "profile/nomefotos.h"
#include "shell/subalt.h"
#include "shell/tabela.h"
#include "start/tela1.h"
#include "help/tutorial.h"
#include "shell/valor.h"
#include "thematic/ClassMenus.h"
#include "thematic/ColourSchemes.h"
#include "panels/Unit14.h"
#include "panels/Unit18.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"
#include "panels/Unit57.h"
#include "variables/procura.h"

#include <shpio/mapped_file.h>
#include <vcl/forms.h>
#include <vcl/printers.h>
#include <vcl/dialogs.h>
#include <win/ending_signals.h>
#include <win/files.h>
#include <win/language.h>
#include <win/path.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <functional>

#include <malloc.h>

namespace census {

namespace {

// The variable window, then the toolbar window's colour and class-count
// menus, whose items repaint the variable chosen in it.
void createVariableWindow()
{
    vcl::Application->CreateForm(rea);
    BuildColourMenus();
    BuildClassMenus();
}

} // namespace

bool CreateAllForms()
{
    InstallCommands();
    // The first window created is the main form: closing it ends the program.
    const std::function<void()> creations[] = {
        {[] { vcl::Application->CreateForm(Form21); }},     {[] { vcl::Application->CreateForm(Form22); }},
        {[] { vcl::Application->CreateForm(Form5); }},      {[] { vcl::Application->CreateForm(Form4); }},
        {[] { vcl::Application->CreateForm(Form32); }},     {[] { vcl::Application->CreateForm(Form1); }},
        {[] { vcl::Application->CreateForm(Form3); }},      {createVariableWindow},
        {[] { vcl::Application->CreateForm(Form6); }},      {[] { vcl::Application->CreateForm(Form7); }},
        {[] { vcl::Application->CreateForm(Form9); }},      {[] { vcl::Application->CreateForm(Form10); }},
        {[] { vcl::Application->CreateForm(Form8); }},      {[] { vcl::Application->CreateForm(form12); }},
        {[] { vcl::Application->CreateForm(Form13); }},     {[] { vcl::Application->CreateForm(Form14); }},
        {[] { vcl::Application->CreateForm(Form15); }},     {[] { vcl::Application->CreateForm(Form16); }},
        {[] { vcl::Application->CreateForm(Form17); }},     {[] { vcl::Application->CreateForm(fleg); }},
        {[] { vcl::Application->CreateForm(indimp); }},     {[] { vcl::Application->CreateForm(find); }},
        {[] { vcl::Application->CreateForm(Form19); }},     {[] { vcl::Application->CreateForm(Form20); }},
        {[] { vcl::Application->CreateForm(Form23); }},     {[] { vcl::Application->CreateForm(Form24); }},
        {[] { vcl::Application->CreateForm(Form26); }},     {[] { vcl::Application->CreateForm(sele); }},
        {[] { vcl::Application->CreateForm(junta); }},      {[] { vcl::Application->CreateForm(Form28); }},
        {[] { vcl::Application->CreateForm(Form29); }},     {[] { vcl::Application->CreateForm(Form30); }},
        {[] { vcl::Application->CreateForm(Form31); }},     {[] { vcl::Application->CreateForm(Form34); }},
        {[] { vcl::Application->CreateForm(Form27); }},     {[] { vcl::Application->CreateForm(Form33); }},
        {[] { vcl::Application->CreateForm(Form35); }},     {[] { vcl::Application->CreateForm(selecao); }},
        {[] { vcl::Application->CreateForm(vari1); }},      {[] { vcl::Application->CreateForm(ind); }},
        {[] { vcl::Application->CreateForm(Form11); }},     {[] { vcl::Application->CreateForm(Form36); }},
        {[] { vcl::Application->CreateForm(Form37); }},     {[] { vcl::Application->CreateForm(Form18); }},
        {[] { vcl::Application->CreateForm(textosetor); }}, {[] { vcl::Application->CreateForm(Desetor); }},
        {[] { vcl::Application->CreateForm(Form38); }},     {[] { vcl::Application->CreateForm(Form2); }},
        {[] { vcl::Application->CreateForm(Form39); }},     {[] { vcl::Application->CreateForm(Form40); }},
        {[] { vcl::Application->CreateForm(Form41); }},     {[] { vcl::Application->CreateForm(Form42); }},
        {[] { vcl::Application->CreateForm(Form43); }},     {[] { vcl::Application->CreateForm(Form44); }},
        {[] { vcl::Application->CreateForm(Form45); }},     {[] { vcl::Application->CreateForm(Form46); }},
        {[] { vcl::Application->CreateForm(Form47); }},     {[] { vcl::Application->CreateForm(Form48); }},
        {[] { vcl::Application->CreateForm(Form49); }},     {[] { vcl::Application->CreateForm(Form50); }},
        {[] { vcl::Application->CreateForm(Form52); }},     {[] { vcl::Application->CreateForm(Form53); }},
        {[] { vcl::Application->CreateForm(Form54); }},     {[] { vcl::Application->CreateForm(Form55); }},
        {[] { vcl::Application->CreateForm(Form56); }},     {[] { vcl::Application->CreateForm(demo1); }},
        {[] { vcl::Application->CreateForm(formula1); }},   {[] { vcl::Application->CreateForm(Form57); }},
        {[] { vcl::Application->CreateForm(Form58); }},     {[] { vcl::Application->CreateForm(Fgrafico); }},
        {[] { vcl::Application->CreateForm(Form59); }},     {[] { vcl::Application->CreateForm(Form60); }},
        {[] { vcl::Application->CreateForm(Form61); }},     {[] { vcl::Application->CreateForm(Form62); }},
        {[] { vcl::Application->CreateForm(Form65); }},     {[] { vcl::Application->CreateForm(Form63); }},
        {[] { vcl::Application->CreateForm(Form66); }},     {[] { vcl::Application->CreateForm(Form67); }},
        {[] { vcl::Application->CreateForm(Form68); }},     {[] { vcl::Application->CreateForm(Form69); }},
        {[] { vcl::Application->CreateForm(Form70); }},
    };
    for (const auto& create : creations) {
        create();
        if (Form21 && Form21->Refused) return false;
    }
    BuildGlobeViewerMenu();
    BuildSelectionMenu(*Form1);
    BuildMapOutputCommands();
    BuildSectorMenu(*Form1);
    BindToolbarCommands(*Form1);
    // "Saída" ends the program also when the data folder has gone.
    AllowWithoutDataFolder(ToolbarItem(QStringLiteral("Sadai1")));
    BindMapWindowCommands(*Form7);
    // A print to a file (the map, a text, a sheet, a chart) is written
    // whole, as every file the program writes.
    vcl::SetPrintFileWriter(
        [](const QString& file, const QByteArray& bytes) { WriteWholeFile(bytes, win::resolvePath(file)); });
    return true;
}

bool InstallProgramLanguage()
{
    win::setLanguage(win::Language::BrazilianPortuguese);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void KeepFreedBlocksForReuse()
{
    // Blocks up to the bound come from the heap, and freed ones at its top
    // stay up to twice the bound, instead of being mapped and unmapped each.
    ::mallopt(M_MMAP_THRESHOLD, kReusedBlockBytes);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kReusedBlockBytes);
}

void SetUpProcess()
{
    KeepFreedBlocksForReuse();
    shpio::GuardMappedFiles();
}

int RunProgram()
{
    InstallProgramLanguage();
    // One run per data folder: a second one says which run holds it and
    // ends before it touches anything; a start after a run that died closes
    // the viewers that run recorded in its hold and removes what it left
    // outside the data folder, whatever this run's temporary folder.
    const QString dataFolder = win::GetCurrentDir();
    const DataFolderHold hold = TakeDataFolderHold(dataFolder, QDir::tempPath());
    if (hold.holder) {
        vcl::Application->Initialize();
        vcl::ShowMessage(SecondRunMessage(dataFolder, *hold.holder, RunStartTime(*hold.holder)));
        return kRefusedStartExitCode;
    }
    // A run that cannot hold its folder says why and ends the same way.
    if (!StartGoesOn(hold)) {
        vcl::Application->Initialize();
        vcl::ShowMessage(UnheldFolderMessage(dataFolder, hold));
        return kRefusedStartExitCode;
    }
    // The files this run writes below its data folder are on that folder's record.
    SetWorkingCopyRoot(dataFolder);
    // What runs that died left: their viewers and their folders.
    CleanUpAfterEndedRuns(QDir::tempPath());
    vcl::Application->Initialize();
    // A command given while the data folder is gone says so.
    InstallDataFolderGuards();
    if (!CreateAllForms()) {
        ReleaseDataFolderHold();
        return 1;
    }
    vcl::Application->Run();
    // Ended from outside: no handler is on the stack any more.
    if (win::caughtEndingSignal() != 0) ExitCleanUpWithoutWindows();
    // The program's end closes every globe viewer it started.
    CloseRunningViewer();
    RemoveRunFolder();
    ReleaseDataFolderHold();
    return 0;
}

void EndProgramFromOutside()
{
    vcl::Application->Terminate();
    QCoreApplication::exit(0);
}

} // namespace census
