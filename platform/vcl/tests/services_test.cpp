// Prompts, help, media and the file controls: the services behind the window layer.
#include "vcl/vcl.h"

#include <win/drives.h>
#include <win/files.h>
#include <win/help.h>
#include <win/media.h>
#include <win/path.h>
#include <win/text.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vcl;

namespace {

// Runs the prompts, help, media, file controls, screen and colour conversion without a user or
// real devices. The fixture resets the application and installs scripted prompts, which answer
// from a queue and record what was shown, so a test queues its answers before the call that asks
// for them. Help and media go to recording objects that a test creates and installs itself. The
// current folder, the drives and the installed services are shared by the whole process, so
// TearDown restores or clears them for the next test.
class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        prompts = useScriptedPrompts();
        start = QDir::currentPath();
    }
    void TearDown() override
    {
        // The test's temporary folder is already deleted here and may still be the current one;
        // start is an absolute path, so the way back does not depend on it.
        QDir::setCurrent(start);
        // The recorders are locals of the test bodies and are gone by now, so both pointers are
        // dropped before ResetApplication runs.
        win::setHelpService(nullptr);
        win::setMediaService(nullptr);
        win::clearDrives();
        ResetApplication();
    }
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A fatal assertion returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TScriptedPrompts* prompts = nullptr;
    QString start;
};

} // namespace

