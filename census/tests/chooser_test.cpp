// The data chooser's listing and search, and opening a data set.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "selection/Unit12.h"
#include "common/WholeFiles.h"
#include "common/FolderPath.h"
#include "common/WorkingCopies.h"
#include "common/FolderState.h"
#include "common/IndicatorState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit32.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <win/path.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <string>

#include <sys/stat.h>

namespace census::test {
namespace {

class Chooser : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        Form11->Show();
    }
    void openFolder(const QString& folder) { Form11->DirectoryListBox1->SetDirectory(folder); }
    QStringList levels() const { return Form11->ListBox1->Items()->toStringList(); }
    // Double click on the level caption `caption`.
    void open(const QString& caption)
    {
        const int i = Form11->ListBox1->Items()->IndexOf(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        Form11->ListBox1->SetItemIndex(i);
        Form11->ListBox1Click(Form11->ListBox1);
    }
    QStringList converterArgs() const
    {
        QFile f(app.path(QStringLiteral("ogr2ogr.args")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(Chooser, ListsTheTablesOfAFolderByTheirLevelCaptions)
{
    openFolder(app.bases + QStringLiteral("/Perfil"));
    EXPECT_EQ(levels(),
              (QStringList{QStringLiteral("Brasil - Geral"), QStringLiteral("Brasil - Toda as Subareas"),
                           QStringLiteral("Brasil - Todo os municípios Brasil"), QStringLiteral("Mercosul"),
                           QStringLiteral("Rio Grande do Sul")}));
    EXPECT_EQ(Form11->LevelFile(1), QStringLiteral("perfil_Brasilmunicipio04.dbf"));
    EXPECT_EQ(Form11->LevelFile(4), QStringLiteral("perfil_RioGrandeSul.dbf"));
}

TEST_F(Chooser, SearchMatchesNamesWhereTheyBeginInTheCaptions)
{
    openFolder(app.bases + QStringLiteral("/Setores"));
    ASSERT_EQ(levels(), (QStringList{QStringLiteral("4305108 - Caxias do Sul - Todos os Setores(Sinopse)"),
                                     QStringLiteral("4314902 - Porto Alegre - Bairros do município "),
                                     QStringLiteral("4314902 - Porto Alegre - Todos os Setores(Sinopse)")}));
    Form11->Edit5->SetText(QStringLiteral("porto"));
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 1);
    Form11->SpeedButton2Click(Form11);
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 2);
    Form11->SpeedButton2Click(Form11); // nothing after it: the choice stays
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 2);
    Form11->SpeedButton3Click(Form11);
    EXPECT_EQ(Form11->Edit5->Text(), QString());
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 0);
    Form11->Edit5->SetText(QStringLiteral("4314")); // codes are not where names begin
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 0);
}

TEST_F(Chooser, TypingNarrowsTheSearchLetterByLetter)
{
    openFolder(app.bases + QStringLiteral("/Perfil"));
    for (const QString& typed : {QStringLiteral("B"), QStringLiteral("Br"), QStringLiteral("Brasil - To"),
                                 QStringLiteral("Brasil - Tod")})
        Form11->Edit5->SetText(typed);
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 1); // "Brasil - Toda as Subareas"
    Form11->SpeedButton2Click(Form11);
    EXPECT_EQ(Form11->ListBox1->ItemIndex(), 2); // "Brasil - Todo os municípios Brasil"
}

