// The toolbar's buttons and main menu from their tables, the map tools'
// buttons (Zoom-, right button, place-name layer sweep), the refusals, the
// Brazil map reset and the return to the start menu.
#include "window_fixture.h"

#include "app/ToolbarBindings.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTable.h"
#include "app/MapWindowBindings.h"
#include "maptools/ToolbarMapTools.h"
#include "shell/ToolbarTools.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "selection/Unit47.h"
#include "shell/Unit6.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "start/inicio.h"
#include "shell/tabela.h"
#include "start/tela1.h"
#include "selection/ToolbarSelection.h"

#include <win/path.h>

#include <tuple>

namespace census::test {
namespace {

class ToolbarTools : public ProgramTest {
protected:
    // Tests that need the states from before the start sequence call createWindows() themselves
    // and do not use this.
    void start()
    {
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
    }
    // Never null for an unknown name: ToolbarNamedButton makes a hidden button then. A mistyped
    // name therefore shows up as a wrong state or a missing handler and not as a crash.
    vcl::TSpeedButton* button(const char* name) { return ToolbarNamedButton(QString::fromLatin1(name)); }
    // Like button(), this yields a newly made item when the menu has none of that name.
    vcl::TMenuItem* item(const char* name) { return ToolbarItem(QString::fromLatin1(name)); }
    // The shown buttons of a row, left to right.
    QStringList row(vcl::TWinControl* panel)
    {
        // Only direct children of the panel that are speed buttons and visible are taken. They are
        // sorted by their left edge, since the order of Controls() need not be the order on the
        // screen.
        std::vector<vcl::TSpeedButton*> shown;
        for (int i = 0; i < panel->ControlCount(); ++i)
            if (auto* b = dynamic_cast<vcl::TSpeedButton*>(panel->Controls(i)); b && b->Visible())
                shown.push_back(b);
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->Left() < b->Left(); });
        QStringList out;
        for (auto* b : shown) out << b->Name;
        return out;
    }
};

TEST_F(ToolbarTools, RowsFollowTheTableWithHintsPicturesAndStartStates)
{
    ASSERT_TRUE(createWindows());
    // The start states, before the start sequence switches the tools of the
    // data it opens.
    for (const ToolbarButtonEntry& entry : ToolbarButtonTable())
        EXPECT_EQ(button(entry.name)->Enabled(), !(entry.state & Disabled)) << entry.name;
    Form22->Panel1Click(Form22);
    // The lists are exact, so a button added to the table, hidden or moved within a row has to be
    // changed here as well.
    EXPECT_EQ(
        row(Form1->MapToolbar),
        (QStringList{"SpeedButton1",  "SpeedButton4",  "SpeedButton13", "SpeedButton5",  "SpeedButton2",
                     "SpeedButton3",  "SpeedButton20", "IdentifyBtn",   "SpeedButton16", "SpeedButton6",
                     "SpeedButton12", "SpeedButton24", "ZoomBtn",       "FullExtentBtn", "PanBtn",
                     "SpeedButton15", "SpeedButton25", "SpeedButton26", "SpeedButton27", "SpeedButton31",
                     "SpeedButton33", "SpeedButton45", "SpeedButton52"}));
    EXPECT_EQ(row(Form1->Panel4),
              (QStringList{"SpeedButton9", "SpeedButton10", "SpeedButton18", "SpeedButton23", "SpeedButton11",
                           "SpeedButton35", "SpeedButton28", "SpeedButton29", "SpeedButton21",
                           "SpeedButton40", "SpeedButton42", "SpeedButton37", "SpeedButton48"}));
    for (const ToolbarButtonEntry& entry : ToolbarButtonTable()) {
        SCOPED_TRACE(entry.name);
        vcl::TSpeedButton* b = button(entry.name);
        // state is a set of bits: Hidden, Disabled and InToolGroup are tested one by one and may
        // be combined in one entry.
        EXPECT_EQ(b->Visible(), !(entry.state & Hidden));
        // Speed buttons sharing a nonzero GroupIndex release one another; with 0 a button stands
        // alone.
        EXPECT_EQ(b->GroupIndex(), (entry.state & InToolGroup) ? 1 : 0);
        // An entry may have no hint, and then the button's hint is not compared.
        if (entry.hint) {
            EXPECT_EQ(b->Hint(), QString::fromUtf8(entry.hint));
        }
        // Every shown button with a hint has a picture of the icon theme.
        if (entry.icon && !ToolbarIconFile(QString::fromLatin1(entry.icon)).isEmpty()) {
            // Asked only when the icon file is found, so the test also passes on a machine without
            // the icon theme.
            EXPECT_FALSE(b->Glyph()->Empty());
        }
        EXPECT_TRUE(b->Caption().size() <= 1) << "no two-letter texts";
    }
    // With the icon theme installed every shown button has a full-colour
    // picture: the one-colour (symbolic) ones are too faint on the strip.
    if (!ToolbarIconFile(QStringLiteral("document-open")).isEmpty()) {
        // The document-open icon serves as the probe for an installed theme. Once it is found,
        // each shown button that names an icon must have a file of its own, and that file's path
        // must not contain "symbolic".
        for (const ToolbarButtonEntry& entry : ToolbarButtonTable()) {
            if ((entry.state & Hidden) || !entry.icon) continue;
            const QString file = ToolbarIconFile(QString::fromLatin1(entry.icon));
            EXPECT_FALSE(file.isEmpty()) << entry.name;
            EXPECT_FALSE(file.contains(QLatin1String("symbolic"))) << entry.name;
        }
    }
    // Zoom+ is the tool at start.
    EXPECT_TRUE(Form1->ZoomBtn->Down());
    // Pressing a tool releases the others of its group.
    Form1->PanBtn->UserClick();
    // UserClick() works the button's group as well as its handler: PanBtn goes down, ZoomBtn comes
    // up, and the map gets the pan cursor.
    EXPECT_TRUE(Form1->PanBtn->Down());
    EXPECT_FALSE(Form1->ZoomBtn->Down());
    // A tool clicked again stays down: one tool is always down.
    Form1->PanBtn->UserClick();
    EXPECT_TRUE(Form1->PanBtn->Down());
    EXPECT_EQ(Form7->MapLT1->MousePointer(), kPanCursor);
    // Pointing at a button writes its text into the map's hint line.
    button("SpeedButton15")->MouseMove({}, 3, 3);
    EXPECT_EQ(Form7->Panel3->Caption(), QStringLiteral("Inserir camadas"));
    Form1->MapToolbar->MouseMove({}, 3, 3);
    // Moving onto the strip itself, away from the buttons, empties the hint line again.
    EXPECT_EQ(Form7->Panel3->Caption(), QString());
}

