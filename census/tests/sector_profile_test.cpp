// The census-sector description windows (by code and by a map click, not
// found, missing table, print to PDF, save as text) and the municipality
// profile (photos and videos under the application folder or on a CD-ROM,
// history, the statistical map through the launcher).
#include "window_fixture.h"
#include "writer.h"

#include "common/ProfileMedia.h"
#include "maptools/DESCSETOR.h"
#include "maptools/Descricao.h"
#include "maptools/SectorAndProfileTools.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "profile/inf_munic.h"
#include "profile/most_foto.h"
#include "profile/most_hist.h"
#include "profile/most_video.h"
#include "profile/nomefotos.h"
#include "start/tela1.h"

#include <vcl/printers.h>
#include <win/drives.h>
#include <win/media.h>
#include <win/path.h>
#include <win/text.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace census::test {
namespace {

// The same text names the list table dtb_4314902X.dbf written by writeSectorTables, so the
// constant and that file name must change together.
const QString kSectorLevel = QStringLiteral("4314902X");

// Fixture for tests that drive the real windows against tables in a temporary application folder.
// SetUp writes the sector tables but creates no window, so a test calls start() first and then,
// for the sector windows, sectorLevel(). The launcher and media doubles record what the program
// asks of them, so no PDF reader or video player is needed.
class SectorAndProfile : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The drive list belongs to the process, not to the fixture; TearDown puts this copy back
        // after a test has added its own CD-ROM drive.
        saved = win::drives();
        win::setLauncher(&launcher);
        win::setMediaService(&media);
        // A reader configured on the machine running the tests must not reach the map test, which
        // expects the desktop's opener when no reader is set.
        qunsetenv("VIRDANTEX_PDF_READER");
        writeSectorTables();
    }
    void TearDown() override
    {
        // The media member dies with the fixture, so the program must let go of it first.
        win::setMediaService(nullptr);
        // The list is emptied before the saved drives are added again. Otherwise they would be
        // listed twice, and a test's drive would stay, pointing at a deleted temporary folder.
        win::clearDrives();
        for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
        ProgramTest::TearDown();
    }
    // Returns void because ASSERT_TRUE can be used only in functions without a result.
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        // Set after the click, so that whatever the start window does, the profile folders are
        // looked up under the test's own folder.
        AppDir = app.root;
    }
    // Lists three sectors but describes just the first two; the third serves the not-found case.
    // The description table also holds the bare municipality code 4314902, which is what a click
    // on the map looks up.
    void writeSectorTables()
    {
        std::vector<demo::Record> items;
        for (int i = 1; i <= 3; ++i) {
            // Fourteen digits plus the counter give the full 15 characters of the ID_ and COD
            // fields: i = 2 gives 431490205000002, the second grid row.
            const QString code = QStringLiteral("43149020500000%1").arg(i);
            items.push_back({{code}, {code}, {QStringLiteral("Porto Alegre")}});
        }
        demo::writeTable(app.path(QStringLiteral("dtb_4314902X.dbf")),
                         {{"ID_", 'C', 15}, {"NOME", 'C', 15}, {"MUNICIPIO", 'C', 60}}, items);
        const std::vector<demo::Field> fields = {{"COD", 'C', 15},
                                                 {"PONTO", 'C', 254},
                                                 {"PERIMETRO", 'C', 254},
                                                 {"INTERNOS", 'C', 254},
                                                 {"AGLOMER", 'C', 254}};
        // The three records stop at different sections. Sector 1 has NADA as its inner sectors and
        // ends after the perimeter, sector 2 fills all four texts, and the municipality has a
        // perimeter of blanks and ends after the starting point. The line counts expected in the
        // tests follow from this.
        demo::writeTable(app.path(QStringLiteral("desc432010.dbf")), fields,
                         {{{QStringLiteral("431490205000001")},
                           {QStringLiteral("Esquina da Rua A com a Rua B")},
                           {QStringLiteral("Segue pela Rua A até a Rua C.")},
                           {QStringLiteral("NADA")},
                           {QStringLiteral("Sítio")}},
                          {{QStringLiteral("431490205000002")},
                           {QStringLiteral("Praça Central")},
                           {QStringLiteral("Contorna a praça.")},
                           {QStringLiteral("Setor 431490205000099")},
                           {QStringLiteral("Aglomerado Boa Vista")}},
                          {{QStringLiteral("4314902")},
                           {QStringLiteral("Centro do município")},
                           {QStringLiteral("    ")},
                           {QString()},
                           {QString()}}});
    }
    void sectorLevel()
    {
        SetLevelNames(kSectorLevel);
        // The level is set directly here, not chosen through the windows, so the button is enabled
        // by hand.
        toolbarButton(ToolbarButton::SectorDescription)->SetEnabled(true);
    }
    // A Perfil tree for `key` under `root`: two photos, a history and the map.
    static void writeProfile(const QString& root, const QString& key)
    {
        const QString photos = root + QStringLiteral("/Perfil/Fotos/") + key;
        QDir().mkpath(photos);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            // The width of 64 is checked again on the photo window's picture.
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(photos + QLatin1Char('/') + QString::fromLatin1(name), "JPG"));
        }
        const QString history = root + QStringLiteral("/Perfil/Historico/") + key;
        QDir().mkpath(history);
        // The middle line is 300 characters long on purpose: the history window keeps 250 of them.
        writeLines(history + QStringLiteral("/Historico.txt"),
                   {QStringLiteral("Fundação"), QString(300, QLatin1Char('h')), QStringLiteral("Fim")});
        const QString map = root + QStringLiteral("/Perfil/Mme/") + key;
        QDir().mkpath(map);
        // The temporary QFile creates an empty file and closes it at the end of the statement. An
        // empty file will do, because the recording launcher never opens it.
        QFile(map + QLatin1Char('/') + key + QStringLiteral(".pdf")).open(QIODevice::WriteOnly);
    }
    QStringList memo(vcl::TMemo* m) const { return m->Lines()->toStringList(); }
    static QString readText(const QString& path)
    {
        // The saved text is in the Windows single-byte code page, so it is decoded as such for the
        // accents to compare equal. A file that cannot be opened gives an empty string, which
        // fails the caller's comparison.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? win::fromCp1252(f.readAll()) : QString();
    }
    // A field of pdfinfo's report ("Pages", "Title").
    static QString pdfInfo(const QString& pdf, const QString& field)
    {
        // Needs the pdfinfo tool on the path; without it the output is empty, the result is an
        // empty string and the caller's check fails.
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(field + QLatin1Char(':'))) return line.mid(field.size() + 1).trimmed();
        return {};
    }
    // Whether a band of a printed page holds any ink.
    static bool inked(const QImage& page, int top, int height)
    {
        // Looks at the left half of the band, where the lines of text begin, and stops at the
        // first pixel darker than mid-grey. The band is clipped at the bottom of the page, so a
        // height that runs past it is harmless.
        for (int y = top; y < top + height && y < page.height(); ++y)
            for (int x = 0; x < page.width() / 2; ++x)
                if (qGray(page.pixel(x, y)) < 128) return true;
        return false;
    }
    std::vector<win::Drive> saved;
    win::RecordingLauncher launcher;
    win::RecordingMediaService media;
};