TEST_F(Services, ScriptedPromptsRecordTextsAndAnswerInOrder)
{
    // ShowMessage runs first but uses up no answer, so this mrNo reaches the first MessageDlg.
    prompts->Answer(mrNo);
    prompts->AnswerText("Meu mapa");
    ShowMessage(QString::fromUtf8("Nomeie a camada"));
    EXPECT_EQ(MessageDlg("Deseja sair?", mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(InputBox("Camada", "Nome:", "x"), "Meu mapa");
    // Nothing queued: questions continue (Yes), input boxes keep their default.
    EXPECT_EQ(MessageDlg("Continuar?", mtConfirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(MessageBox("Apagar?", "Censo", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(InputBox("Camada", "Nome:", "padrao"), "padrao");
    EXPECT_EQ(prompts->Texts(),
              (QStringList{"Nomeie a camada", "Deseja sair?", "Nome:", "Continuar?", "Apagar?", "Nome:"}));
    // Index 4 is the fifth prompt, the MessageBox, whose second argument is the caption.
    EXPECT_EQ(prompts->shown[4].caption, "Censo");
}

TEST_F(Services, FileDialogsAnswerAndMoveTheCurrentFolder)
{
    QTemporaryDir dir;
    touch(dir.filePath("dados/tab.xls"));
    TForm* f = nullptr;
    Application->CreateForm(f);
    auto* open = new TOpenDialog(f);
    open->Filter = "Planilhas (*.xls)|*.xls|Todos|*.*";
    // The filter alternates descriptions and masks, so four fields make two entries.
    EXPECT_EQ(open->FilterEntries().size(), 2u);
    EXPECT_FALSE(open->Execute()); // nothing queued: cancelled
    // The folder on disk is "dados"; the answer spells it "DADOS" to show that a chosen path is
    // found without regard to case.
    prompts->AnswerFile(dir.filePath("DADOS/tab.xls"));
    ASSERT_TRUE(open->Execute());
    // Both sides are canonical because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath("dados")).canonicalPath());
    EXPECT_EQ(prompts->shown.back().kind, "OpenDialog");

    auto* save = new TSaveDialog(f);
    save->Options |= ofNoChangeDir;
    // Starts outside "dados", so a dialog that moved the current folder despite ofNoChangeDir
    // would be noticed.
    QDir::setCurrent(dir.path());
    prompts->AnswerFile(dir.filePath("dados/novo.xls"));
    ASSERT_TRUE(save->Execute());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(prompts->shown.back().kind, "SaveDialog");

    auto* color = new TColorDialog(f);
    prompts->AnswerColor(clTeal);
    ASSERT_TRUE(color->Execute());
    EXPECT_EQ(color->Color, clTeal);
}

TEST_F(Services, HelpTopicsGoToTheHelpServiceWithTheApplicationsFile)
{
    win::RecordingHelpService help;
    win::setHelpService(&help);
    Application->HelpFile = "C:\\virdantex\\Ajuda.HLP";
    EXPECT_TRUE(Application->HelpJump("camada"));
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].helpFile, "C:\\virdantex\\Ajuda.HLP");
    EXPECT_EQ(help.requests[0].topic, "camada");
}

TEST_F(Services, MediaPlayerFailsAtOnceWithoutAFileOrDevice)
{
    win::RecordingMediaService media;
    media.missing << "intro.avi";
    win::setMediaService(&media);
    TForm* f = nullptr;
    Application->CreateForm(f);
    auto* player = new TMediaPlayer(f);
    struct Case {
        const char* what;
        std::function<void()> op;
        QString error;
    };
    // The cases share one player and run in order: the first two need it unopened, and the failing
    // open comes last and leaves it so.
    const Case cases[] = {
        {"play before open", [&] { player->Play(); }, "No MCI device open"},
        {"stop before open", [&] { player->Stop(); }, "No MCI device open"},
        {"open missing",
         [&] {
             player->FileName = "intro.avi";
             player->Open();
         },
         "Cannot find the specified file. Make sure the path and filename are correct."},
    };
    for (const Case& c : cases) {
        try {
            c.op();
            ADD_FAILURE() << c.what;
        } catch (const EMCIDeviceError& e) {
            EXPECT_EQ(e.Message(), c.error) << c.what;
        }
    }
    player->Close(); // closing a closed player is fine
    EXPECT_EQ(player->Mode(), mpNotReady);

    player->FileName = "tutorial.avi";
    bool asked = false;
    // Setting doDefault lets UserButton go on to play the file; the "play" in the recorded calls
    // comes from there.
    player->OnClick = [&](TObject*, TMPBtnType b, bool& doDefault) {
        asked = b == btPlay;
        doDefault = true;
    };
    player->Open();
    player->UserButton(btPlay);
    EXPECT_TRUE(asked);
    player->Stop();
    player->Close();
    // Play and Stop on the unopened player and the first Close never reach the service, while the
    // failed open does.
    EXPECT_EQ(media.calls, (QStringList{"open intro.avi", "open tutorial.avi", "play", "stop", "close"}));
}

TEST_F(Services, FileControlsListAndMoveTheCurrentFolder)
{
    QTemporaryDir root;
    touch(root.filePath("Censo/Mun.DBF"));
    touch(root.filePath("Censo/uf.dbf"));
    touch(root.filePath("Censo/leia.txt"));
    QDir().mkpath(root.filePath("Censo/2007"));
    QDir().mkpath(root.filePath("Censo/2010"));
    // Maps C: to the temporary folder, so "C:\censo" below means its "Censo" folder.
    win::addDrive('C', root.path(), win::DRIVE_FIXED);
    QDir::setCurrent(root.path());

    TForm* f = nullptr;
    Application->CreateForm(f);
    auto* files = new TFileListBox(f);
    auto* dirs = new TDirectoryListBox(f);
    auto* drives = new TDriveComboBox(f);
    auto* filter = new TFilterComboBox(f);
    dirs->FileList = files;
    drives->DirList = dirs;
    filter->FileList = files;
    int dirChanges = 0;
    dirs->OnChange = [&](TObject*) { ++dirChanges; };

    dirs->SetDirectory("C:\\censo");
    EXPECT_EQ(QDir::currentPath(), QDir(root.filePath("Censo")).canonicalPath());
    // The list holds the path from the root down to the current folder, then its subfolders.
    // "Censo" is therefore item 1, and "2007" and "2010" are items 2 and 3.
    EXPECT_EQ(dirs->Items()->toStringList(), (QStringList{"c:\\", "Censo", "2007", "2010"}));
    EXPECT_EQ(dirs->ItemIndex(), 1);
    EXPECT_EQ(dirChanges, 1);
    // Ordered without regard to case; by character code "Mun.DBF" would come before "leia.txt".
    EXPECT_EQ(files->Items()->toStringList(), (QStringList{"leia.txt", "Mun.DBF", "uf.dbf"}));

    filter->SetFilter("Tabelas (*.dbf)|*.dbf|Textos|*.txt");
    filter->UserSelect(0);
    EXPECT_EQ(files->Items()->toStringList(), (QStringList{"Mun.DBF", "uf.dbf"}));
    files->UserSelect(0);
    EXPECT_EQ(files->FileName(), root.filePath("Censo/Mun.DBF"));

    // Enter opens the chosen folder, as a double click does; other keys
    // open nothing.
    dirs->SetItemIndex(2);
    // KeyPress hands back a key it leaves alone and returns 0 for one it has used.
    EXPECT_EQ(dirs->KeyPress(u'a'), u'a');
    EXPECT_EQ(dirChanges, 1);
    EXPECT_EQ(dirs->KeyPress(13), 0);
    EXPECT_EQ(QDir::currentPath(), QDir(root.filePath("Censo/2007")).canonicalPath());
    EXPECT_EQ(dirChanges, 2);
    // Inside "2007" the list is c:\, Censo, 2007, so item 1 leads back up to "Censo", where "2010"
    // is item 3 again.
    dirs->SetItemIndex(1);
    dirs->DblClick();
    dirs->SetItemIndex(3);
    dirs->DblClick();
    EXPECT_EQ(QDir::currentPath(), QDir(root.filePath("Censo/2010")).canonicalPath());
    EXPECT_EQ(dirs->Items()->Count(), 3);
    EXPECT_TRUE(files->Items()->Count() == 0);

    EXPECT_EQ(drives->Items()->Count(), 1);
    EXPECT_TRUE(drives->Items()->Strings(0).startsWith("c:"));
    EXPECT_EQ(drives->Drive(), QChar('c'));
    EXPECT_THROW(dirs->SetDirectory("C:\\nao existe"), win::EInOutError);
}

TEST_F(Services, ScreenCursorAndSize)
{
    EXPECT_EQ(Screen->Width(), 1024);
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    Screen->SetSize(800, 600);
    Screen->SetPixelsPerInch(120);
    EXPECT_EQ(Screen->Width(), 800);
    TFont font;
    font.SetSize(9);
    // 9 points at 120 pixels per inch are 9 * 120 / 72 = 15 pixels; the negative sign marks a
    // character height. The resolution has to be set before the size for this result.
    EXPECT_EQ(font.Height(), -15);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), -11);
}

TEST_F(Services, ColoursAsText)
{
    struct Case {
        TColor c;
        const char* text;
    };
    // Red sits in the lowest byte, so RGB(1, 2, 3) reads 03, 02, 01 in hex. A value with a high
    // byte set stays a number, though its lower bytes equal clLime.
    const Case cases[] = {{clWhite, "clWhite"},
                          {clTeal, "clTeal"},
                          {RGB(1, 2, 3), "$00030201"},
                          {TColor(0x0200FF00), "$0200FF00"},
                          {clBtnFace, "clBtnFace"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.c), c.text);
        EXPECT_EQ(StringToColor(c.text), c.c);
    }
    EXPECT_EQ(ColorToRGB(TColor(0x0200FF00)), clLime);
    EXPECT_THROW(StringToColor("azul"), win::EConvertError);
}