TEST_F(ToolbarTools, ButtonsAreReachedOnTheToolbarWindowMadeLast)
{
    ASSERT_TRUE(createWindows());
    EXPECT_EQ(toolbarButton(ToolbarButton::Statistics)->Owner(), Form1);
    // The program's windows made again: the accessors reach the new toolbar
    // window, not the buttons found on the first one.
    vcl::ResetApplication();
    // The scripted prompts are set up again after each reset, before the new windows are made, so
    // that prompts refers to the new set.
    prompts = vcl::useScriptedPrompts();
    ASSERT_TRUE(createWindows());
    vcl::TSpeedButton* statistics = toolbarButton(ToolbarButton::Statistics);
    // The lookup through the new Form1 has to give the same pointer; an accessor that kept its
    // first result would still hold the old window's button.
    EXPECT_EQ(statistics, Form1->FindComponent(QStringLiteral("SpeedButton24")));
    EXPECT_EQ(statistics->Owner(), Form1);
    EXPECT_EQ(statistics->Hint(), QStringLiteral("Mostra as Estatísticas"));
    // A control the strip does not hold is made on first use, hidden, on the
    // toolbar window, and found again after.
    vcl::TSpeedButton* made = ToolbarNamedButton(QStringLiteral("SpeedButtonNotOnTheStrip"));
    EXPECT_EQ(made->Owner(), Form1);
    EXPECT_EQ(made->Parent(), Form1);
    EXPECT_FALSE(made->Visible());
    // The second call returns the button made by the first, so asking again adds no duplicate.
    EXPECT_EQ(ToolbarNamedButton(QStringLiteral("SpeedButtonNotOnTheStrip")), made);
    vcl::TMenuItem* item = ToolbarItem(QStringLiteral("ItemNotInTheMenu"));
    EXPECT_EQ(item->Owner(), Form1);
    EXPECT_EQ(ToolbarItem(QStringLiteral("ItemNotInTheMenu")), item);
}