TEST_F(SectorAndProfile, DescriptionByCodeShowsTheSectorsText)
{
    start();
    sectorLevel();
    vcl::TSpeedButton* tool = toolbarButton(ToolbarButton::SectorDescription);
    tool->UserClick();
    EXPECT_TRUE(tool->Down());
    ASSERT_EQ(Form1->PopupMenu5->PopupCount, 1);
    // The menu opens beside the pressed button, 4 pixels in from its left edge.
    EXPECT_EQ(Form1->PopupMenu5->LastPopup.x, tool->Left() + 4);
    EXPECT_EQ(Form1->PopupMenu5->Items()->Items(1)->Caption(), QStringLiteral("Seleção pelo código"));
    Form1->PopupMenu5->Items()->Items(1)->Click();
    ASSERT_TRUE(Desetor->Visible());
    EXPECT_EQ(Desetor->Caption(), QStringLiteral("Descrição de setor"));
    EXPECT_EQ(Desetor->StringGrid1->RowCount(), 3);
    EXPECT_EQ(Desetor->StringGrid1->Cell(0, 1), QStringLiteral("431490205000002-Porto Alegre"));
    // Printing stays disabled until a description has been shown; the double click below enables
    // it.
    EXPECT_FALSE(Desetor->SpeedButton9->Enabled());

    // The 13 digits typed first fit all three codes, so they cannot single out a row. The full
    // code does, and the selection must end on row 1.
    Desetor->Edit1->SetText(QStringLiteral("4314902050000"));
    Desetor->Edit1->SetText(QStringLiteral("431490205000002"));
    EXPECT_EQ(Desetor->StringGrid1->Row(), 1);
    Desetor->StringGrid1->DblClick();
    const QStringList lines = memo(Desetor->Memo1);
    ASSERT_EQ(lines.size(), 16) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("SETOR = 431490205000002"));
    EXPECT_EQ(lines[3], QStringLiteral("Praça Central"));
    EXPECT_EQ(lines[11], QStringLiteral("Setor 431490205000099"));
    // The label takes the bare code, while the edit box takes the whole grid cell with the
    // municipality's name.
    EXPECT_EQ(Desetor->Label2->Caption(), QStringLiteral("431490205000002"));
    EXPECT_EQ(Desetor->Edit1->Text(), QStringLiteral("431490205000002-Porto Alegre"));
    EXPECT_TRUE(Desetor->SpeedButton9->Enabled());
    EXPECT_TRUE(Desetor->SpeedButton10->Enabled());

    // "NADA" in the inner sectors ends the description after the perimeter.
    Desetor->StringGrid1->SetRow(0);
    Desetor->StringGrid1->DblClick();
    EXPECT_EQ(memo(Desetor->Memo1).size(), 8);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SectorAndProfile, AMissingSectorOrTableShowsNoOtherSectorsText)
{
    start();
    sectorLevel();
    // Opens the window by its handler, without going through the pop-up menu.
    cdigo1Click(*Form1, Form1);
    Desetor->StringGrid1->SetRow(2); // 431490205000003 has no description
    Desetor->StringGrid1->DblClick();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Setor não encontrado na tabela de descrições"));
    EXPECT_TRUE(memo(Desetor->Memo1).isEmpty());
    EXPECT_FALSE(Desetor->SpeedButton9->Enabled());

    // A census-2000 level of the same state: its table is missing.
    Desetor->StringGrid1->SetRow(1);
    Desetor->StringGrid1->DblClick();
    const QStringList shown = memo(Desetor->Memo1);
    // Changes the level under the open window: the selected row is still sector 2, but its
    // description is now looked up in another table.
    GeoFileName = QStringLiteral("4314902");
    prompts->ClearShown();
    Desetor->StringGrid1->DblClick();
    // The list was cleared just before, so the count covers the last double click alone. A table
    // that cannot be opened leaves the text already on show untouched.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].kind, QStringLiteral("Error"));
    EXPECT_EQ(memo(Desetor->Memo1), shown);
}

