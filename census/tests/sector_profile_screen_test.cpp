// The sector descriptions, the municipality profile, "Seleciona Arquivo"
// and the exit through the windows on screen (offscreen platform) on the
// demo data, driven by clicks and typing; images are saved as PNG files.
#include "app/Program.h"
#include "demo_screen_fixture.h"
#include "chooser/Unit11.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "maptools/DESCSETOR.h"
#include "maptools/Descricao.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "profile/inf_munic.h"
#include "profile/most_foto.h"
#include "profile/most_hist.h"
#include "profile/nomefotos.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Chooses the entry of the open pop-up menu with this text.
bool choosePopupEntry(const QString& text)
{
    // With no pop-up open, or one that is not a menu, the cast gives null and the caller gets
    // false instead of a crash.
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return false;
    for (QAction* a : popup->actions())
        if (a->text() == text) {
            // trigger() runs the action without passing through the menu, so the menu would stay
            // open and take the next clicks; it is closed by hand before the events are processed.
            a->trigger();
            popup->close();
            pump();
            return true;
        }
    return false;
}

// Runs the main menu's entry with this text (at any depth).
bool chooseMenuEntry(QWidget* window, const QString& text)
{
    // A std::function because the search calls itself for submenus, which a lambda held in auto
    // cannot do by name. It goes depth first and stops at the first entry with the text. Unlike
    // chooseMenu it does not ask whether the entries on the way are enabled, so true means found.
    std::function<bool(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->text() == text) {
                a->trigger();
                return true;
            }
            if (a->menu() && find(a->menu()->actions())) return true;
        }
        return false;
    };
    auto* bar = window->findChild<QMenuBar*>();
    const bool found = bar && find(bar->actions());
    pump();
    return found;
}

// A point of the map inside the feature of `layer` whose code begins with
// `code`, after zooming to it.
std::optional<QPoint> pointOnItem(maplt::TMapLT* map, const QString& layerName, const QString& code)
{
    auto layer = map->Layers.Item(layerName);
    if (!layer) return std::nullopt;
    for (int i = 0; i < layer->FeatureCount(); ++i) {
        const maplt::Feature f = layer->FeatureAt(i);
        // The code is compared as a prefix, so a six-digit municipality key finds the feature
        // whose code has more digits.
        if (!layer->Values(f).Item(2).startsWith(code)) continue;
        maplt::Rectangle r = f.Extent();
        r.ScaleRectangle(3);
        // The point returned is in widget pixels and depends on the extent shown, so the zoom and
        // its events must come before FromMapPoint. The map stays zoomed on the last feature
        // tried.
        map->SetExtent(r);
        pump();
        const maplt::Point c = f.Extent().Center();
        // The centre of the extent can lie outside a curved or divided feature, or on a neighbour.
        // The map layer is asked what stands there, and unless it is this very feature the search
        // goes on with the next one.
        if (layer->IdentifyFeature(c, 0).index() != i) continue;
        return map->FromMapPoint(c).toPoint();
    }
    return std::nullopt;
}