TEST_F(ToolbarTools, EveryMainMenuItemRunsItsHandler)
{
    ASSERT_TRUE(createWindows());
    // Read before the start sequence, because that sequence may switch items on or off.
    for (const MenuItemEntry& entry : MainMenuTable())
        EXPECT_EQ(item(entry.name)->Enabled(), !entry.disabled) << entry.name;
    Form22->Panel1Click(Form22);
    // The lambda is called on the spot, so the finished list can be const.
    const QStringList bar = [] {
        QStringList out;
        for (int i = 0; i < Form1->MainMenu1->Items()->Count(); ++i)
            out << Form1->MainMenu1->Items()->Items(i)->Caption();
        return out;
    }();
    EXPECT_EQ(bar, (QStringList{"Consulta", "Ferramentas", "Ajuda", "Sobre as Base de Informações"}));
    // The items that run a button's handler run whatever handler the button
    // has; the others have their own.
    for (const MenuItemEntry& entry : MainMenuTable()) {
        SCOPED_TRACE(entry.name);
        vcl::TMenuItem* i = item(entry.name);
        EXPECT_EQ(i->Caption(), QString::fromUtf8(entry.caption));
        // Entries without a click handler of their own are not required to have OnClick set.
        if (entry.click) {
            EXPECT_TRUE(bool(i->OnClick));
        }
        if (!entry.runs) continue;
        int runs = 0;
        // The button's handler is swapped for a counter after the menu was built. The item has to
        // look the handler up when it is clicked: one that had copied the earlier handler would
        // leave runs at 0.
        button(entry.runs)->OnClick = [&runs](vcl::TObject*) { ++runs; };
        i->OnClick(i);
        EXPECT_EQ(runs, 1);
    }
    // Own handlers: "Zoom+" puts the zoom tool down, "Calcula distância" the distance tool.
    Form1->PanBtn->UserClick();
    // PanBtn was pressed first because ZoomBtn is down at the start, and the item's effect would
    // not show otherwise.
    item("Expandemapa1")->Click();
    EXPECT_TRUE(Form1->ZoomBtn->Down());
    item("Calculadistncia1")->Click();
    EXPECT_TRUE(toolbarButton(ToolbarButton::Distance)->Down());
    // The distance tool belongs to the same group, so putting it down releases the zoom tool.
    EXPECT_FALSE(Form1->ZoomBtn->Down());
    item("Movemapaexpandito1")->Click();
    EXPECT_TRUE(Form1->PanBtn->Down());
}