TEST_F(Chooser, OpeningSetsTheFamilyConvertsTheLayerAndRebuildsTheMap)
{
    installFakeConverter(app.root);
    const QString log = app.path(QStringLiteral("programa.log"));
    const QByteArray previousLog = qgetenv("VIRDANTEX_LOG");
    qputenv("VIRDANTEX_LOG", QFile::encodeName(log));
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    qputenv("VIRDANTEX_LOG", previousLog);
    // The converter's warnings went to the program's log.
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("Warning 6: Field AREA_KM2"));

    EXPECT_EQ(LevelCaption, QStringLiteral("Rio Grande do Sul"));
    EXPECT_EQ(DataDir, win::resolvePath(app.bases + QStringLiteral("/Perfil")));
    EXPECT_EQ(BaseFileName, QStringLiteral("perfil_RioGrandeSul"));
    EXPECT_EQ(BaseDbfName, QStringLiteral("perfil_RioGrandeSul.dbf"));
    EXPECT_EQ(MapDbfName, BaseDbfName);
    EXPECT_EQ(LevelBaseName, BaseFileName);
    EXPECT_EQ(DictionaryFile, QStringLiteral("\\perfil_RioGrandeSul.txt"));
    EXPECT_EQ(SourceNoteFile, QStringLiteral("\\perfil_RioGrandeSul.fonte.txt"));
    EXPECT_EQ(GeoFileName, QStringLiteral("RioGrandeSul"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_RioGrandeSul"));
    EXPECT_EQ(XlsTable, QStringLiteral("xls_RioGrandeSul"));
    EXPECT_EQ(IndTable, QStringLiteral("ind_RioGrandeSul"));
    EXPECT_EQ(VarTable, QStringLiteral("var_RioGrandeSul"));
    EXPECT_EQ(SavedGeoFileName, GeoFileName);
    EXPECT_EQ(SavedDictionaryFile, DictionaryFile);

    const QString work = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul");
    // The converter writes a temporary of the KML's folder, which takes the
    // KML's name once the converter succeeded.
    const QStringList args = converterArgs();
    ASSERT_EQ(args.size(), 4) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(args.mid(0, 2), (QStringList{QStringLiteral("-f"), QStringLiteral("KML")}));
    const QFileInfo written(args[2]);
    EXPECT_EQ(written.absolutePath(), win::resolvePath(app.root));
    EXPECT_TRUE(IsTemporaryName(written.fileName())) << args[2].toStdString();
    EXPECT_TRUE(written.fileName().endsWith(QStringLiteral("~perfil_RioGrandeSul.kml")));
    EXPECT_FALSE(written.exists());
    EXPECT_EQ(args[3], work + QStringLiteral(".shp"));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral(".kml")));
    // The copies the KML was made from stay, as this run's, for the level's
    // next opening.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_TRUE(IsWorkingCopy(work + QLatin1String(ext))) << ext;

    EXPECT_FALSE(Form11->Visible());
    EXPECT_TRUE(rea->Visible());
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    auto layer = Form7->MapLT1->Layers.Item(0);
    EXPECT_EQ(layer->Name(), QStringLiteral("perfil_RioGrandeSul"));
    EXPECT_EQ(layer->Symbol.Color, 0xFFFFFFu);
    EXPECT_EQ(layer->Symbol.outlineColor, 0u);
    EXPECT_EQ(layer->FeatureCount(), 4);
    ASSERT_EQ(Form32->ListBox1->Items()->Count(), 1);
    EXPECT_EQ(Form32->ListBox1->Items()->Strings(0), DataDir + QStringLiteral("\\perfil_RioGrandeSul.shp"));
    EXPECT_TRUE(toolbarButton(ToolbarButton::MunicipalProfile)->Enabled()); // profile tools for a known level
    EXPECT_FALSE(toolbarButton(ToolbarButton::ItemsSheet)->Enabled());
    EXPECT_EQ(SelectionActive, 0);
}

TEST_F(Chooser, ShippedFilesBesideTheProgramAreNeverDeleted)
{
    installFakeConverter(app.root);
    // The same base name in the application folder: not copied, not deleted.
    writeMunicipalSet(app.root, QStringLiteral("perfil_RioGrandeSul"));
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("perfil_RioGrandeSul") + QLatin1String(ext))))
            << ext;
    EXPECT_EQ(converterArgs().size(), 4);
}