// Two windows side by side on one image, as they stand on the screen.
QImage together(vcl::TForm* a, vcl::TForm* b)
{
    const QImage ia = a->GetFormImage(), ib = b->GetFormImage();
    const QRect ra(a->Left(), a->Top(), ia.width(), ia.height()),
        rb(b->Left(), b->Top(), ib.width(), ib.height());
    // Subtracting the corner of the common rectangle moves both windows to start at zero. With
    // windows at (100, 50) and (400, 50) they are drawn at (0, 0) and (300, 0). Where they
    // overlap, b covers a, being drawn last.
    const QRect all = ra.united(rb);
    QImage out(all.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(ra.topLeft() - all.topLeft(), ia);
    p.drawImage(rb.topLeft() - all.topLeft(), ib);
    return out;
}

#ifdef DEMO_DATA_PROGRAM
// Starts the program before each test and keeps one sector level's key, from which the tests build
// the codes they type or look for on the map. No code is fixed in the tests, so they follow
// whatever municipality the demo data holds.
class SectorAndProfileOnScreen : public DemoScreenTest {
protected:
    void SetUp() override
    {
        startProgram();
        // A fatal failure inside startProgram() returns from that function alone; without this
        // check the set-up would go on with a program that did not start.
        if (HasFatalFailure()) return;
        // The first described sector level and the municipality it belongs to.
        const QStringList levels = QDir(folder).entryList({QStringLiteral("dtb_*X.dbf")}, QDir::Files);
        ASSERT_FALSE(levels.isEmpty());
        // Drops "dtb_" and keeps eight characters: "dtb_3550308X.dbf" gives "3550308X", the seven
        // digits and the "X". QDir sorts by name, so the same file is first in each run.
        sectorKey = levels[0].mid(4, 8);
    }
    QString sectorKey;
};

TEST_F(SectorAndProfileOnScreen, SectorDescriptionsByCodeAndByTheMap)
{
    openTable(QStringLiteral("Base de Informaçoes/Setores Censitarios/Setores 2010"),
              QStringLiteral("setores_") + sectorKey + QStringLiteral(".dbf"));
    ASSERT_EQ(GeoFileName, sectorKey);
    vcl::TSpeedButton* tool = toolbarButton(ToolbarButton::SectorDescription);
    // Enabled by hand because a disabled button ignores the click; this test therefore says
    // nothing about when the program enables it.
    tool->SetEnabled(true);
    click(tool);
    ASSERT_TRUE(choosePopupEntry(QStringLiteral("Seleção pelo código")));
    // If the window did not open, the texts of the prompts are printed, as a refusal by the
    // program would show up there.
    ASSERT_TRUE(Desetor->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();

    // Type the code of the second sector, double-click its row.
    const QString code = sectorKey.left(7) + QStringLiteral("05000002");
    auto* edit = widgetOf<QLineEdit>(Desetor->Edit1);
    edit->setFocus();
    QTest::keyClicks(edit, code);
    pump();
    const int row = Desetor->StringGrid1->Row();
    // Typing in the edit must have moved the grid to the row of this code. Checked before the
    // double click, which would otherwise open another sector. Cell takes the column first, then
    // the row.
    ASSERT_EQ(Desetor->StringGrid1->Cell(1, row), code);
    auto* view = widgetOf<QTableView>(Desetor->StringGrid1);
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    pump();
    const QStringList lines = Desetor->Memo1->Lines()->toStringList();
    // Four lines are the shortest description, one that ends after the start and end point. Fatal,
    // because lines[0] is read next.
    ASSERT_GE(lines.size(), 4) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("SETOR = ") + code);
    EXPECT_EQ(Desetor->Label2->Caption(), code);
    EXPECT_EQ(Desetor->Widget()->windowTitle(), QStringLiteral("Descrição de setor"));
    // Each control must lie wholly inside the client area, so none is cut off at the window's
    // size. The casts give the list one element type.
    for (vcl::TControl* c :
         {static_cast<vcl::TControl*>(Desetor->Memo1), static_cast<vcl::TControl*>(Desetor->StringGrid1),
          static_cast<vcl::TControl*>(Desetor->SpeedButton2)})
        EXPECT_TRUE(
            QRect(0, 0, Desetor->ClientWidth(), Desetor->ClientHeight()).contains(c->BoundsRect().toQRect()))
            << c->Name.toStdString();
    save(Desetor->GetFormImage(), "sector-description-code.png");
    Desetor->Close();

    // "Seleção pelo mapa", a click on a sector of the map.
    click(tool);
    ASSERT_TRUE(choosePopupEntry(QStringLiteral("Seleção pelo mapa")));
    // Called after the tool is chosen, right before the click, because it zooms the map and its
    // pixel position holds for that extent alone.
    const auto at = pointOnItem(Form7->MapLT1, BaseFileName, sectorKey.left(7) + QStringLiteral("05000001"));
    ASSERT_TRUE(at);
    QTest::mouseClick(Form7->MapLT1->Widget(), Qt::LeftButton, {}, *at);
    pump();
    ASSERT_TRUE(textosetor->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(textosetor->Memo1->Lines()->Strings(0).startsWith(QStringLiteral("SETOR = ")));
    // The sector came from the map, so there is no list to choose from: a grid without a widget
    // and a hidden one both pass.
    EXPECT_FALSE(textosetor->StringGrid1->Widget() && textosetor->StringGrid1->Widget()->isVisible());
    EXPECT_EQ(textosetor->Widget()->windowTitle(), QStringLiteral("Descrição de setor"));
    save(textosetor->GetFormImage(), "sector-description-map.png");
}

TEST_F(SectorAndProfileOnScreen, SelectFileAfterAPaintStartsOverWithTheBase)
{
    rea->Show();
    // The handlers are called directly here, with the row set before the grid's click handler
    // runs; painting is only the preparation, and the button under test gets a real click.
    rea->SpeedButton2Click(rea);
    rea->StringGrid4->SetRow(0);
    rea->StringGrid4Click(rea->StringGrid4);
    rea->SpeedButton4Click(rea);
    pump();
    // Without a painted map and a layer the checks for 0 and for a single layer below could pass
    // with nothing having been reset.
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_GT(Form7->MapLT1->Layers.Count(), 0);
    // Hidden first, so that finding it visible afterwards is the work of the button.
    Form11->Hide();

    click(toolbarButton(ToolbarButton::SelectFile));
    EXPECT_TRUE(Form11->Visible());
    EXPECT_TRUE(Form11->Widget()->isVisible());
    EXPECT_EQ(MapPainted, 0);
    // Starting over leaves one layer, the base; layers of the painted map must be gone. Fatal,
    // since Item(0) is read next.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
    EXPECT_FALSE(toolbarButton(ToolbarButton::Statistics)->Enabled());
}

TEST_F(SectorAndProfileOnScreen, MunicipalityProfileOpensItsPhotoAndHistory)
{
    rea->Show();
    rea->SpeedButton2Click(rea);
    pump();
    ASSERT_TRUE(chooseMenuEntry(Form1->Widget(), QStringLiteral("Perfil do município")));
    // Chosen from the menu, the tool must also show as pressed on the toolbar, so both ways in
    // leave the same state.
    EXPECT_TRUE(toolbarButton(ToolbarButton::MunicipalProfile)->Down());
    // Profiles go by six digits: "3550308X" gives "355030", without the seventh digit of the
    // sector level.
    const QString key = sectorKey.left(6);
    const auto at = pointOnItem(Form7->MapLT1, BaseFileName, key);
    ASSERT_TRUE(at);
    QTest::mouseClick(Form7->MapLT1->Widget(), Qt::LeftButton, {}, *at);
    pump();
    ASSERT_TRUE(Form38->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ProfileKey, key);
    EXPECT_EQ(Form38->Widget()->windowTitle(), QStringLiteral("Dados Municipais"));

    click(Form38->SpeedButton2);
    ASSERT_TRUE(Form39->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form39->Widget()->windowTitle(), key);
    auto* list = widgetOf<QListWidget>(Form39->FileListBox1);
    // The demo data has two photos for this municipality. Fatal, since item(0) is used for the
    // click.
    ASSERT_EQ(list->count(), 2);
    save(together(Form38, Form39), "profile-strip-and-files.png");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    pump();
    ASSERT_TRUE(Form40->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form40->Widget()->windowTitle(), QStringLiteral("foto1.jpg"));
    // The photo opens flush against the right edge of the file list, so neither window hides the
    // other.
    EXPECT_EQ(Form40->Left(), Form39->Left() + Form39->Width());
    EXPECT_GT(Form40->Image1->Picture()->Width(), 0);
    save(Form40->GetFormImage(), "profile-photo.png");

    click(Form38->SpeedButton4);
    ASSERT_TRUE(Form41->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    // Opening the history must also put the photo away.
    EXPECT_FALSE(Form40->Visible());
    EXPECT_TRUE(Form41->Memo1->Lines()->Strings(0).startsWith(QStringLiteral("Histórico do município")));
    EXPECT_EQ(Form41->Widget()->windowTitle(), QStringLiteral("Camada"));
    save(Form41->GetFormImage(), "profile-history.png");
}

// The program as a user runs it: started, a table opened (its working
// copies made), then the toolbar window closed with the window manager.
TEST_F(SectorAndProfileOnScreen, ClosingTheToolbarEndsTheProgramAndRemovesItsCopies)
{
    // The fixture has already started the program once, while RunProgram() does the whole start
    // itself. The application and the shared state are therefore reset first, and the scripted
    // prompts are installed again for the new run.
    vcl::ResetApplication();
    ResetSharedState();
    prompts = vcl::useScriptedPrompts();
    const QStringList before = QDir(folder).entryList(QDir::Files);
    QStringList madeWhileRunning;
    bool closed = false;
    // RunProgram() blocks until the program ends, so the user's steps are queued beforehand and
    // run once its event loop turns. The captured locals outlive the call, as the loop ends before
    // the test returns.
    QTimer::singleShot(0, [&] {
        Form22->Panel1Click(Form22);
        openTable(QStringLiteral("Base de Informaçoes/Perfil dos Municipios/Perfil 2009"),
                  QStringLiteral("perfil_Paraiba.dbf"));
        madeWhileRunning = QDir(folder).entryList(QDir::Files);
        // The window manager's close button.
        closed = Form1->Widget() && Form1->Widget()->close();
    });
    // A safety net: the test fails instead of hanging when nothing ends the loop.
    bool timedOut = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        vcl::Application->Terminate();
    });
    // Started before RunProgram(), as nothing after that call runs until the loop has ended. Sixty
    // seconds later it ends the loop itself, and timedOut tells that apart from a normal exit.
    safety.start(60000);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_FALSE(closed); // the window's own close is refused; the program's exit ends it
    // Guards the next check: had no copy been made, equal lists would not show that the exit
    // deletes them.
    EXPECT_GT(madeWhileRunning.size(), before.size()) << "no working copy was made";
    // Compares names and not just the count, so a shipped file deleted or a copy left behind both
    // fail. The two lists are sorted alike.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}
#endif

} // namespace
} // namespace census::test