TEST_F(SectorAndProfile, RefusedLevelsAndTheMapClickWindow)
{
    start();
    SetLevelNames(QStringLiteral("Brasil"));
    // The refusal comes before the menu, so the pop-up count must still be 0.
    SpeedButton33Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção não disponível para este nível geográfico"));
    EXPECT_EQ(Form1->PopupMenu5->PopupCount, 0);
    SetLevelNames(QStringLiteral("4314902Y"));
    prompts->ClearShown();
    // The two buttons check the level separately: this one refuses 4314902Y, while the sector
    // button below accepts it and opens its menu.
    SpeedButton31Click(*Form1, Form1);
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção não disponível para este nível geográfico"));
    SpeedButton33Click(*Form1, Form1);
    EXPECT_EQ(Form1->PopupMenu5->PopupCount, 1);

    // "Seleção pelo mapa", then a click on Porto Alegre: the clicked code's
    // own state picks the table.
    sectorLevel();
    mapa1Click(*Form1, Form1);
    EXPECT_TRUE(toolbarButton(ToolbarButton::SectorDescription)->Down());
    EXPECT_EQ(Form7->MapLT1->MousePointer(), -28);
    // The whole map is brought into view first, so that the point converted next falls inside the
    // window.
    Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
    // The mouse handler takes window pixels, so the longitude and latitude are converted with the
    // extent just set.
    const QPointF p = Form7->MapLT1->FromMapPoint({-51.3, -30.1});
    Form7->MapLT1->OnMouseDown(Form7->MapLT1, vcl::mbLeft, {}, int(p.x()), int(p.y()));
    ASSERT_TRUE(textosetor->Visible());
    // The clicked code replaces the choice from a list, so this window shows no grid.
    EXPECT_FALSE(textosetor->StringGrid1->Visible());
    EXPECT_EQ(textosetor->Label2->Caption(), QStringLiteral("4314902"));
    // Just the first section appears, because the municipality's perimeter holds nothing but
    // blanks.
    EXPECT_EQ(memo(textosetor->Memo1), (QStringList{QStringLiteral("SETOR = 4314902"),
                                                    QStringLiteral("Ponto Inicial e Final do setor "),
                                                    QString(34, QLatin1Char('-')) + QLatin1Char(' '),
                                                    QStringLiteral("Centro do município")}));
}