TEST_F(Chooser, AUsersKmlOfTheWorkingNameIsNeitherConvertedOverNorDeleted)
{
    installFakeConverter(app.root);
    const QString work = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul");
    {
        QFile own(work + QStringLiteral(".kml"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("<kml>do usuario</kml>");
    }
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(converterArgs().isEmpty());
    EXPECT_FALSE(IsWorkingCopy(work + QStringLiteral(".kml")));
    EXPECT_TRUE(messages().join(QLatin1Char('|')).contains(QStringLiteral("não foi criado pelo programa")))
        << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(BaseFileName, QStringLiteral("perfil_RioGrandeSul"));
    // Opening again deletes only what the program made.
    open(QStringLiteral("Rio Grande do Sul"));
    QFile own(work + QStringLiteral(".kml"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("<kml>do usuario</kml>"));
}

TEST_F(Chooser, TableWithoutLayerKeepsTheOpenDataSet)
{
    installFakeConverter(app.root);
    openFolder(app.bases + QStringLiteral("/Perfil"));
    const QString dataDir = DataDir, geo = GeoFileName, caption = LevelCaption;
    open(QStringLiteral("Mercosul"));
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Arquivo não contêm leias"));
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(DataDir, dataDir);
    EXPECT_EQ(GeoFileName, geo);
    EXPECT_EQ(LevelCaption, caption);
    EXPECT_TRUE(converterArgs().isEmpty());
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
}

TEST_F(Chooser, FailedConversionIsToldAndTheDataSetStillOpens)
{
    installFakeConverter(app.root, 1);
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Brasil - Geral"));
    const QString said = messages().join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(QStringLiteral("Falha na conversão da camada para KML\n\nO conversor ogr2ogr "
                                             "terminou com o código 1")))
        << said.toStdString();
    EXPECT_EQ(BaseFileName, QStringLiteral("perfil_Brasil"));
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("perfil_Brasil"));
}

// The file the converter writes is on the copies' record while it writes
// it, so that a run that dies meanwhile leaves it to the next start's sweep;
// a conversion that failed leaves neither the file nor its line.
TEST_F(Chooser, TheKmlIsOnTheRecordWhileTheConverterWritesIt)
{
    const QString bin = app.root + QStringLiteral("/gdalwin32-1.6/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString seen = app.path(QStringLiteral("record-seen"));
    const QString output = app.path(QStringLiteral("output-seen"));
    {
        QFile f(bin + QStringLiteral("/ogr2ogr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '<kml>' > \"$3\"\nprintf '%s' \"$3\" > '%3'\n"
                               "cp \"$(dirname \"$3\")/%1\" '%2'\nexit 1\n")
                    .arg(QLatin1String(kCopyRecordName), seen, output)
                    .toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    QFile during(seen), written(output);
    ASSERT_TRUE(during.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray record = during.readAll();
    const QString file = QFile::decodeName(written.readAll());
    EXPECT_TRUE(record.contains('\t' + QFileInfo(file).fileName().toUtf8() + '\n')) << record.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file)) << "the failed conversion's output stays";
    EXPECT_FALSE(QFileInfo::exists(app.path(QStringLiteral("perfil_RioGrandeSul.kml"))));
    EXPECT_FALSE(IsWorkingCopy(app.path(QStringLiteral("perfil_RioGrandeSul.kml"))));
    // The record holds the layer's copies alone, neither the KML nor the
    // converter's output.
    QFile after(app.path(QLatin1String(kCopyRecordName)));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    QStringList names;
    for (const CopyRecordLine& l : ParseCopyRecord(after.readAll()).lines) names << l.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("perfil_RioGrandeSul.dbf"),
                                  QStringLiteral("perfil_RioGrandeSul.shp"),
                                  QStringLiteral("perfil_RioGrandeSul.shx")}));
}