TEST_F(ToolbarTools, FeatureCommandsAreBoundToTheirControlsByName)
{
    ASSERT_TRUE(createWindows());
    // Every feature command of the program reaches a control of the window.
    EXPECT_EQ(BindToolbarCommands(*Form1), QStringList());
    // A binding names its control by text, so a renamed component would only be noticed when the
    // window is searched. The two casts tell controls from menu items, because each kind keeps its
    // OnClick in a different class.
    for (const ToolbarBinding& b : ToolbarBindingTable()) {
        SCOPED_TRACE(b.control);
        vcl::TComponent* component = Form1->FindComponent(QString::fromLatin1(b.control));
        ASSERT_NE(component, nullptr);
        auto* control = dynamic_cast<vcl::TControl*>(component);
        auto* menuItem = dynamic_cast<vcl::TMenuItem*>(component);
        ASSERT_TRUE(control || menuItem) << "neither a control nor a menu item";
        if (b.click) {
            EXPECT_TRUE(control ? bool(control->OnClick) : bool(menuItem->OnClick));
        }
        if (b.move) {
            // Moves and presses exist on controls only, so a table row that gives one to a menu
            // item is an error in the table.
            ASSERT_NE(control, nullptr) << "a menu item has no pointer moves";
            EXPECT_TRUE(bool(control->OnMouseMove));
        }
        if (b.press) {
            ASSERT_NE(control, nullptr) << "a menu item has no presses";
            EXPECT_TRUE(bool(control->OnMouseDown));
        }
    }
    // A bound command runs on the toolbar window with the clicked control;
    // a name the window lacks binds nothing.
    std::vector<std::pair<TForm1*, vcl::TObject*>> runs;
    // Keeps the form and the sender of each run, to check both the window passed and the control
    // that was clicked.
    const ToolbarCommand record = [&runs](TForm1& form, vcl::TObject* s) { runs.emplace_back(&form, s); };
    ASSERT_TRUE(BindToolbarCommand(*Form1, QStringLiteral("RenderBtn"), record));
    ASSERT_TRUE(BindToolbarCommand(*Form1, QStringLiteral("Sobre1"), record));
    EXPECT_FALSE(BindToolbarCommand(*Form1, QStringLiteral("NoSuchButton1"), record));
    button("RenderBtn")->Click();
    item("Sobre1")->Click();
    // Exactly two runs in the order of the clicks: binding again replaces the earlier command and
    // does not add to it.
    const std::vector<std::pair<TForm1*, vcl::TObject*>> expected = {{Form1, button("RenderBtn")},
                                                                     {Form1, item("Sobre1")}};
    EXPECT_EQ(runs, expected);
    // A pointer command gets the move's place.
    std::vector<std::pair<int, int>> moves;
    ASSERT_TRUE(BindToolbarPointer(*Form1, QStringLiteral("Panel4"),
                                   [&moves](TForm1& form, vcl::TObject*, unsigned, int x, int y) {
                                       EXPECT_EQ(&form, Form1);
                                       moves.emplace_back(x, y);
                                   }));
    // Sobre1 is a menu item, so it cannot take a pointer command and the call returns false.
    EXPECT_FALSE(BindToolbarPointer(*Form1, QStringLiteral("Sobre1"), {}));
    Form1->Panel4->MouseMove({}, 7, 9);
    // The position arrives unchanged, here 7 and 9, and one move makes one call.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{7, 9}}));
    // A press command gets the mouse button and the press's place.
    std::vector<std::tuple<vcl::TMouseButton, int, int>> presses;
    ASSERT_TRUE(BindToolbarPress(
        *Form1, QStringLiteral("FullExtentBtn"),
        [&presses](TForm1& form, vcl::TObject*, vcl::TMouseButton b, unsigned, int x, int y) {
            EXPECT_EQ(&form, Form1);
            presses.emplace_back(b, x, y);
        }));
    EXPECT_FALSE(BindToolbarPress(*Form1, QStringLiteral("Zoom1"), {}));
    Form1->FullExtentBtn->MouseDown(vcl::mbRight, {}, 3, 4);
    EXPECT_EQ(presses, (std::vector<std::tuple<vcl::TMouseButton, int, int>>{{vcl::mbRight, 3, 4}}));
}

// The map window's press on the map runs the map tools that app binds to
// it, on the map window; without a bound command a press does nothing.
TEST_F(ToolbarTools, ThePressOnTheMapRunsTheBoundMapTools)
{
    ASSERT_TRUE(createWindows());
    // Making the windows is enough to bind the map press; the start sequence is not needed for it.
    ASSERT_TRUE(bool(Form7->MapPress));
    std::vector<std::tuple<TForm7*, vcl::TMouseButton, int, int>> presses;
    Form7->MapPress = [&presses](TForm7& form, vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x,
                                 int y) { presses.emplace_back(&form, b, x, y); };
    Form7->MapLT1->MouseDown(vcl::mbLeft, {}, 5, 6);
    EXPECT_EQ(presses,
              (std::vector<std::tuple<TForm7*, vcl::TMouseButton, int, int>>{{Form7, vcl::mbLeft, 5, 6}}));
    // With no command bound the press is ignored, so the count stays at 1 from the press before.
    Form7->MapPress = nullptr;
    Form7->MapLT1->MouseDown(vcl::mbLeft, {}, 5, 6);
    EXPECT_EQ(presses.size(), 1u);
    // Binding again puts the program's own command back after the test's replacement was taken
    // away.
    BindMapWindowCommands(*Form7);
    EXPECT_TRUE(bool(Form7->MapPress));
}

// The pointer over the lower row clears the hint line and the read-outs;
// over the viewer button it shows the viewer's own hint line.
TEST_F(ToolbarTools, PointerMovesRunTheFeaturesCommands)
{
    start();
    // The line, both boxes and the label are given content first, so that clearing them can be
    // seen.
    Form7->Panel3->SetCaption(QStringLiteral("dica"));
    Form1->Edit4->SetText(QStringLiteral("1"));
    Form1->Edit5->SetText(QStringLiteral("2"));
    Form1->Label11->SetVisible(true);
    Form1->Panel4->MouseMove({}, 3, 3);
    EXPECT_EQ(Form7->Panel3->Caption(), QString());
    EXPECT_EQ(Form1->Edit4->Text(), QString());
    EXPECT_EQ(Form1->Edit5->Text(), QString());
    EXPECT_FALSE(Form1->Label11->Visible());
    button("SpeedButton45")->MouseMove({}, 3, 3);
    EXPECT_EQ(Form7->Panel3->Caption(), QStringLiteral("visualiza setor censitário no Trivok Nuvra"));
}