TEST_F(SectorAndProfile, PrintAndSaveTheText)
{
    start();
    sectorLevel();
    cdigo1Click(*Form1, Form1);
    Desetor->StringGrid1->SetRow(1);
    Desetor->StringGrid1->DblClick();

    // Save: the name gets ".TXT"; another extension is told and replaced.
    const QString dados = app.path(QStringLiteral("dados"));
    // Prepares the answer to the file dialog, so it must come before the click that opens it.
    prompts->AnswerFile(dados);
    Desetor->SpeedButton10->Click();
    // Sector 2 has 16 lines. Taking the first 16 drops whatever follows, such as the empty piece
    // that splitting leaves after a final line break.
    EXPECT_EQ(readText(dados + QStringLiteral(".TXT")).split(QStringLiteral("\r\n")).mid(0, 16),
              memo(Desetor->Memo1));
    EXPECT_EQ(prompts->LastText(),
              QStringLiteral("Gravação Concluída. Arquivo:  ") + dados + QStringLiteral(".TXT"));
    prompts->ClearShown();
    prompts->AnswerFile(app.path(QStringLiteral("a.doc")));
    Desetor->SpeedButton10->Click();
    EXPECT_TRUE(messages().contains(QStringLiteral("O sistema só grava dados com extensão TXT")));
    EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("a.TXT"))));
    EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("a.doc"))));

    // Print to a PDF file: the header, one page.
    const QString sectorPdf = app.path(QStringLiteral("setor.pdf"));
    prompts->AnswerFile(sectorPdf);
    Desetor->SpeedButton9->Click();
    EXPECT_EQ(pdfInfo(sectorPdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(pdfInfo(sectorPdf, QStringLiteral("Title")),
              QStringLiteral("Descrição do Setor : 431490205000002"));
    // The printer keeps an image of each page of its last job, which lets the test look for ink as
    // well as count the pages.
    ASSERT_EQ(vcl::Printer()->LastJob.size(), 1u);
    EXPECT_TRUE(inked(vcl::Printer()->LastJob[0], 0, 40));

    // A long history: the header on the first page, the lines on three.
    Form41->Label2->SetCaption(QStringLiteral("431490"));
    Form41->Memo1->Clear();
    for (int i = 1; i <= 120; ++i)
        Form41->Memo1->Lines()->Add(QStringLiteral("Linha %1 do histórico").arg(i));
    const QString historyPdf = app.path(QStringLiteral("historico.pdf"));
    prompts->AnswerFile(historyPdf);
    Form41->SpeedButton9->Click();
    EXPECT_EQ(pdfInfo(historyPdf, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(pdfInfo(historyPdf, QStringLiteral("Title")), QStringLiteral("Histórico 431490"));
    const std::vector<QImage>& pages = vcl::Printer()->LastJob;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(inked(pages[0], 0, 40));
    EXPECT_TRUE(inked(pages[2], 0, 40));
    // The 120 lines run out in the upper half of the third page, so its lower half must be blank.
    // Ink there would mean lines printed twice or pages broken too early.
    EXPECT_FALSE(inked(pages[2], pages[2].height() / 2, pages[2].height() / 2));
    // Cancel prints nothing.
    prompts->AnswerCancel();
    // The earlier print left this file behind; with it gone, a file found after the cancelled
    // dialog could come only from that second print.
    QFile::remove(historyPdf);
    Form41->SpeedButton9->Click();
    EXPECT_FALSE(QFile::exists(historyPdf));
}

TEST_F(SectorAndProfile, PhotosUnderTheApplicationFolderOrOnTheCdRom)
{
    start();
    writeProfile(app.root, QStringLiteral("431490"));
    ProfileKey = QStringLiteral("431490");
    Form38->Show();
    EXPECT_EQ(Form38->Caption(), QStringLiteral("Dados Municipais"));
    EXPECT_EQ(Form38->ClientWidth(), 140);
    Form38->SpeedButton2->Click();
    ASSERT_TRUE(Form39->Visible()) << messages().join(QLatin1Char('\n')).toStdString();
    // The photo button sets kind 1 and the video button kind 2; both share the list window Form39.
    EXPECT_EQ(ProfileMediaKind, 1);
    EXPECT_EQ(Form39->Caption(), QStringLiteral("431490"));
    EXPECT_EQ(Form39->FileListBox1->Items()->toStringList(), (QStringList{"a.jpg", "b.jpg"}));
    // The list opens directly under the button strip, and each photo to the right of the list.
    EXPECT_EQ(Form39->Top(), Form38->Top() + Form38->Height());

    // Two photos one after the other: one photo window, titled with the second.
    TForm40* first = nullptr;
    for (int i : {0, 1}) {
        Form39->FileListBox1->SetItemIndex(i);
        Form39->FileListBox1->Click();
        if (i == 0) first = Form40;
    }
    ASSERT_TRUE(Form40->Visible());
    // The second photo gets a new window object in Form40. The old pointer is just compared, never
    // followed, since its window may be gone.
    EXPECT_NE(Form40, first);
    EXPECT_EQ(Form40->Caption(), QStringLiteral("b.jpg"));
    EXPECT_EQ(Form40->Image1->Picture()->Width(), 64);
    EXPECT_EQ(Form40->Left(), Form39->Left() + Form39->Width());
    // Browsing the photo folder must not leave the process in another current directory.
    EXPECT_EQ(win::GetCurrentDir(), DataDir);

    // A damaged picture: the error box, the shown photo stays.
    QFile bad(app.path(QStringLiteral("Perfil/Fotos/431490/c.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // The file was added after the list was filled, so the button is pressed again to read the
    // folder anew.
    Form38->SpeedButton2->Click();
    ASSERT_EQ(Form39->FileListBox1->Items()->toStringList(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    Form39->FileListBox1->SetItemIndex(2);
    prompts->ClearShown();
    Form39->FileListBox1->Click();
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].kind, QStringLiteral("Error"));
    EXPECT_EQ(Form40->Caption(), QStringLiteral("b.jpg"));

    // A key whose photos are only on the CD-ROM drive.
    QTemporaryDir cd;
    writeProfile(cd.path(), QStringLiteral("430510"));
    // This key has no folder under the application, so the search goes on to the CD-ROM drive. The
    // letter E stands for the temporary folder, which must exist as long as the window reads from
    // it.
    win::addDrive(QLatin1Char('E'), cd.path(), win::DRIVE_CDROM);
    ProfileKey = QStringLiteral("430510");
    Form38->SpeedButton2->Click();
    EXPECT_EQ(Form39->MediaFolder, QStringLiteral("E:\\Perfil\\Fotos\\430510"));
    EXPECT_EQ(Form39->FileListBox1->Items()->Count(), 2);
    // No folder anywhere.
    ProfileKey = QStringLiteral("999999");
    // Asks for videos this time: a key found neither in the application folder nor on the CD-ROM
    // ends in a message.
    Form38->SpeedButton3->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Informação não disponível para este nível geográfico"));
}

TEST_F(SectorAndProfile, VideosPlayThroughTheMediaService)
{
    start();
    const QString videos = app.path(QStringLiteral("Perfil/Video/431490"));
    QDir().mkpath(videos);
    // An empty file is enough to be listed, and the recording service decodes nothing.
    QFile(videos + QStringLiteral("/rio.avi")).open(QIODevice::WriteOnly);
    ProfileKey = QStringLiteral("431490");
    Form38->Show();
    Form38->SpeedButton3->Click();
    EXPECT_EQ(ProfileMediaKind, 2);
    ASSERT_EQ(Form39->FileListBox1->Items()->toStringList(), QStringList{"rio.avi"});
    Form39->FileListBox1->SetItemIndex(0);
    Form39->FileListBox1->Click();
    ASSERT_TRUE(Form42->Visible());
    EXPECT_EQ(Form42->Caption(), QStringLiteral("rio.avi"));
    EXPECT_TRUE(media.isPlaying());
    Form38->SpeedButton1->Click(); // "Volta" closes the video and the strip
    EXPECT_FALSE(Form42->Visible());
    EXPECT_FALSE(Form38->Visible());
    // Closing has to release the media, not merely hide the window.
    EXPECT_FALSE(media.isOpen());
}

TEST_F(SectorAndProfile, HistoryAndTheStatisticalMap)
{
    start();
    writeProfile(app.root, QStringLiteral("431490"));
    ProfileKey = QStringLiteral("431490");
    Form38->Show();
    Form38->SpeedButton4->Click();
    ASSERT_TRUE(Form41->Visible());
    const QStringList lines = memo(Form41->Memo1);
    ASSERT_EQ(lines.size(), 3);
    // The long line is cut at 250 characters and not wrapped, which is why the count above stays
    // at 3.
    EXPECT_EQ(lines[1], QString(250, QLatin1Char('h')));
    EXPECT_EQ(Form41->Label2->Caption(), QStringLiteral("431490"));

    // The map: the reader setting gets the file as its one argument.
    const QString pdf = win::resolvePath(app.path(QStringLiteral("Perfil/Mme/431490/431490.pdf")));
    PdfReaderPath = QStringLiteral("/opt/leitor/leitor-pdf");
    Form38->SpeedButton5->Click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, PdfReaderPath);
    // The path travels as one list element, so no quoting is involved.
    EXPECT_EQ(launcher.calls[0].args, QStringList{pdf});
    // Without a setting the desktop's opener opens it.
    PdfReaderPath.clear();
    Form38->SpeedButton5->Click();
    EXPECT_EQ(launcher.opened, QStringList{pdf});
    // Nothing could open it.
    launcher.result.started = false;
    Form38->SpeedButton5->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Instale o Acrobad Reader"));
    // Levels without municipal maps.
    launcher.result.started = true;
    SetLevelNames(QStringLiteral("mesorregiao"));
    Form38->SpeedButton5->Click();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção não disponível para este nível geográfico"));
    // Two openings: the successful one and the failed one. The refused level must not reach the
    // launcher at all.
    EXPECT_EQ(launcher.opened.size(), 2);
}

} // namespace
} // namespace census::test
