// The toolbar's "Seleciona Variável" opens the consultation window on the
// level and year of the data on the map, and the panel that shows a long
// theme whole goes away when the theme list scrolls under it. A painted map
// enables the identify tool's menu item.
#include "road_steps.h"

namespace census::roads {
namespace {

const QString kConsultation = QStringLiteral("vari1");
// The wheel's "down" button of the X server.
constexpr int kWheelDown = 5;

// The position of the last character of `s` that is not a blank.
int lastNonBlank(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return n;
}

class FinishingRoads : public RoadTest {
public:
    // The cells of list `name` of `window` that are in sight, top first.
    std::vector<Element> cellsInSight(const ScreenState& st, const QString& window, const QString& name)
    {
        const auto list = st.control(window, name);
        std::vector<Element> out;
        if (!list) return out;
        for (const Element& e : st.entries(QStringLiteral("cell"), name))
            if (e.window == window && !e.text.isEmpty() && list->rect.contains(e.centre())) out.push_back(e);
        std::sort(out.begin(), out.end(),
                  [](const Element& a, const Element& b) { return a.rect.y() < b.rect.y(); });
        return out;
    }
    // Turns the wheel over `list` until `gone` holds; the screen then.
    void scrollUntil(const Element& list, const std::function<bool(const ScreenState&)>& gone,
                     const QString& what)
    {
        ASSERT_TRUE(session->click(list.centre(), kWheelDown));
        const auto s = session->waitFor(gone, 20s, what);
        ASSERT_TRUE(s) << text(session->error());
    }
};

TEST_F(FinishingRoads, SelectVariableOpensOnTheLevelAndYearOnTheMapAndTheThemePanelGoesOnScroll)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton13")));
    const auto open = session->waitFor(
        [](const ScreenState& s) {
            return s.control(QStringLiteral("vari1"), QStringLiteral("StringGrid6")).has_value() &&
                   !s.entries(QStringLiteral("cell"), QStringLiteral("StringGrid6")).empty();
        },
        30s, QStringLiteral("the consultation window with its themes"));
    ASSERT_TRUE(open) << text(session->error());
    // The level and the year of the data on the map are chosen.
    const auto level = open->control(kConsultation, QStringLiteral("ComboBox2"));
    const auto year = open->control(kConsultation, QStringLiteral("ComboBox1"));
    ASSERT_TRUE(level && year);
    EXPECT_TRUE(level->text.contains(QStringLiteral("Acre"))) << text(level->text);
    EXPECT_FALSE(year->text.trimmed().isEmpty());
    shot(QStringLiteral("consultation_preselected"));

    // The mouse over a theme longer than the list is wide shows it whole.
    const auto groups = open->control(kConsultation, QStringLiteral("StringGrid6"));
    ASSERT_TRUE(groups);
    std::optional<Element> wide;
    for (const Element& e : cellsInSight(*open, kConsultation, QStringLiteral("StringGrid6")))
        if (6 * lastNonBlank(e.text.left(199)) > 177) {
            wide = e;
            break;
        }
    ASSERT_TRUE(wide) << "no theme wider than the list";
    ASSERT_TRUE(session->move(wide->centre()));
    const auto panel = session->waitFor(
        [](const ScreenState& s) {
            const auto p = s.control(QStringLiteral("vari1"), QStringLiteral("Panel2"));
            return p && p->visible && !p->text.isEmpty();
        },
        20s, QStringLiteral("the theme shown whole in the hover panel"));
    ASSERT_TRUE(panel) << text(session->error());
    shot(QStringLiteral("theme_panel"));
    ASSERT_NO_FATAL_FAILURE(scrollUntil(
        *groups,
        [](const ScreenState& s) {
            const auto p = s.control(QStringLiteral("vari1"), QStringLiteral("Panel2"));
            return !(p && p->visible);
        },
        QStringLiteral("the hover panel gone after the wheel")));
    shot(QStringLiteral("themes_scrolled"));
}

// A painted map enables the identify tool's menu item with its button, and
// the item runs the tool's handler.
TEST_F(FinishingRoads, APaintedMapEnablesTheIdentifyMenuItem)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(
        chooseMenu({QStringLiteral("Ferramentas"),
                    QStringLiteral("Visualiza planilha com informações de uma unidade geográfica")}));
    // The tool's handler ran without a refusal.
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_FALSE(now().window(QStringLiteral("QMessageBox")));
    shot(QStringLiteral("identify_chosen"));
}

} // namespace
} // namespace census::roads