TEST_F(ToolbarTools, ZoomOutEnlargesTheLastRectangleThenShowsTheFullExtent)
{
    start();
    const maplt::Rectangle full = Form7->MapLT1->FullExtent();
    // One degree wide, from -52 to -51, so the centre is -51.5 and the expected widths below are
    // plain powers of 1.5.
    const maplt::Rectangle zoomed{-52.0, -30.0, -51.0, -31.0};
    ZoomRectangle = zoomed;
    ZoomLevel = 2;
    // The place names are switched on through the flag and the layer's label field, since the zoom
    // step has to reset both.
    ToponymsOn = 1;
    Form7->MapLT1->Layers.Item(BaseFileName)->labelfield = QStringLiteral("name1_");

    auto centreAndWidth = [](const maplt::Rectangle& r) { return std::pair{r.Center().x, r.Width()}; };
    Form1->FullExtentBtn->UserClick();
    // The first click goes from level 2 to 1 and widens the rectangle by half, 1.0 * 1.5 = 1.5,
    // around the same centre.
    EXPECT_EQ(ZoomLevel, 1);
    EXPECT_EQ(ToponymsOn, 0);
    EXPECT_TRUE(Form7->MapLT1->Layers.Item(BaseFileName)->labelfield.isEmpty());
    EXPECT_DOUBLE_EQ(ZoomRectangle.Width(), 1.5);
    EXPECT_DOUBLE_EQ(ZoomRectangle.Center().x, -51.5);
    Form1->FullExtentBtn->UserClick();
    // The second click goes from level 1 to 0 and widens again: 1.5 * 1.5 = 2.25.
    EXPECT_EQ(ZoomLevel, 0);
    EXPECT_DOUBLE_EQ(ZoomRectangle.Width(), 2.25);
    EXPECT_NEAR(Form7->MapLT1->Extent().Center().x, -51.5, 1e-9);
    Form1->FullExtentBtn->UserClick();
    // At level 0 there is nothing left to step back, so the third click shows the full extent and
    // the level does not go below 0.
    EXPECT_EQ(ZoomLevel, 0);
    EXPECT_NEAR(centreAndWidth(Form7->MapLT1->Extent()).first, full.Center().x, 1e-9);

    // The right button goes to the full extent at once, without the click's steps.
    ZoomLevel = 4;
    // The map is moved away from the full extent first, otherwise the right button's jump would
    // change nothing visible.
    Form7->MapLT1->SetExtent(zoomed);
    Form1->FullExtentBtn->MouseDown(vcl::mbRight, {}, 2, 2);
    // Straight from 4 to 0, where a click would have gone to 3.
    EXPECT_EQ(ZoomLevel, 0);
    EXPECT_NEAR(Form7->MapLT1->Extent().Center().x, full.Center().x, 1e-9);
    Form1->FullExtentBtn->MouseDown(vcl::mbLeft, {}, 2, 2);
    EXPECT_EQ(ZoomLevel, 0);

    // Rule: one step from each level.
    EXPECT_FALSE(NextZoomOut(0).enlarge);
    // NextZoomOut gives the next level and whether to enlarge: 3 leads to 2, while 0 does not
    // enlarge, which is the case that shows the full extent.
    EXPECT_EQ(NextZoomOut(3).level, 2);
}