// A copy of the layer cut short (a disk that filled, a run that died before
// its copies were whole) lies in the folder under the working name: it is
// never taken as done; the opening copies the layer again, whole, and the
// layer's KML has every item.
TEST_F(Chooser, ACutCopyOfTheLayerIsMadeAgainBeforeTheConversion)
{
    if (win::findProgram(QStringLiteral("ogr2ogr")).isEmpty()) GTEST_SKIP() << "ogr2ogr is not installed";
    const QString base = QStringLiteral("setores_4314902X");
    const QString source =
        win::resolvePath(app.bases + QStringLiteral("/Setores/") + base + QStringLiteral(".shp"));
    QFile whole(source);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    {
        QFile cut(app.path(base + QStringLiteral(".shp")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }
    openFolder(app.bases + QStringLiteral("/Setores"));
    open(QStringLiteral("4314902 - Porto Alegre - Todos os Setores(Sinopse)"));
    QFile kml(app.path(base + QStringLiteral(".kml")));
    ASSERT_TRUE(kml.open(QIODevice::ReadOnly)) << messages().join(QLatin1Char('|')).toStdString();
    const QString text = QString::fromUtf8(kml.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<Placemark")), 4);
    EXPECT_EQ(text.count(QStringLiteral("<Polygon")), 4) << "items without their outline";
    // The file that was there stays, now whole.
    QFile left(app.path(base + QStringLiteral(".shp")));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), bytes);
}

// A converter that ends well but leaves its KML cut short (a disk that
// filled while it wrote): no KML is taken, the failure is said, and neither
// the cut file nor its record line stays.
TEST_F(Chooser, AKmlTheConverterLeftCutShortIsNotTaken)
{
    const QString bin = app.root + QStringLiteral("/gdalwin32-1.6/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        QFile f(bin + QStringLiteral("/ogr2ogr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '<kml><Document><Placemark><name>Acre' > \"$3\"\nexit 0\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(
        messages().join(QLatin1Char('|')).contains(QStringLiteral("Falha na conversão da camada para KML")))
        << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().join(QLatin1Char('|')).contains(QStringLiteral("incompleto")))
        << messages().join(QLatin1Char('|')).toStdString();
    // Only the layer's copies stay: no KML, cut or whole, and no temporary.
    const QStringList left =
        QDir(app.root).entryList({QStringLiteral("*perfil_RioGrandeSul*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{QStringLiteral("perfil_RioGrandeSul.dbf"),
                                 QStringLiteral("perfil_RioGrandeSul.shp"),
                                 QStringLiteral("perfil_RioGrandeSul.shx")}));
    EXPECT_EQ(BaseFileName, QStringLiteral("perfil_RioGrandeSul"));
}

TEST_F(Chooser, NeighbourhoodSectorsAreNotConvertedAndLoseTheSectorTools)
{
    installFakeConverter(app.root);
    openFolder(app.bases + QStringLiteral("/Setores"));
    open(QStringLiteral("4314902 - Porto Alegre - Bairros do município "));
    EXPECT_TRUE(converterArgs().isEmpty());
    EXPECT_EQ(GeoFileName, QStringLiteral("4314902B"));
    EXPECT_EQ(ItemNamePrefix, QStringLiteral("Porto Alegre "));
    for (ToolbarButton b :
         {ToolbarButton::SectorMap, ToolbarButton::SectorDescription, ToolbarButton::GlobeViewer})
        EXPECT_FALSE(toolbarButton(b)->Enabled()) << int(b);
    EXPECT_FALSE(Form1->Visualizamapadosetorcensitriourbano1->Enabled());
    EXPECT_TRUE(toolbarButton(ToolbarButton::Indicator)->Enabled());
}

