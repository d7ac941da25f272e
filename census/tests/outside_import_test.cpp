// The import of outside tables driven headless through the import window
// on a four-unit mesh: a text file joined and read back by ogrinfo with its
// dictionary and source note, a re-import under the same name, the naming
// window's cancel and close box, each refusal leaving the folder as it was
// (every file and its checksum), a layer file of the mesh gone, the dBASE
// limit of 20 variables and a decimal in a later record, a workbook with
// its headers as names, the new data set as the data chooser lists it, and
// the toolbar entry that opens the window.
#include "import_fixture.h"

#include "chooser/Unit11.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/MapViewState.h"
#include "common/OutsideImportRules.h"
#include "common/SelectionState.h"
#include "common/SharedState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "writer.h"

#include <win/text.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace census::test {
namespace {

// The lines as raw bytes, because the dictionary is checked by byte positions and its text is
// Windows-1252. The empty piece after the last line end is dropped and a CR is cut from each line,
// so "a\r\nb\r\n" gives "a" and "b". A file that cannot be opened gives an empty list, which the
// size checks of the callers catch.
QList<QByteArray> fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

// Takes the sum from the same helper as the checks of whole folders. The helper's keys are paths
// relative to the folder and begin with "/".
QByteArray md5Of(const QString& path)
{
    return folderSums(QFileInfo(path).path()).value(QLatin1Char('/') + QFileInfo(path).fileName());
}

const QString kSuccessStem = QStringLiteral(" O arquivo ");

// Gives the plain tests a suite name of their own, while the parameterised suites below build on
// the same base fixture.
class OutsideImport : public ImportTest {};

// The complete way of a text file: join, files, values, dictionary, note and the shared state left
// behind. The result is read with ogrinfo, so the table is judged by a program other than the one
// that wrote it.
TEST_F(OutsideImport, TextFileJoinedIntoTheMeshCopyAndReadBackByOgrinfo)
{
    // Each line has a purpose: a decimal and an absent value in the first, a quoted code in the
    // second, a negative number and two decimals in the third, and a code unknown to the mesh in
    // the last. One mesh unit has no line at all.
    writeCsv(outside(QStringLiteral("dados.csv")),
             {QStringLiteral("codigo;pop;taxa;casas"), QStringLiteral("4314902;12;3,5;-"),
              QStringLiteral("\"4305108\";7;2;5"), QStringLiteral("4314407;-5;1,25;6"),
              QStringLiteral("9999999;1;1;1")});
    const auto meshBefore = folderSums(app.root);
    Naming naming{{"População", "Taxa de ocupação", "Domicílios"}, {"pessoas", "%", "domicílios"}};
    runImport(QStringLiteral("dados_2010-b"), outside(QStringLiteral("dados.csv")), naming);
    const QString folder = importFolder(QStringLiteral("dados_2010-b"));
    const QString table = QStringLiteral("Brasilmunicipio10_dados_2010-b");
    // The notice about the unknown code comes before the success message, and it does not stop the
    // import.
    ASSERT_EQ(messages(),
              (QStringList{UnmatchedNotice(1), kSuccessStem + folder + QLatin1Char('/') + table +
                                                   QStringLiteral(".dbf foi gerado com sucesso")}));
    EXPECT_EQ(naming.proposed, (QStringList{"", "", ""})); // a text file proposes no names
    // Hidden files are listed too, so that a leftover working file in the new folder would show
    // up.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList{table + ".dbf", table + ".fonte.txt", table + ".shp", table + ".shx", table + ".txt"}));
    EXPECT_EQ(tempFolders(), QStringList{});
    // The mesh set and the shipped staging table are as they were.
    const auto after = folderSums(app.root);
    // Goes through the files that were there before. New files are expected and ignored, but a
    // changed or missing old one fails with its path.
    for (auto it = meshBefore.begin(); it != meshBefore.end(); ++it)
        EXPECT_EQ(after.value(it.key()), *it) << it.key().toStdString();
    // The shapes are copied byte for byte; the import changes nothing but the table beside them.
    EXPECT_EQ(md5Of(folder + QLatin1Char('/') + table + ".shp"),
              md5Of(app.path("ind_Brasilmunicipio10.shp")));

    // The copy claims no index file.
    {
        QFile copy(folder + QLatin1Char('/') + table + ".dbf");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Byte 28 of the 32-byte dBASE header says whether an index file belongs to the table. If
        // it were set, a reader could look for an index that was not copied along.
        EXPECT_EQ(copy.read(32).at(28), '\0');
    }
    QString error;
    const auto records = ogrRecords(folder + QLatin1Char('/') + table + ".dbf", &error);
    ASSERT_EQ(records.size(), 4u) << error.toStdString();
    // The lists run in mesh order, not in file order. The second variable has decimals, so 3,5, 2
    // and 1,25 become 350, 200 and 125. The fourth unit had no line and gets the absent value in
    // all three.
    const QStringList v1 = {"12", "7", "-5", "99999999999992"};
    const QStringList v2 = {"350", "200", "125", "99999999999992"};
    const QStringList v3 = {"99999999999992", "5", "6", "99999999999992"};
    for (int r = 0; r < 4; ++r) {
        const auto& rec = records[size_t(r)];
        EXPECT_EQ(rec.value("ID_"), kMeshCodes[r]);
        EXPECT_EQ(rec.value("NAME1_"), QStringLiteral("Município %1").arg(r + 1));
        EXPECT_EQ(rec.value("V01"), v1[r]) << r;
        EXPECT_EQ(rec.value("V02"), v2[r]) << r;
        EXPECT_EQ(rec.value("V03"), v3[r]) << r;
        // Variables that the import did not fill hold 0 and not the absent value.
        for (int f = 4; f <= 20; ++f)
            EXPECT_EQ(rec.value(QStringLiteral("V%1").arg(f, 2, 10, QLatin1Char('0'))), "0");
    }
    const QList<QByteArray> dictionary = fileLines(folder + QLatin1Char('/') + table + ".txt");
    ASSERT_EQ(dictionary.size(), 3);
    EXPECT_EQ(dictionary[1],
              ImportDictionaryLine(QStringLiteral("Taxa de ocupação"), QStringLiteral("%"), 0, 2));
    // Position 239 holds the whole-number flag, followed by the three-digit number. "1001" is
    // therefore a whole variable 1 and "0002" a decimal variable 2.
    EXPECT_EQ(dictionary[0].mid(239), "1001");
    EXPECT_EQ(dictionary[1].mid(239), "0002");
    EXPECT_EQ(dictionary[2].mid(239), "1003");
    // Nine bytes are enough for the nine letters because Windows-1252 uses one byte for each; in
    // UTF-8 the two accented letters would take two each.
    EXPECT_EQ(win::fromCp1252(dictionary[0].left(9)), QStringLiteral("População"));
    const QList<QByteArray> note = fileLines(folder + QLatin1Char('/') + table + ".fonte.txt");
    ASSERT_EQ(note.size(), 2);
    EXPECT_EQ(
        win::fromCp1252(note[0]),
        QStringLiteral("1Fonte: VELQ, Pesquisa de teste - Malha Digital do Brasil situação 2007-2010 "));
    EXPECT_EQ(win::fromCp1252(note[1]), QStringLiteral("2Fonte: VELQ, Pesquisa de teste"));
    // The import leaves its result in shared variables as well as on disk, so these values are
    // part of what it has to deliver.
    EXPECT_EQ(ImportVariableCount, 3);
    EXPECT_EQ(ImportLevelName, QStringLiteral("Brasilmunicipio10"));
    EXPECT_EQ(ImportTableName, table);
    EXPECT_EQ(VariableWindowMode, 1);
}

// The data chooser lists a new data set by its mesh's level, whatever the
// mesh year and whatever name the user gave it: a name without a level
// word, one with "_" whose last part is a number, one beginning with the
// word of another level.
struct ListedImport {
    const char* label;
    const char* name;
    int year; // index in the year list: 0 is 1997-2000 ("00"), 1 is 2007-2010
    // The expected table name without its extension: level, mesh year, "_" and the user's name.
    const char* table;
};

// GoogleTest prints a parameter through this operator when there is one, so a failure shows the
// label.
std::ostream& operator<<(std::ostream& os, const ListedImport& c) { return os << c.label; }

// The base fixture is already a test class, so the parameter comes in through the interface alone;
// TestWithParam would bring in a second test base.
class ImportListed : public ImportTest, public ::testing::WithParamInterface<ListedImport> {};

TEST_P(ImportListed, TheChooserListsTheNewDataSetByItsMeshsLevel)
{
    const ListedImport& c = GetParam();
    // The fixture has the 2007-2010 mesh but not the 1997-2000 one. Copying its five files under
    // the other name gives both years a mesh to import into.
    for (const char* ext : {".dbf", ".shp", ".shx", ".txt", ".fonte.txt"})
        ASSERT_TRUE(QFile::copy(app.path(QStringLiteral("ind_Brasilmunicipio10") + QLatin1String(ext)),
                                app.path(QStringLiteral("ind_Brasilmunicipio00") + QLatin1String(ext))));
    // All the codes exist in the mesh, so no notice comes before the success message and the list
    // of messages can be compared whole.
    writeCsv(outside(QStringLiteral("dados.csv")),
             {QStringLiteral("codigo;pop"), QStringLiteral("4314902;12"), QStringLiteral("4305108;7"),
              QStringLiteral("4314407;5"), QStringLiteral("4300034;6")});
    // Chosen before the import runs, because the year decides which mesh is copied and which
    // digits enter the table's name.
    Form67->ComboBox1->SetItemIndex(c.year);
    Naming naming{{"População"}, {"pessoas"}};
    const QString name = QString::fromLatin1(c.name);
    runImport(name, outside(QStringLiteral("dados.csv")), naming);
    const QString folder = importFolder(name);
    const QString table = QString::fromLatin1(c.table) + QStringLiteral(".dbf");
    ASSERT_EQ(messages(), QStringList{kSuccessStem + folder + QLatin1Char('/') + table +
                                      QStringLiteral(" foi gerado com sucesso")});

    // The folder chosen in the chooser, as a click on it does.
    Form11->Show();
    Form11->DirectoryListBox1->SetDirectory(folder);
    Form11->DirectoryListBox1Click(Form11->DirectoryListBox1);
    Form11->DirectoryListBox1Change(Form11->DirectoryListBox1);
    // The whole list is compared, so a second entry would fail as well as a wrong level.
    EXPECT_EQ(Form11->ListBox1->Items()->toStringList(),
              QStringList{QStringLiteral("Brasil - Todo os municípios Brasil")});
    EXPECT_EQ(Form11->LevelFile(0), table);
}

// In Brasilmunicipio00_tela_2010 the last part is a number but not the mesh's year, so the level
// and year have to be read from the front of the name. In Brasilmunicipio10_Acre the user's part
// must not be taken for the level.
INSTANTIATE_TEST_SUITE_P(
    Names, ImportListed,
    ::testing::Values(ListedImport{"TheFirstMesh", "tela", 0, "Brasilmunicipio00_tela"},
                      ListedImport{"ALaterMesh", "tela", 1, "Brasilmunicipio10_tela"},
                      ListedImport{"ANameEndingInAYear", "tela_2010", 0, "Brasilmunicipio00_tela_2010"},
                      ListedImport{"ANameOfAnotherLevel", "Acre", 1, "Brasilmunicipio10_Acre"}),
    [](const ::testing::TestParamInfo<ListedImport>& i) { return std::string(i.param.label); });

// The import's new folder has the permissions a folder made in its place
// has (those of the folder it is made in, less the umask), as its siblings
// do, never the private ones of its temporary making.
TEST_F(OutsideImport, TheNewFolderTakesThePermissionsAFolderMadeThereHas)
{
    writeCsv(outside(QStringLiteral("dados.csv")), {QStringLiteral("4314902;12")});
    struct Case {
        const char* name;
        mode_t umask, parent, expected;
    };
    // The expected mode is the parent's mode without the bits of the umask: 0755 less 027 is 0750,
    // and 0775 less 002 stays 0775. In the last case the parent's 0700 is the tighter of the two,
    // so a result worked out from the umask alone would be too open.
    const Case cases[] = {
        {"modos_a", 022, 0755, 0755},
        {"modos_b", 002, 0775, 0775},
        {"modos_c", 027, 0755, 0750},
        {"modos_d", 022, 0700, 0700},
    };
    const QByteArray bases = QFile::encodeName(app.bases);
    struct stat original {};
    // The parent's own mode is kept so that it can be put back after the last case.
    ASSERT_EQ(::stat(bases.constData(), &original), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(bases.constData(), c.parent), 0);
        // The umask holds for the whole process, so it is put back right after the import and
        // before anything else is made.
        const mode_t previous = ::umask(c.umask);
        Naming naming{{"População"}, {"pessoas"}};
        // A different name in each case makes the import create a folder; with a repeated name the
        // existing folder would be found.
        runImport(QString::fromLatin1(c.name), outside(QStringLiteral("dados.csv")), naming);
        ::umask(previous);
        struct stat made {};
        ASSERT_EQ(::stat(QFile::encodeName(importFolder(QString::fromLatin1(c.name))).constData(), &made), 0)
            << c.name << ": " << messages().join(QLatin1Char('\n')).toStdString();
        // The mask drops the file type from st_mode and keeps the permission bits together with
        // the set-id and sticky bits.
        EXPECT_EQ(made.st_mode & 07777, c.expected) << c.name;
        // The messages are printed when a folder is missing, so those of earlier cases are
        // cleared.
        prompts->ClearShown();
    }
    ::chmod(bases.constData(), original.st_mode & 07777);
}