TEST_F(ToolbarTools, ZoomOutRemovesPlaceNameLayersAndKeepsTheOthers)
{
    start();
    writeReferenceLayers(app.path(QStringLiteral("ref")));
    const QString toponyms = app.path(QStringLiteral("ref/Capitais_toponimia.shp"));
    const QString ports = app.path(QStringLiteral("ref/PORTOS.shp"));
    // An inserted layer is kept in step in four places: the map, two lists of Form28 with its path
    // and its file name, and the path list of Form32. The sweep has to remove it from each of
    // them.
    for (const QString& p : {toponyms, ports}) {
        Form7->MapLT1->Layers.Add(std::make_shared<maplt::MapLayer>(p));
        Form28->ListBox1->Items()->Add(p);
        Form28->ListBox3->Items()->Add(win::ExtractFileName(p));
        Form32->ListBox1->Items()->Add(p);
    }
    IdentifyLayerPath = toponyms;
    ThemeLayerShown = 1;
    // The base map and the two inserted layers.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 3);
    Form1->FullExtentBtn->UserClick();
    EXPECT_EQ(Form7->MapLT1->Layers.Count(), 2);
    // The layer added last stands at index 0 of the map, so PORTOS is in front of the base map
    // after the sweep.
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("PORTOS"));
    EXPECT_EQ(Form28->ListBox1->Items()->toStringList(), QStringList{ports});
    EXPECT_EQ(Form28->ListBox3->Items()->toStringList(), QStringList{QStringLiteral("PORTOS.shp")});
    EXPECT_EQ(Form32->ListBox1->Items()->Count(), 2);
    // Form32's list also holds the base map, at index 0, so the remaining port layer is at 1.
    // Form28's lists hold inserted layers only.
    EXPECT_EQ(Form32->ListBox1->Items()->Strings(1), ports);
    EXPECT_EQ(ThemeLayerShown, 0);

    // The word has to end the file's base name: Rios_toponimia counts as a place-name layer and
    // toponimia_rios does not.
    EXPECT_TRUE(IsToponymLayerPath(QStringLiteral("/d/Rios_toponimia.shp")));
    EXPECT_FALSE(IsToponymLayerPath(QStringLiteral("/d/toponimia_rios.shp")));
}