TEST_F(Chooser, RealConverterWritesThePlainKml)
{
    if (win::findProgram(QStringLiteral("ogr2ogr")).isEmpty()) GTEST_SKIP() << "ogr2ogr is not installed";
    openFolder(app.bases + QStringLiteral("/Setores"));
    open(QStringLiteral("4314902 - Porto Alegre - Todos os Setores(Sinopse)"));
    QFile kml(app.path(QStringLiteral("setores_4314902X.kml")));
    ASSERT_TRUE(kml.open(QIODevice::ReadOnly)) << messages().join(QLatin1Char('|')).toStdString();
    const QString text = QString::fromUtf8(kml.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<Placemark")), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("Pau D'Arco"))) << "text decoded from Windows-1252";
    EXPECT_TRUE(IsWorkingCopy(app.path(QStringLiteral("setores_4314902X.shp"))));
}

// What stands for a file: the same file (its inode: not made anew), its
// size and its time.
QString fileStampText(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3.%4")
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

// The level opened again takes the copies its first opening made, as they
// are; a copy changed since (cut short) is made whole again; and the copies
// go when another level is opened.
TEST_F(Chooser, AReopeningTakesItsWholeCopiesAgainAndMakesAChangedOneAnew)
{
    installFakeConverter(app.root);
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    const QString work = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul");
    const QString source = win::resolvePath(app.bases + QStringLiteral("/Perfil/perfil_RioGrandeSul"));
    std::map<std::string, QString> first;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        ASSERT_TRUE(IsWorkingCopy(work + QLatin1String(ext))) << ext;
        first[ext] = fileStampText(work + QLatin1String(ext));
    }
    QThread::msleep(20); // a copy made anew would have a later time
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_EQ(fileStampText(work + QLatin1String(ext)), first[ext]) << ext << " made again";

    // The table's copy cut short: made again, whole; the others stay.
    {
        QFile dbf(work + QStringLiteral(".dbf"));
        ASSERT_TRUE(dbf.resize(dbf.size() / 2));
    }
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(SameFileContents(work + QStringLiteral(".dbf"), source + QStringLiteral(".dbf")));
    EXPECT_EQ(fileStampText(work + QStringLiteral(".shp")), first[".shp"]);
    EXPECT_TRUE(QFile::exists(work + QStringLiteral(".kml")));

    // Another level: this one's copies go, the KML stays until it is opened again.
    open(QStringLiteral("Brasil - Todo os municípios Brasil"));
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_FALSE(QFile::exists(work + QLatin1String(ext))) << ext;
    EXPECT_TRUE(IsWorkingCopy(win::resolvePath(app.root) + QStringLiteral("/perfil_Brasilmunicipio.shp")));
}

// The working copies of the level opened last stay for its reopening; back
// in the chooser ("Seleciona Arquivo"), the application folder lists the
// levels it listed before the opening, and no copy among them.
TEST_F(Chooser, TheWorkingCopiesOfTheLevelOpenedAreNoLevelOfTheApplicationFolder)
{
    installFakeConverter(app.root, 1); // no KML: the copies stay on the way back
    HomeDir = AppDir;
    openFolder(app.bases);
    openFolder(app.root);
    const QStringList before = levels();
    ASSERT_FALSE(before.isEmpty());
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    const QString copy = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul.dbf");
    ASSERT_TRUE(IsWorkingCopy(copy));
    EXPECT_FALSE(Form11->Visible());

    toolbarButton(ToolbarButton::SelectFile)->Click();
    ASSERT_TRUE(Form11->Visible());
    ASSERT_TRUE(QFile::exists(copy));
    openFolder(app.bases);
    openFolder(app.root);
    EXPECT_EQ(levels(), before);
    for (int i = 0; i < Form11->ListBox1->Items()->Count(); ++i)
        EXPECT_FALSE(IsWorkingCopy(InFolder(app.root, Form11->LevelFile(i))))
            << Form11->LevelFile(i).toStdString();

    // Opened again from its own folder, the level takes its copies again.
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(IsWorkingCopy(copy));
}

} // namespace
} // namespace census::test