TEST_F(OutsideImport, ReimportKeepsTheLayerAndReplacesValuesDictionaryAndNote)
{
    writeCsv(outside("a.csv"),
             {QStringLiteral("\uFEFF4314902;1;2"), "4305108;3;4"}); // with a byte-order mark
    // The second file has another unit, one variable instead of two, and a decimal. Anything left
    // over from the first import can therefore be told apart.
    writeCsv(outside("b.csv"), {"4314407;2,5"});
    Naming first{{"A", "B"}, {"u", "u"}};
    runImport(QStringLiteral("repete"), outside("a.csv"), first);
    const QString stem = importFolder("repete") + QStringLiteral("/Brasilmunicipio10_repete");
    // Taken between the two imports, to compare with the layer after the second.
    const QByteArray layer = md5Of(stem + ".shp");
    EXPECT_EQ(ogrRecords(stem + ".dbf").at(0).value("V02"), "2"); // the first line was read
    Naming second{{"C"}, {"v"}};
    second.source = QStringLiteral("Segunda fonte");
    prompts->ClearShown();
    runImport(QStringLiteral("repete"), outside("b.csv"), second);
    // A single message means that the user is told of the success and is not asked about replacing
    // the data set.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(kSuccessStem));
    EXPECT_EQ(md5Of(stem + ".shp"), layer);
    const auto records = ogrRecords(stem + ".dbf");
    ASSERT_EQ(records.size(), 4u);
    // The first unit had 1 from the earlier file and is not in the new one, so its old value must
    // give way to the absent value.
    EXPECT_EQ(records[0].value("V01"), "99999999999992");
    EXPECT_EQ(records[2].value("V01"), "250");
    // The first import had filled V02 with 2. The new file has one variable, so V02 is back to the
    // 0 of an unused field.
    EXPECT_EQ(records[0].value("V02"), "0");
    // One line for the one variable: the dictionary is written anew and not added to.
    EXPECT_EQ(fileLines(stem + ".txt").size(), 1);
    EXPECT_EQ(win::fromCp1252(fileLines(stem + ".fonte.txt").value(1)),
              QStringLiteral("2Fonte: VELQ, Segunda fonte"));
    EXPECT_EQ(tempFolders(), QStringList{});
}

