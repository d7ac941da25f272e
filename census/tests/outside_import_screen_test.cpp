// The import of an outside text file on screen (offscreen platform) on the
// demo data, through the controls as a user works: the toolbar's "Importar
// arquivo externo", the name typed in the import window, the import button,
// the file picked in the (scripted) file dialog, the names, units and source
// typed into the naming window, "Ok"; then the new data set found in the
// data chooser, opened, and one of its variables painted. Both windows'
// pictures are saved for a look.
#include "chooser/Unit11.h"
#include "catalogue/Unit67.h"
#include "catalogue/Unit68.h"
#include "common/FileNameState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "demo_screen_fixture.h"
#include "indicator_screen_support.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"

#include <bde/table.h>

#include <QFile>
#include <QLineEdit>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

// The program is started anew before each test, so the forms and the shared state used below exist
// when the test body begins.
class ImportOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
};

TEST_F(ImportOnScreen, ThreeVariableTextFileImportedThroughTheControlsThenOpenedAndPainted)
{
    // The outside file: every municipality of the 1997-2000 mesh, three variables.
    bde::TTable mesh;
    // The codes are read from the mesh itself, so each line of the outside file finds its unit and
    // no notice about unmatched codes is expected.
    mesh.setDatabaseName(folder);
    mesh.setTableName(QStringLiteral("ind_Brasilmunicipio00.dbf"));
    mesh.Open();
    const QString csv = dir.path() + QStringLiteral("/importa.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("codigo;populacao;taxa;escolas\r\n");
        int i = 0;
        // The values follow from the record's index: record 8 gets 1008, then 8 % 7 = 1 and 8 % 10
        // = 8 joined as "1,8", then 8 % 5 = 3. The second variable is thus a decimal with a comma
        // and the others are whole.
        for (mesh.First(); !mesh.Eof(); mesh.Next(), ++i)
            f.write(QStringLiteral("%1;%2;%3,%4;%5\r\n")
                        .arg(mesh.Fields[0].AsString())
                        .arg(1000 + i)
                        .arg(i % 7)
                        .arg(i % 10)
                        .arg(i % 5)
                        .toLatin1());
    }
    // Read while the table is still open. The last check of the test uses it to show that the
    // import ran on a mesh of real size.
    const int units = mesh.RecordCount();
    mesh.Close();
    Form1->Show();
    pump();

    const QStringList names = {QStringLiteral("População estimada"), QStringLiteral("Taxa de ocupação"),
                               QStringLiteral("Escolas públicas")};
    const QStringList unitTexts = {QStringLiteral("pessoas"), QStringLiteral("%"), QStringLiteral("escolas")};
    // The checks inside the driver count for nothing if a window does not appear, so these flags
    // are asserted once the click has returned.
    bool importShown = false, namingShown = false;
    // Queued before the first click, because the file dialog is answered while that click is still
    // being handled.
    prompts->AnswerFile(csv);
    // Called with each window that is shown modally, so this one function plays the user in both.
    // It tells them apart by the form it is given.
    vcl::Application->ModalDriver = [&](vcl::TForm* form) {
        if (form == Form67 && !importShown) {
            // Set before any button is pressed, so that a further call with the same form does not
            // type and click a second time.
            importShown = true;
            EXPECT_EQ(Form67->Edit1->Text(), QString());
            EXPECT_EQ(Form67->ComboBox2->Text(), QStringLiteral("Brasil - Todo os municípios Brasil"));
            // Index 0 of the year list is the 1997-2000 mesh, which is why the table name two
            // lines down ends in 00.
            EXPECT_EQ(Form67->ComboBox1->ItemIndex(), 0);
            EXPECT_EQ(Form67->MeshTable(), QStringLiteral("ind_Brasilmunicipio00"));
            QLineEdit* name = widgetOf<QLineEdit>(Form67->Edit1);
            name->setFocus();
            typeText(name, QStringLiteral("tela_2010"));
            pump();
            const QImage image = Form67->GetFormImage();
            save(image, "TForm67.png");
            expectInside(Form67, image);
            EXPECT_EQ(Form67->Caption(), QStringLiteral("Aquivo externo"));
            EXPECT_EQ(Form67->Label4->Caption(), QStringLiteral("Nivél Geográfico:"));
            EXPECT_EQ(Form67->Label3->Caption(), QStringLiteral("Ano Malha Digital:"));
            EXPECT_EQ(Form67->Label2->Caption(),
                      QStringLiteral("Obs: chave de união tem que está na primeira coluna"));
            click(Form67->SpeedButton2);
            return;
        }
        // The naming window is recognised by its type; any other form is left alone.
        auto* naming = dynamic_cast<TForm68*>(form);
        if (!naming) return;
        namingShown = true;
        EXPECT_EQ(naming->NameEdits.size(), 3u);
        // The name and unit fields are two parallel lists, and index i in both belongs to variable
        // i + 1 of the file.
        for (int i = 0; i < 3; ++i) {
            QLineEdit* n = widgetOf<QLineEdit>(naming->NameEdits[size_t(i)]);
            n->setFocus();
            typeText(n, names[i]);
            QLineEdit* u = widgetOf<QLineEdit>(naming->UnitEdits[size_t(i)]);
            u->setFocus();
            typeText(u, unitTexts[i]);
        }
        QLineEdit* source = widgetOf<QLineEdit>(naming->Edit1);
        source->setFocus();
        typeText(source, QStringLiteral("Secretaria de Educação"));
        pump();
        const QImage image = naming->GetFormImage();
        save(image, "TForm68.png");
        expectInside(naming, image);
        EXPECT_EQ(naming->Caption(), QStringLiteral("Nome de Variáveis"));
        EXPECT_EQ(naming->Label1->Caption(), QStringLiteral("Nome da Variável"));
        EXPECT_EQ(naming->Label2->Caption(), QStringLiteral("Unidade de Medida"));
        // The rows are numbered from 1 on screen, so index 2 shows 3.
        EXPECT_EQ(naming->RowLabels[2]->Caption(), QStringLiteral("3 - "));
        EXPECT_EQ(naming->UnitEdits[0]->Name, QStringLiteral("edit5"));
        click(naming->Button1);
    };
    click(toolbarButton(ToolbarButton::ImportTable));
    // The driver refers to local variables of this test and must not outlive them.
    vcl::Application->ModalDriver = nullptr;
    ASSERT_TRUE(importShown);
    ASSERT_TRUE(namingShown);
    const QString importFolder = folder + QStringLiteral("/Base de Informaçoes/tela_2010");
    // The table's name is the level, the two digits of the mesh year, "_" and the name typed in
    // the window.
    const QString table = QStringLiteral("Brasilmunicipio00_tela_2010");
    QStringList shown;
    // The prompts also record the file dialog. Leaving it out keeps the messages, of which there
    // must be exactly one.
    for (const auto& m : prompts->shown)
        if (m.kind != QLatin1String("OpenDialog")) shown << m.text;
    ASSERT_EQ(shown, QStringList{QStringLiteral(" O arquivo ") + importFolder + QLatin1Char('/') + table +
                                 QStringLiteral(".dbf foi gerado com sucesso")});
    EXPECT_FALSE(Form67->Visible());
    // The three layer files, the variable dictionary and the source note; the extension is printed
    // for a missing one.
    for (const char* ext : {".shp", ".shx", ".dbf", ".txt", ".fonte.txt"})
        EXPECT_TRUE(QFile::exists(importFolder + QLatin1Char('/') + table + QLatin1String(ext))) << ext;

    // The data set in the chooser, opened, its second variable painted.
    prompts->ClearShown();
    // The folder clicked in the chooser, its one data set clicked.
    Form11->Show();
    // Setting the folder is followed by direct calls of the two handlers, in the order in which a
    // click and the change after it would run them.
    Form11->DirectoryListBox1->SetDirectory(importFolder);
    Form11->DirectoryListBox1Click(Form11->DirectoryListBox1);
    Form11->DirectoryListBox1Change(Form11->DirectoryListBox1);
    ASSERT_EQ(Form11->ListBox1->Items()->Count(), 1);
    EXPECT_EQ(Form11->ListBox1->Items()->Strings(0), QStringLiteral("Brasil - Todo os municípios Brasil"));
    ASSERT_EQ(Form11->LevelFile(0), table + QStringLiteral(".dbf"));
    Form11->ListBox1->SetItemIndex(0);
    Form11->ListBox1Click(Form11->ListBox1);
    pump();
    EXPECT_EQ(BaseFileName, table) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    showMap();
    // Grid rows count from 0, so row 1 is the second variable. The cell is trimmed because the
    // dictionary stores names at a fixed width.
    EXPECT_EQ(rea->StringGrid4->Cell(0, 1).trimmed(), names[1]);
    doubleClickRow(rea->StringGrid4, 1);
    EXPECT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(units, 5000);
}

#endif

} // namespace
} // namespace census::test

int main(int argc, char** argv)
{
    // Qt reads the variable when the application object is made, so it has to be set before that.
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