// One state of the data and what three buttons do in it. A text is the refusal the button has to
// show; nullptr means it opens its window or menu without a message.
struct RefusalCase {
    const char* name;
    int unitCount;
    const char* level;
    const char* typeFlag;
    const char* legend; // SpeedButton2
    const char* sheet;  // SpeedButton16
    const char* colour; // SpeedButton3
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// ToolbarTools already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class ToolbarRefusals : public ToolbarTools, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ToolbarRefusals, ShowTheirMessageAndChangeNothing)
{
    start();
    const RefusalCase& c = GetParam();
    // Set after start(), so that the case's values are the last ones written before the buttons
    // are pressed.
    UnitCount = c.unitCount;
    GeoFileName = QString::fromLatin1(c.level);
    VariableTypeFlag = QString::fromLatin1(c.typeFlag);
    struct Press {
        vcl::TSpeedButton* button;
        const char* expected;
        // Asked after the press: whether the button's window is visible or, for the colour button,
        // whether its menu has popped up.
        std::function<bool()> opened;
    };
    vcl::TPopupMenu* colours =
        dynamic_cast<vcl::TPopupMenu*>(Form1->FindComponent(QStringLiteral("PopupMenu1")));
    ASSERT_NE(colours, nullptr);
    const Press presses[] = {
        {button("SpeedButton2"), c.legend, [] { return Form10->Visible(); }},
        {button("SpeedButton16"), c.sheet, [] { return Form4->Visible(); }},
        {button("SpeedButton3"), c.colour, [colours] { return colours->PopupCount > 0; }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button->Name.toStdString());
        // Emptied before each press, so that a message of the button before cannot be taken for
        // this one's.
        prompts->ClearShown();
        // The handler is called directly, so it runs even if the button is disabled in this state.
        p.button->OnClick(p.button);
        if (p.expected) {
            EXPECT_EQ(prompts->LastText(), QString::fromUtf8(p.expected));
            EXPECT_FALSE(p.opened());
        } else {
            EXPECT_TRUE(messages().isEmpty());
            EXPECT_TRUE(p.opened());
        }
    }
}

// A single unit refuses the legend and the colours but still opens the sheet. The levels Brasil
// and DistritoFederal refuse the three buttons, each with its own texts, the type flag "s" refuses
// only the colours, and the last row refuses nothing.
INSTANTIATE_TEST_SUITE_P(
    Levels, ToolbarRefusals,
    ::testing::Values(
        RefusalCase{"one_unit", 1, "municipio", "n",
                    "Opção não disponível para arquivos com uma única unidade geográfica", nullptr,
                    "Opção não disponível para arquivos com uma única unidade geográfica"},
        RefusalCase{"Brasil", 27, "Brasil", "n", "Opção não disponível para o nível Brasil",
                    "Informação não disponível para Brasil", "Opção não disponível para o nível Brasil"},
        RefusalCase{
            "DistritoFederal", 27, "DistritoFederal", "n", "Opção não disponível para Distrito Federal",
            "Opção não disponível para Distrito Federal", "Opção não disponível para Distrito Federal"},
        RefusalCase{"sector_text", 27, "municipio", "s", nullptr, nullptr, "Cartograma Impossível"},
        RefusalCase{"municipal", 27, "municipio", "n", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolbarTools, IdentifyOverAnIndicatorLayerIsRefused)
{
    start();
    IndicatorColumn = 3;
    // The added entry follows the base map's, so selecting index 1 puts an inserted layer and not
    // the base map under the tool.
    Form32->ListBox1->Items()->Add(QStringLiteral("/x/camada.shp"));
    Form32->ListBox1->SetItemIndex(1);
    Form1->IdentifyBtn->SetEnabled(true);
    Form1->IdentifyBtn->UserClick();
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Opção não disponível para camadas com Indicador"));
    // The button goes down in spite of the refusal; what shows that the tool was not taken up is
    // the cursor.
    EXPECT_TRUE(Form1->IdentifyBtn->Down());
    EXPECT_NE(Form7->MapLT1->MousePointer(), kPointingCursor);
    // With the same layer still selected, a column of 0 is enough for the click to go through.
    IndicatorColumn = 0;
    Form1->IdentifyBtn->UserClick();
    EXPECT_EQ(Form7->MapLT1->MousePointer(), kPointingCursor);
}

TEST_F(ToolbarTools, BrazilMapResetReturnsToTheMunicipalMap)
{
    start();
    writeReferenceLayers(app.path(QStringLiteral("ref")));
    // The reset goes back to the map in the start folder, so StartDir has to name the folder that
    // holds ini_municipio.
    StartDir = app.root;
    SetBaseNames(QStringLiteral("ini_teste"));
    GeoFileName = QStringLiteral("teste");
    // Set to 1 together so that the reset has something to clear in each of them.
    MapPainted = ToponymsOn = InsertedLayerCount = IndicatorColumn = 1;
    Form28->ListBox1->Items()->Add(app.path(QStringLiteral("ref/PORTOS.shp")));
    Form7->MapLT1->Layers.Add(std::make_shared<maplt::MapLayer>(app.path(QStringLiteral("ref/PORTOS.shp"))));
    // The buttons and Edit8 are put into the opposite of the expected state, so that the checks
    // below show the reset's work and not what start() left.
    for (const char* b : {"IdentifyBtn", "SpeedButton2", "SpeedButton3", "SpeedButton27"})
        button(b)->SetEnabled(true);
    for (const char* b : {"SpeedButton5", "SpeedButton31"}) button(b)->SetEnabled(false);
    Form1->Edit8->SetVisible(true);

    item("Mapadobrasil1")->Click();
    EXPECT_EQ(BaseFileName, QStringLiteral("ini_municipio"));
    EXPECT_EQ(GeoFileName, QStringLiteral("municipio"));
    EXPECT_EQ(DtbTable, QStringLiteral("dtb_municipio"));
    EXPECT_EQ(DataDir, app.root);
    // One sum checks the four counters at once; they were 1 each before, which made 4.
    EXPECT_EQ(MapPainted + ToponymsOn + InsertedLayerCount + IndicatorColumn, 0);
    EXPECT_EQ(MapDrawState, 1);
    // A single blank, not an empty string, stands for no variable type, and comparisons elsewhere
    // have to allow for that.
    EXPECT_EQ(VariableTypeFlag, QStringLiteral(" "));
    // The inserted PORTOS layer is gone and the base map is the only layer left.
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), 1);
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Name(), QStringLiteral("ini_municipio"));
    EXPECT_EQ(Form7->MapLT1->Layers.Item(0)->Symbol.Color, 0xFFFFFFu);
    EXPECT_EQ(Form28->ListBox1->Items()->Count(), 0);
    // Form32 lists the base map by its full path with the extension, while Form28, which holds
    // inserted layers, is empty.
    EXPECT_EQ(Form32->ListBox1->Items()->toStringList(),
              QStringList{InFolder(app.root, QStringLiteral("ini_municipio.shp"))});
    for (const char* b : {"IdentifyBtn", "SpeedButton2", "SpeedButton3", "SpeedButton27"})
        EXPECT_FALSE(button(b)->Enabled()) << b;
    for (const char* b : {"SpeedButton5", "SpeedButton31", "SpeedButton33", "SpeedButton45"})
        EXPECT_TRUE(button(b)->Enabled()) << b;
    EXPECT_FALSE(Form1->Edit8->Visible());
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

TEST_F(ToolbarTools, ReturnToStartHidesTheMapAndShowsTheStartMenu)
{
    start();
    // Switched on by hand, so that finding it off at the end proves that the return resets the
    // tools.
    button("SpeedButton2")->SetEnabled(true);
    button("SpeedButton31")->SetEnabled(false);
    Form1->SpeedButton22Click(Form1);
    EXPECT_FALSE(vcl::Application->Terminated()); // closing the toolbar did not end the program
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(Form7->Visible());
    // Leaving the map takes three changes of window: the toolbar and the map are hidden and the
    // start menu is shown.
    EXPECT_TRUE(Form5->Visible());
    EXPECT_FALSE(button("SpeedButton2")->Enabled());
}

TEST_F(ToolbarTools, CommandsThatSetTheMapCursorSetTheReferenceLayerMapsToo)
{
    start();
    struct Case {
        const char* what;
        std::function<void()> run;
        int cursor;
    };
    // Each row drives its command the way it is reached: by button, by a handler called with the
    // toolbar window, or by menu item. Only the selection leaves the cross; the others go back to
    // the default cursor.
    const Case cases[] = {
        {"save menu", [&] { button("SpeedButton10")->UserClick(); }, vcl::crDefault},
        {"class menus", [&] { button("SpeedButton20")->UserClick(); }, vcl::crDefault},
        {"group window", [&] { SpeedButton14Click(*Form1, Form1); }, vcl::crDefault},
        {"selection on the map", [&] { item("Seleopelomapa1")->Click(); }, vcl::crCross},
    };
    // An ASSERT, because the loop uses Form6 at once.
    ASSERT_NE(Form6, nullptr);
    for (const Case& c : cases) {
        // Both maps get the hourglass anew for each case. Three cases expect the same cursor, so a
        // command that set nothing would otherwise pass on the result of the one before.
        Form6->MapLT1->SetMousePointer(vcl::crHourGlass);
        Form7->MapLT1->SetMousePointer(vcl::crHourGlass);
        for (const char* b : {"SpeedButton10", "SpeedButton20"}) button(b)->SetEnabled(true);
        c.run();
        EXPECT_EQ(Form6->MapLT1->MousePointer(), c.cursor) << c.what;
        EXPECT_EQ(Form7->MapLT1->MousePointer(), c.cursor) << c.what;
        // A command may leave its window open, so it is hidden before the next case. The pointer
        // is tested first, since a window may not have been made.
        for (vcl::TForm* f : std::initializer_list<vcl::TForm*>{Form9, Form47})
            if (f && f->Visible()) f->Hide();
    }
    // Form6's map follows the cursor although its window stayed hidden throughout.
    EXPECT_FALSE(Form6->Visible()) << "nothing shows the reference-layer map";
}

TEST_F(ToolbarTools, HelpModeOpensTheToolsTopicsInstead)
{
    start();
    struct Case {
        const char* button;
        const char* topic;
    };
    for (const Case& c :
         {Case{"ZoomBtn", "zoom"}, Case{"FullExtentBtn", "original"}, Case{"PanBtn", "movecart"},
          Case{"SpeedButton2", "mosleg"}, Case{"SpeedButton16", "tabcar"}, Case{"SpeedButton3", "esccores"},
          Case{"SpeedButton15", "camada"}, Case{"SpeedButton11", "leg1"}, Case{"SpeedButton23", "exeleg1"}}) {
        SCOPED_TRACE(c.button);
        // Armed again for each button, because the handler sets the mode back to 0 when it opens
        // the topic.
        ContextHelpMode = 1;
        // Emptied so that the count of one and index 0 belong to this button alone.
        help.requests.clear();
        // Calling OnClick directly also reaches buttons that are disabled at this point, and it
        // leaves the tool group as it was.
        button(c.button)->OnClick(button(c.button));
        ASSERT_EQ(help.requests.size(), 1u);
        EXPECT_EQ(help.requests[0].topic, QString::fromLatin1(c.topic));
        EXPECT_EQ(ContextHelpMode, 0);
    }
}

} // namespace
} // namespace census::test