TEST_F(OutsideImport, CancelAndTheCloseBoxLeaveNothingBehind)
{
    writeCsv(outside("c.csv"), {"4314902;1"});
    // The sums are compared as whole maps, so a file added, removed or changed anywhere under the
    // root makes them differ.
    const auto before = folderSums(app.root);
    // The button and the close box are two ways out of the window, and both must count as
    // cancelling. No message is shown for either, since the user chose to stop.
    for (auto action : {Naming::Cancel, Naming::CloseBox}) {
        Naming naming{{"A"}, {"u"}};
        naming.action = action;
        runImport(QStringLiteral("cancelado"), outside("c.csv"), naming);
        EXPECT_TRUE(naming.shown);
        EXPECT_EQ(messages(), QStringList{});
        EXPECT_EQ(folderSums(app.root), before);
    }
    // "Ok" with an empty unit keeps the window open; unanswered it closes as cancelled.
    Naming incomplete{{"A"}, {}};
    runImport(QStringLiteral("cancelado"), outside("c.csv"), incomplete);
    EXPECT_EQ(folderSums(app.root), before);
}

// The file's extension decides how the test builds it from the lines. Workbook lines separate
// their cells with "|", the other two kinds with ";".
struct RefusalCase {
    const char* label;
    const char* file;
    QStringList lines; // a text file; a .dbf or .xls is made by the test
    QString message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class ImportRefusal : public ImportTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal must come before the naming window and before anything is written, so that the user
// does not type names for a file that cannot be imported.
TEST_P(ImportRefusal, OneMessageAndTheFolderAsItWas)
{
    const RefusalCase& c = GetParam();
    const QString path = outside(QString::fromLatin1(c.file));
    if (path.endsWith(".xls")) {
        // Writing a workbook needs a Perl module. Without it the case is skipped and not failed,
        // as nothing can be said about the import.
        if (!workbookWriterPresent())
            GTEST_SKIP() << "Perl's Spreadsheet::WriteExcel is missing (libspreadsheet-writeexcel-perl)";
        ASSERT_TRUE(writeWorkbook(path, c.lines));
    } else if (path.endsWith(".dbf")) {
        std::vector<demo::Record> records;
        for (const QString& l : c.lines)
            records.push_back({{l.section(';', 0, 0)}, {QString(), l.section(';', 1).toDouble()}});
        // The code field is six characters wide, which gives keys one digit shorter than those of
        // the mesh.
        demo::writeTable(path, {{"COD", 'C', 6}, {"V1", 'N', 10}}, records);
    } else {
        writeCsv(path, c.lines);
    }
    // Taken after the input file has been made, so that any difference comes from the import.
    const auto before = folderSums(app.root);
    // Answers are ready in case the window does open. An import that wrongly goes on would then
    // finish and show itself in the messages and in the folder.
    Naming naming{{"A", "B"}, {"u", "u"}};
    runImport(QStringLiteral("recusado"), path, naming);
    EXPECT_EQ(messages(), QStringList{c.message});
    EXPECT_FALSE(naming.shown);
    EXPECT_EQ(folderSums(app.root), before);
}

// The line number in the message counts the header: "4305108" without a separator is the third
// line of the file but the second with data. A file with a header alone has no data and gets the
// same message as an empty one. In the workbook the text stands in the second data row, so looking
// at the first would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusal,
    ::testing::Values(
        RefusalCase{"workbook_text_in_a_numeric_column",
                    "texto.xls",
                    {"codigo|pop|taxa", "4314902|1|2", "4305108|abc|3"},
                    kNotNumericMessage},
        RefusalCase{"broken_text_line",
                    "quebrado.csv",
                    {"codigo;pop", "4314902;1", "4305108", "4314407;3"},
                    QStringLiteral("Linha 3 do arquivo externo sem separador \";\" - favor verificar")},
        RefusalCase{
            "code_twice",
            "duplo.csv",
            {"4314902;1", "4305108;2", "4314902;3"},
            QStringLiteral("O código 4314902 aparece duas vezes no arquivo externo - favor verificar")},
        RefusalCase{"wrong_key_length", "curto.dbf", {"431490;1", "430510;2"}, kKeyLengthMessage},
        RefusalCase{"empty_file",
                    "vazio.csv",
                    {},
                    QStringLiteral("Arquivo externo sem linhas de dados - favor verificar")},
        RefusalCase{"header_only",
                    "cabecalho.csv",
                    {"codigo;pop"},
                    QStringLiteral("Arquivo externo sem linhas de dados - favor verificar")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OutsideImport, NameRefusalsAndAMissingMeshWriteNothing)
{
    writeCsv(outside("d.csv"), {"4314902;1"});
    const auto before = folderSums(app.root);
    Naming naming{{"A"}, {"u"}};
    // One name that is too short, two with characters not allowed, and an empty one. The button's
    // handler is called directly, since the name is checked before a file is asked for.
    for (const char* name : {"ab", "a b", "x/y", ""}) {
        prompts->ClearShown();
        Form67->Edit1->SetText(QString::fromLatin1(name));
        Form67->SpeedButton2Click(Form67->SpeedButton2);
        // Exactly one prompt: a file dialog after the message would make two.
        ASSERT_EQ(prompts->shown.size(), 1u) << name;
        EXPECT_EQ(prompts->shown[0].kind, QStringLiteral("ShowMessage")) << "no file dialog for " << name;
        // The expected text comes from the rule function itself, whose wording the tests of the
        // rules check. What is checked here is that the window uses it.
        EXPECT_EQ(prompts->shown[0].text, ImportNameRefusal(QString::fromLatin1(name)));
    }
    prompts->ClearShown();
    // The file and the name are good this time, so the missing mesh is the one thing left to
    // refuse.
    Form67->ComboBox1->SetItemIndex(0); // the 1997-2000 mesh does not exist
    runImport(QStringLiteral("semmalha"), outside("d.csv"), naming);
    EXPECT_EQ(messages(), QStringList{kMeshMissingMessage});
    EXPECT_FALSE(naming.shown);
    EXPECT_EQ(folderSums(app.root), before);
}

struct MissingLayerCase {
    const char* label;
    const char* extension; // the mesh's layer file taken away
    // The path then exists but is no file, so a check that merely asks whether something is there
    // would let it pass.
    bool folderInItsPlace;
};
void PrintTo(const MissingLayerCase& c, std::ostream* os) { *os << c.label; }

class ImportMissingLayer : public ImportTest, public ::testing::WithParamInterface<MissingLayerCase> {};

// "Cancelado" names the mesh's layer file that is gone and what to do; the
// folder stays as it was.
TEST_P(ImportMissingLayer, CancelledNamesTheFileAndWhatToDo)
{
    const MissingLayerCase& c = GetParam();
    const QString file = QStringLiteral("ind_Brasilmunicipio10") + QString::fromLatin1(c.extension);
    ASSERT_TRUE(QFile::remove(app.path(file)));
    if (c.folderInItsPlace) {
        // Makes a directory with the very name of the file just removed.
        ASSERT_TRUE(QDir().mkpath(app.path(file)));
    }
    writeCsv(outside("m.csv"), {"4314902;1"});
    // Taken after the layer file has been removed, so the test's own change is not counted against
    // the import.
    const auto before = folderSums(app.root);
    Naming naming{{"A"}, {"u"}};
    runImport(QStringLiteral("semcamada"), outside("m.csv"), naming);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    // The message names the file and its folder, with the path written in the platform's own
    // separators.
    const QString expected =
        QStringLiteral("Cancelado\n\nO arquivo %1, que acompanha o programa, não está na "
                       "pasta %2. Copie-o de novo da instalação do programa para essa "
                       "pasta e tente outra vez.")
            .arg(file, QDir::toNativeSeparators(app.root));
    EXPECT_EQ(shown[0], expected);
    EXPECT_FALSE(naming.shown);
    EXPECT_EQ(folderSums(app.root), before);
    EXPECT_EQ(tempFolders(), QStringList{});
}

// The shapes and their index are tried one at a time, because each of them alone is needed for a
// complete copy of the layer.
INSTANTIATE_TEST_SUITE_P(Cases, ImportMissingLayer,
                         ::testing::Values(MissingLayerCase{"shapes_missing", ".shp", false},
                                           MissingLayerCase{"shape_index_missing", ".shx", false},
                                           MissingLayerCase{"folder_in_place_of_the_shapes", ".shp", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The limit seen through the whole import: the notice, the proposed names, the dictionary and the
// table must all stop at twenty.
TEST_F(OutsideImport, DbfOfTwentyFiveFieldsGivesTheLimitAndTwentyVariables)
{
    std::vector<demo::Field> fields = {{"COD", 'C', 7}};
    // Together with the code the table has 26 fields. The value of field Xi is i, so a shift by
    // one column would show in the numbers.
    for (int i = 1; i <= 25; ++i) fields.push_back({QStringLiteral("X%1").arg(i), 'N', 10});
    std::vector<demo::Record> records;
    // Two of the four mesh units are given; the others must come out as absent.
    for (const QString& code : {kMeshCodes[0], kMeshCodes[1]}) {
        demo::Record r = {{code}};
        for (int i = 1; i <= 25; ++i) r.push_back({QString(), double(i)});
        records.push_back(r);
    }
    demo::writeTable(outside("largo.dbf"), fields, records);
    Naming naming;
    // Twenty answers and not 25, since the window has rows just for the variables that are kept.
    for (int i = 1; i <= 20; ++i) {
        naming.names << QStringLiteral("N%1").arg(i);
        naming.units << QStringLiteral("u");
    }
    runImport(QStringLiteral("largo"), outside("largo.dbf"), naming);
    // The notice comes first and the success message second.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[0], kTooManyVariablesMessage);
    EXPECT_EQ(naming.proposed.size(), 20);
    // For a dBASE file the names of the value fields are proposed, and the code field is left out.
    EXPECT_EQ(naming.proposed.first(), QStringLiteral("X1"));
    const QString stem = importFolder("largo") + QStringLiteral("/Brasilmunicipio10_largo");
    const QList<QByteArray> dictionary = fileLines(stem + ".txt");
    ASSERT_EQ(dictionary.size(), 20);
    // Index 9 is the tenth variable, and its number is written with three digits.
    EXPECT_EQ(dictionary[9].right(3), "010");
    const auto records2 = ogrRecords(stem + ".dbf");
    ASSERT_EQ(records2.size(), 4u);
    // X20 went into V20, so the first twenty were kept in their order. The fourth unit has the
    // absent value even in the last variable used.
    EXPECT_EQ(records2[0].value("V20"), "20");
    EXPECT_EQ(records2[3].value("V20"), "99999999999992");
}

TEST_F(OutsideImport, DbfWithADecimalInALaterRecordFlagsTheVariable)
{
    // Field A has two decimal places and B has none. The first record holds a whole 2 in A and the
    // second a 1.5, so a look at the first record would take A for a whole variable.
    demo::writeTable(outside("tarde.dbf"), {{"COD", 'C', 7}, {"A", 'N', 10, 2}, {"B", 'N', 10}},
                     {{{kMeshCodes[0]}, {QString(), 2}, {QString(), 4}},
                      {{kMeshCodes[1]}, {QString(), 1.5}, {QString(), 8}}});
    Naming naming{{"A", "B"}, {"u", "u"}};
    runImport(QStringLiteral("tarde"), outside("tarde.dbf"), naming);
    const QString stem = importFolder("tarde") + QStringLiteral("/Brasilmunicipio10_tarde");
    const auto records = ogrRecords(stem + ".dbf");
    ASSERT_EQ(records.size(), 4u) << messages().join('\n').toStdString();
    // The 2 is stored as 200 because of the 1.5 in the later record, which itself becomes 150. B
    // stays unscaled.
    EXPECT_EQ(records[0].value("V01"), "200");
    EXPECT_EQ(records[1].value("V01"), "150");
    EXPECT_EQ(records[1].value("V02"), "8");
    const QList<QByteArray> dictionary = fileLines(stem + ".txt");
    ASSERT_EQ(dictionary.size(), 2);
    // The dictionary has to agree with the table: 0 tells the reader that the values of A are a
    // hundredfold, and 1 that those of B are as given.
    EXPECT_EQ(dictionary[0].at(239), '0');
    EXPECT_EQ(dictionary[1].at(239), '1');
}

TEST_F(OutsideImport, WorkbookHeadersBecomeTheProposedNames)
{
    if (!workbookWriterPresent())
        GTEST_SKIP() << "Perl's Spreadsheet::WriteExcel is missing (libspreadsheet-writeexcel-perl)";
    // Covers a header with an accented letter, numbers with a point as cells, and a last row whose
    // final cell is empty.
    ASSERT_TRUE(writeWorkbook(outside("planilha.xls"), {"codigo|Renda média|Escolas", "4314902|1.5|3",
                                                        "4305108|2|4", "4314407|0.29|"}));
    // Units are typed but no names, so the import can go through only with the names proposed by
    // the workbook.
    Naming naming{{}, {"R$", "escolas"}};
    runImport(QStringLiteral("planilha"), outside("planilha.xls"), naming);
    // The first column holds the codes, so its header is not among the proposals.
    EXPECT_EQ(naming.proposed, (QStringList{"Renda média", "Escolas"}));
    const auto records =
        ogrRecords(importFolder("planilha") + QStringLiteral("/Brasilmunicipio10_planilha.dbf"));
    ASSERT_EQ(records.size(), 4u) << messages().join('\n').toStdString();
    EXPECT_EQ(records[0].value("V01"), "150");
    // The cell holds a binary number, and 0.29 must still be stored as 29 and not as 28.
    EXPECT_EQ(records[2].value("V01"), "29");
    EXPECT_EQ(records[2].value("V02"), "99999999999992"); // the row ends at its empty cell
    EXPECT_EQ(records[1].value("V02"), "4");
}

// ---- The toolbar entry ------------------------------------------------------------

TEST_F(OutsideImport, ToolbarEntryFillsTheListsAndOpensTheWindowModally)
{
    // An old name and emptied lists are set up first, so that what the window shows later must
    // come from the toolbar entry and not from an earlier opening.
    Form67->Edit1->SetText(QStringLiteral("anterior"));
    Form67->ComboBox2->Items()->Clear();
    Form67->ComboBox1->Items()->Clear();
    Form67->FileListBox1->SetDirectory(app.root);
    // The entry takes the level now open in the program as the one to preselect.
    GeoFileName = QStringLiteral("Brasilmunicipio");
    bool opened = false;
    QString shownName;
    vcl::Application->ModalDriver = [&](vcl::TForm* form) {
        // Other windows are not touched, so opened stands for the import window alone.
        if (form != Form67) return;
        opened = true;
        // Copied while the window is open, because it is the text the user finds there that
        // matters.
        shownName = Form67->Edit1->Text();
        EXPECT_EQ(Form67->ComboBox2->Text(), QStringLiteral("Brasil - Todo os municípios Brasil"));
        // ComboBox3 runs parallel to ComboBox2: the same index gives the file name that belongs to
        // the level text.
        EXPECT_EQ(Form67->ComboBox3->Items()->Strings(Form67->ComboBox2->ItemIndex()), "Brasilmunicipio");
        EXPECT_EQ(Form67->ComboBox1->Items()->Count(), 2);
        // The 19 characters are "ind_" and the level, so the check does not depend on which mesh
        // year is selected.
        EXPECT_EQ(Form67->MeshTable().left(19), QStringLiteral("ind_Brasilmunicipio"));
        // Stands for a change made while the window is open, which must be undone once it closes.
        VarTable = QStringLiteral("changed");
        Form67->SpeedButton1Click(Form67->SpeedButton1);
    };
    toolbarButton(ToolbarButton::ImportTable)->Click();
    EXPECT_TRUE(opened) << messages().join('\n').toStdString();
    // The name "anterior" set above is gone, so each opening begins with an empty name.
    EXPECT_EQ(shownName, QString());
    EXPECT_EQ(VarTable, QStringLiteral("var_Brasilmunicipio")); // what the level entry set, put back
}

TEST_F(OutsideImport, ToolbarEntryRefusesWithTwoLayersAndInHelpModeOnlyOpensHelp)
{
    Form67->FileListBox1->SetDirectory(app.root);
    bool opened = false;
    // Keeps the value once it is true, so a later call for another window cannot hide that the
    // import window was opened.
    vcl::Application->ModalDriver = [&](vcl::TForm* form) { opened = opened || form == Form67; };
    // Two entries in the layer list stand for a map built from layers, for which the import is not
    // offered.
    Form32->ListBox1->Items()->setStringList({"a.shp", "b.shp"});
    toolbarButton(ToolbarButton::ImportTable)->Click();
    EXPECT_EQ(messages(), QStringList{"Opção não disponível no uso de camadas"});
    EXPECT_FALSE(opened);
    prompts->ClearShown();
    // The two layers are still listed. In help mode the click goes to the help instead: one
    // request for the topic, and the mode is switched off, so it serves for one click.
    ContextHelpMode = 1;
    toolbarButton(ToolbarButton::ImportTable)->Click();
    EXPECT_EQ(ContextHelpMode, 0);
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("xls_dbf"));
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace census::test
