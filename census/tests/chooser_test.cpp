// The data chooser's listing and search, and opening a data set.
#include "window_fixture.h"

#include "chooser/Unit11.h"
#include "selection/Unit12.h"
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

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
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
    // The names on the record of the application folder, sorted.
    QStringList recordedNames() const
    {
        QFile record(app.path(QLatin1String(kCopyRecordName)));
        if (!record.open(QIODevice::ReadOnly)) return {};
        QStringList names;
        for (const CopyRecordLine& l : ParseCopyRecord(record.readAll()).lines) names << l.name;
        names.sort();
        return names;
    }
    // The files of the application folder whose names hold `base`, hidden
    // ones (temporaries) too.
    QStringList filesOf(const QString& base) const
    {
        return QDir(app.root).entryList({QLatin1Char('*') + base + QLatin1Char('*')},
                                        QDir::Files | QDir::Hidden);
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
    // The copies the KML was made from went once it was converted: no copy,
    // no temporary, and the record holds the KML alone.
    EXPECT_EQ(filesOf(QStringLiteral("perfil_RioGrandeSul")),
              QStringList{QStringLiteral("perfil_RioGrandeSul.kml")});
    EXPECT_EQ(recordedNames(), QStringList{QStringLiteral("perfil_RioGrandeSul.kml")});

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

// The file the converter writes, and the copies it reads, are on the
// copies' record while it writes, so that a run that dies meanwhile leaves
// them to the next start's sweep; a conversion that failed leaves neither
// the file, nor the copies, nor their lines.
TEST_F(Chooser, TheKmlAndTheCopiesAreOnTheRecordWhileTheConverterWritesIt)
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
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_TRUE(record.contains("\tperfil_RioGrandeSul" + QByteArray(ext) + '\n'))
            << ext << " " << record.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file)) << "the failed conversion's output stays";
    EXPECT_TRUE(filesOf(QStringLiteral("perfil_RioGrandeSul")).isEmpty())
        << filesOf(QStringLiteral("perfil_RioGrandeSul")).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(IsWorkingCopy(app.path(QStringLiteral("perfil_RioGrandeSul.kml"))));
    // Nothing is left on the record once the copies went.
    EXPECT_FALSE(QFile::exists(app.path(QLatin1String(kCopyRecordName))))
        << recordedNames().join(QLatin1Char(' ')).toStdString();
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
    // Nothing stays: no KML, cut or whole, no copy and no temporary.
    const QStringList left = filesOf(QStringLiteral("perfil_RioGrandeSul"));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(app.path(QLatin1String(kCopyRecordName))));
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
    EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("setores_4314902X.shp"))));
}

// A working copy of the layer already in the application folder when the
// level opens, made by this run (an opening still converting, whose copies
// another opening of the level finds) or left by a run that died: whole, it
// is not copied again; cut short, it is never converted but made whole anew.
// Either way the layer is converted and the copies go afterwards, off the
// record.
enum class CopyMaker { ThisRun, EndedRun };

struct ExistingCopyCase {
    const char* label;
    CopyMaker maker;
    bool cutShort;
};

void PrintTo(const ExistingCopyCase& c, std::ostream* os) { *os << c.label; }

// The file a path names: its size, inode and modification time in seconds
// ("none" when there is none).
QString fileIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3")
        .arg(qint64(st.st_size))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_mtim.tv_sec));
}

