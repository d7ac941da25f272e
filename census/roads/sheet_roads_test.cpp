// The item sheet roads: the values of the painted variable for every item,
// seen from their heading, and a chart of a block of them.
#include "road_steps.h"

#include <QColor>

namespace census::roads {
namespace {

const QString kItems = QStringLiteral("Form4");

class SheetRoads : public RoadTest {
public:
    // The painted map lies whole in the part of the map control that is on
    // screen: its west and east edges leave a strip of the grey ground.
    void expectWholeMap(const QString& label)
    {
        const ScreenState st = now();
        const auto map = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        const auto window = st.window(QStringLiteral("Form7"));
        ASSERT_TRUE(map && window);
        const QImage image = shot(label);
        const QRect shown = map->rect.intersected(window->rect).intersected(image.rect());
        auto painted = [](QRgb p) { return QColor(p).hsvSaturation() >= 40; };
        constexpr int kStrip = 3;
        const QRect west(shown.left(), shown.top(), kStrip, shown.height());
        const QRect east(shown.right() - kStrip + 1, shown.top(), kStrip, shown.height());
        EXPECT_EQ(countPixels(image, west, painted), 0) << "the west edge is cut";
        EXPECT_EQ(countPixels(image, east, painted), 0) << "the east edge is cut";
        EXPECT_GT(countPixels(image, shown, painted), shown.width() * shown.height() / 4);
    }
};

TEST_F(SheetRoads, TheItemSheetOpensAtItsHeadingAndChartsABlock)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(expectWholeMap(QStringLiteral("state")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton16")));
    const Element sheet = waitControl(kItems, QStringLiteral("F1Book1"));
    ASSERT_FALSE(HasFailure());
    shot(QStringLiteral("items"));
    // The heading block is in sight: the title, the variable and its unit.
    ScreenState st = now();
    const auto title = st.find([&](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kItems &&
               e.text.startsWith(QStringLiteral("  Tabela de valores por Município"));
    });
    ASSERT_TRUE(title) << "the title is not in sight";
    EXPECT_TRUE(sheet.rect.contains(title->rect.topLeft()));
    const auto unit = st.find([&](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kItems &&
               e.text.startsWith(QStringLiteral("Unidade de Medida"));
    });
    EXPECT_TRUE(unit) << "the unit is not in sight";
    const auto valueHeading = st.find([&](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kItems && e.text == QStringLiteral("Valor");
    });
    const auto nameHeading = st.find([&](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kItems &&
               e.text.startsWith(QStringLiteral("Nome "));
    });
    ASSERT_TRUE(valueHeading && nameHeading);

    // A block of names and values, rows 9 to 14, charted.
    const int rowHeight = valueHeading->rect.height() + 1;
    const QPoint from(nameHeading->centre().x(), valueHeading->centre().y() + 3 * rowHeight);
    const QPoint to(valueHeading->centre().x(), valueHeading->centre().y() + 8 * rowHeight);
    ASSERT_TRUE(session->drag(from, to));
    ASSERT_NO_FATAL_FAILURE(clickControl(kItems, QStringLiteral("SpeedButton3")));
    ASSERT_NO_FATAL_FAILURE(waitControl(QStringLiteral("Fgrafico"), QStringLiteral("ChartFX1")));
    shot(QStringLiteral("chart"));
    // The chart shows the block's six rows; their labels, the items' whole
    // names, are in the screenshot beside the bars.
    EXPECT_TRUE(now().window(QStringLiteral("Fgrafico")));
}

// The heading block is read whole: the title, the variable and the unit run
// on over the empty cells beside them, as in the spreadsheet the sheet
// stands for, instead of ending in "..." at their column's edge.
TEST_F(SheetRoads, TheItemSheetsHeadingsReadWhole)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton16")));
    const Element sheet = waitControl(kItems, QStringLiteral("F1Book1"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage image = shot(QStringLiteral("headings"));
    const ScreenState st = now();
    const QStringList headings{QStringLiteral("  Tabela de valores por Município"),
                               QStringLiteral("População residente total"),
                               QStringLiteral("Unidade de Medida")};
    for (const QString& heading : headings) {
        const auto cell = st.find([&](const Element& e) {
            return e.kind == QLatin1String("cell") && e.window == kItems && e.text.startsWith(heading);
        });
        ASSERT_TRUE(cell) << text(heading) << " is not in sight";
        // The cell (which may be the current one, in the selection's
        // colour) and the rest of its row in the sheet.
        const QRect rest(cell->rect.right() + 1, cell->rect.top(), sheet.rect.right() - cell->rect.right(),
                         cell->rect.height());
        EXPECT_FALSE(showsEllipsis(image, cell->rect)) << text(cell->text) << " is cut in its cell";
        EXPECT_FALSE(showsEllipsis(image, rest)) << text(cell->text) << " is cut beside its cell";
    }
}

// The items sheet of a level opened after another was painted ends with the
// note of the level opened, not of the one before: the first paint of the
// new level writes it, as a repaint does.
TEST_F(SheetRoads, TheItemSheetOfTheNextLevelEndsWithItsOwnNote)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    ASSERT_NO_FATAL_FAILURE(
        openLevel(sectorFolder(), QStringLiteral("1201706 - Rio Branco - Todos os Setores")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton16")));
    const Element sheet = waitControl(kItems, QStringLiteral("F1Book1"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    // The note is under the items: the sheet paged down from its start,
    // one page once the last is in sight, until the note is.
    ASSERT_TRUE(session->click(sheet.rect.topLeft() + QPoint(40, 40)));
    ASSERT_TRUE(session->key(QStringLiteral("ctrl+Home")));
    auto isNote = [](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kItems &&
               e.text.startsWith(QStringLiteral("Nota"));
    };
    auto topRow = [](const ScreenState& st) {
        int top = -1;
        for (const Element& e : st.elements()) {
            if (e.kind != QLatin1String("cell") || e.window != kItems) continue;
            const int row = e.name.section(QLatin1Char('#'), 1).section(QLatin1Char(','), 0, 0).toInt();
            if (top < 0 || row < top) top = row;
        }
        return top;
    };
    std::optional<ScreenState> noted;
    for (int shownTop = -1;;) {
        const auto page =
            session->waitFor([&](const ScreenState& st) { return st.find(isNote) || topRow(st) != shownTop; },
                             30s, QStringLiteral("the next page of the items sheet"));
        ASSERT_TRUE(page) << text(session->error());
        if (page->find(isNote)) {
            noted = page;
            break;
        }
        shownTop = topRow(*page);
        ASSERT_TRUE(session->key(QStringLiteral("Next")));
    }
    shot(QStringLiteral("sheet-end"));
    const auto note = noted->find(isNote);
    EXPECT_EQ(text(note->text), text(QStringLiteral("Nota: setores censitários da capital.")));
}

} // namespace
} // namespace census::roads
