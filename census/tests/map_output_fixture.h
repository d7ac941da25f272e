// The fixture of the map's output tests: a small painted map of seven
// municipalities, inserted layers, the commands' private folders in a
// temporary folder of the test, and what the commands left there.
#pragma once
#include "thematic_fixture.h"
#include "window_fixture.h"

#include "common/MapViewState.h"
#include "common/RunFolders.h"
#include "common/SelectionState.h"
#include "common/ThematicState.h"
#include "layers/Unit28.h"
#include "output/MapOutput.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "thematic/NumericPainter.h"

#include <vcl/printers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace census::test {

inline constexpr vcl::TColor kSelectionColour = vcl::RGB(255, 128, 0);

// What the commands left in the temporary folder, the run's own folder
// looked into (it stays for the run, with its mark).
inline QStringList scratchFolders()
{
    QStringList left;
    const QString run = RunFolder();
    const QStringList inRun = QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : inRun)
        // The run's own records are no scratch.
        if (entry != QLatin1String(kRunMarkName) && entry != QLatin1String(kRecordFoldersName))
            left << QFileInfo(run).fileName() + QLatin1Char('/') + entry;
    for (const QString& entry : QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QFileInfo(run).fileName()) left << entry;
    return left;
}

inline bool near(vcl::TColor a, vcl::TColor b, int tolerance = 24)
{
    const QColor x = vcl::toQColor(a), y = vcl::toQColor(b);
    return std::abs(x.red() - y.red()) <= tolerance && std::abs(x.green() - y.green()) <= tolerance &&
           std::abs(x.blue() - y.blue()) <= tolerance;
}

class MapOutput : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        chooseFirstTestVariable();
        out = app.path(QStringLiteral("saida"));
        QDir().mkpath(out);
        // The commands' private folders go to a temporary folder of this test.
        previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(app.path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(app.path(QStringLiteral("tmp"))));
    }
    void TearDown() override
    {
        vcl::Printer()->OnJob = nullptr;
        EXPECT_EQ(scratchFolders(), QStringList()) << "a private folder was left";
        RemoveRunFolder();
        if (previousTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp);
        ProgramTest::TearDown();
    }
    void paintMap()
    {
        writeNumericTable(app.root, QStringLiteral("teste_municipio"),
                          {{"4311001", "Um", 100},
                           {"4311002", "Dois", 250},
                           {"4311003", "Três", 314},
                           {"4311004", "Quatro", 500},
                           {"4311005", "Cinco", 720},
                           {"4311006", "Seis", 1000},
                           {"4311007", "Sete", 1234}},
                          0);
        Form7->MapLT1->Layers.Clear();
        RenderBtnClick(*Form1, Form1);
        ASSERT_EQ(MapPainted, 1) << messages().join(QLatin1Char('\n')).toStdString();
        prompts->ClearShown();
    }
    void insertLayers(int n)
    {
        const vcl::TColor colours[3] = {vcl::RGB(0, 0, 255), vcl::RGB(255, 0, 0), vcl::RGB(0, 160, 0)};
        for (int i = 0; i < n; ++i) {
            Form28->ListBox1->Items()->Add(QStringLiteral("camada%1.shp").arg(i));
            Form28->ListBox3->Items()->Add(QStringLiteral("camada %1").arg(i));
            InsertedLayerColors.push_back(colours[i]);
        }
    }
    void saveJpeg(const QString& path)
    {
        prompts->AnswerFile(path);
        ArquivoImagemJPEG1Click(*Form1, Form1);
    }
    // The messages shown (dialogs left out).
    QStringList shownMessages() const
    {
        QStringList texts;
        for (const auto& shown : prompts->shown)
            if (shown.kind == QLatin1String("ShowMessage")) texts << shown.text;
        return texts;
    }
    QString out;
    QByteArray previousTmp;
};

} // namespace census::test