class ChooserExistingCopy : public Chooser, public ::testing::WithParamInterface<ExistingCopyCase> {
protected:
    // A converter that notes the file it converts (inode and size) and
    // writes a KML.
    void installNotingConverter()
    {
        const QString bin = app.root + QStringLiteral("/gdalwin32-1.6/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile f(bin + QStringLiteral("/ogr2ogr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nstat -L -c '%s %i %Y' \"$4\" > '%1'\nprintf "
                               "'<kml><Placemark/></kml>\\n' > \"$3\"\n")
                    .arg(converted())
                    .toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString converted() const { return app.path(QStringLiteral("converted")); }
    QString convertedFile() const
    {
        QFile f(converted());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

TEST_P(ChooserExistingCopy, IsNotCopiedAgainWhenWholeAndIsConvertedAndDeleted)
{
    const ExistingCopyCase& c = GetParam();
    installNotingConverter();
    const QString base = QStringLiteral("perfil_RioGrandeSul");
    const QString data = win::resolvePath(app.bases + QStringLiteral("/Perfil"));
    const QString work = win::resolvePath(app.root) + QLatin1Char('/') + base;
    if (c.maker == CopyMaker::ThisRun) {
        QStringList own;
        ASSERT_TRUE(MakeLevelCopies(data, app.root, base, own))
            << messages().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(IsWorkingCopy(work + QStringLiteral(".shp")));
    } else {
        // On the record of a run that no longer runs (no process has its id).
        const CopyOwner ended{2147483000, 1};
        std::vector<CopyRecordLine> lines;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            QFile copy(work + QLatin1String(ext));
            ASSERT_TRUE(QFile::copy(data + QLatin1Char('/') + base + QLatin1String(ext), copy.fileName()));
            // Made long ago: a copy made again is told by its time too.
            ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
            ASSERT_TRUE(copy.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0)),
                                         QFileDevice::FileModificationTime));
            lines.push_back({ended, base + QLatin1String(ext)});
        }
        QFile record(app.path(QLatin1String(kCopyRecordName)));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(FormatCopyRecord(lines));
    }
    if (c.cutShort) {
        QFile shp(work + QStringLiteral(".shp"));
        ASSERT_TRUE(shp.resize(shp.size() / 2));
    }
    const QString existing = fileIdentity(work + QStringLiteral(".shp"));

    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    // The converter read a whole copy: the one there when whole, a new one
    // (another file) when that was cut short.
    const QString seen = convertedFile();
    ASSERT_FALSE(seen.isEmpty()) << "not converted";
    EXPECT_EQ(seen.section(QLatin1Char(' '), 0, 0),
              fileIdentity(data + QLatin1Char('/') + base + QStringLiteral(".shp"))
                  .section(QLatin1Char(' '), 0, 0));
    if (c.cutShort)
        EXPECT_NE(seen, existing) << "a cut copy converted";
    else
        EXPECT_EQ(seen, existing) << "copied again";
    EXPECT_TRUE(QFile::exists(work + QStringLiteral(".kml")));
    // Deleted afterwards, and off the record.
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        EXPECT_FALSE(QFile::exists(work + QLatin1String(ext))) << ext;
        EXPECT_FALSE(recordedNames().contains(base + QLatin1String(ext))) << ext;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ChooserExistingCopy,
    ::testing::Values(ExistingCopyCase{"ThisRunsWholeCopy", CopyMaker::ThisRun, false},
                      ExistingCopyCase{"ThisRunsCopyCutShort", CopyMaker::ThisRun, true},
                      ExistingCopyCase{"AnEndedRunsWholeCopy", CopyMaker::EndedRun, false},
                      ExistingCopyCase{"AnEndedRunsCopyCutShort", CopyMaker::EndedRun, true}),
    [](const ::testing::TestParamInfo<ExistingCopyCase>& i) { return std::string(i.param.label); });

// The chooser stays open while the converter runs (the opening pumps the
// window messages meanwhile): the application folder listed then shows the
// levels it showed before the opening, and not the layer's working copies
// the converter reads, which the opening deletes when it ends.
TEST_F(Chooser, TheWorkingCopiesOfALevelBeingConvertedAreNoLevelOfTheApplicationFolder)
{
    // A converter that waits until the folder was listed.
    const QString listed = app.path(QStringLiteral("listed"));
    const QString bin = app.root + QStringLiteral("/gdalwin32-1.6/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        QFile f(bin + QStringLiteral("/ogr2ogr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral(
                "#!/bin/sh\nn=0\nwhile [ ! -e '%1' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                "printf '<kml><Placemark/></kml>\\n' > \"$3\"\n")
                .arg(listed)
                .toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    HomeDir = AppDir;
    openFolder(app.bases);
    openFolder(app.root);
    const QStringList before = levels();
    ASSERT_FALSE(before.isEmpty());
    const QString copy = win::resolvePath(app.root) + QStringLiteral("/perfil_RioGrandeSul.dbf");

    // Once the converter runs, the user goes to the application folder.
    QStringList during, files;
    std::function<void()> listWhileConverting = [&] {
        if (!QFile::exists(copy)) {
            vcl::Application->Post(listWhileConverting);
            return;
        }
        openFolder(app.root);
        during = levels();
        for (int i = 0; i < Form11->ListBox1->Items()->Count(); ++i) files << Form11->LevelFile(i);
        QFile(listed).open(QIODevice::WriteOnly);
    };
    vcl::Application->Post(listWhileConverting);
    openFolder(app.bases + QStringLiteral("/Perfil"));
    open(QStringLiteral("Rio Grande do Sul"));
    ASSERT_TRUE(QFile::exists(listed)) << "the folder was not listed while the converter ran";
    EXPECT_EQ(during, before);
    EXPECT_FALSE(files.contains(QStringLiteral("perfil_RioGrandeSul.dbf"), Qt::CaseInsensitive))
        << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(copy));
}

} // namespace
} // namespace census::test
