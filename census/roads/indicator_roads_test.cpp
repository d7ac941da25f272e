// The indicator roads: "Calcula Indicador" on the national municipal level,
// two variables picked into the slots V1 and V2, the sheet opened, a ratio
// typed and repeated down its column, named and included, then painted.
#include "road_steps.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace census::roads {
namespace {

const QString kIndicator = QStringLiteral("ind");
const QString kSheet = QStringLiteral("find");
const QString kIndicatorName = QStringLiteral("Percentual urbano");

class IndicatorRoads : public RoadTest {
public:
    // Starts, opens the national municipal level and its indicator window.
    void indicatorWindow()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton5")));
        ASSERT_NO_FATAL_FAILURE(waitControl(kIndicator, QStringLiteral("StringGrid4")));
        const auto s = session->waitFor(
            [](const ScreenState& st) {
                return !st.entries(QStringLiteral("cell"), QStringLiteral("StringGrid4")).empty();
            },
            60s, QStringLiteral("the indicator window's variables"));
        ASSERT_TRUE(s) << text(session->error());
    }
    // Picks the variable in `row` of the list; `aggregate` answers the
    // question asked from the second pick on.
    void pickVariable(int row, const QString& aggregate = QString())
    {
        const std::vector<Element> rows = variableRows();
        ASSERT_GT(int(rows.size()), row);
        ASSERT_NO_FATAL_FAILURE(pickShownRow(rows[size_t(row)], aggregate));
    }
    // Picks a row of the list as it is shown now.
    void pickShownRow(const Element& row, const QString& aggregate = QString())
    {
        // On the row's text, as a user does: the row runs under the note box.
        const QRect r = row.rect;
        ASSERT_TRUE(session->doubleClick(QPoint(r.left() + std::min(r.height(), 19) * 2, r.center().y())));
        if (!aggregate.isEmpty()) answerBox(QStringLiteral("Deseja agregar"), aggregate);
        answerBox(QStringLiteral("Variável incluída na planilha"));
        ASSERT_NO_FATAL_FAILURE(waitIdle());
    }
    // Drags with the left button held at a hand's pace, as a window manager
    // needs to take it for a move of the window by its title bar.
    bool dragByTitle(QPoint from, QPoint to)
    {
        auto n = [](int v) { return QString::number(v); };
        const QString pause = QString::number(scaled(300ms).count() / 1000.0);
        const QPoint start = from + QPoint(-10, 10);
        return runTool({QStringLiteral("xdotool"),
                        QStringLiteral("mousemove"),
                        QStringLiteral("--sync"),
                        n(from.x()),
                        n(from.y()),
                        QStringLiteral("mousedown"),
                        QStringLiteral("1"),
                        QStringLiteral("sleep"),
                        pause,
                        QStringLiteral("mousemove"),
                        QStringLiteral("--sync"),
                        n(start.x()),
                        n(start.y()),
                        QStringLiteral("sleep"),
                        pause,
                        QStringLiteral("mousemove"),
                        QStringLiteral("--sync"),
                        n(to.x()),
                        n(to.y()),
                        QStringLiteral("sleep"),
                        pause,
                        QStringLiteral("mouseup"),
                        QStringLiteral("1")},
                       session->xenv()) == 0;
    }
    // The visible variable rows of the indicator window's list.
    std::vector<Element> variableRows()
    {
        std::vector<Element> out;
        for (const Element& e : now().entries(QStringLiteral("cell"), QStringLiteral("StringGrid4")))
            if (e.window == kIndicator && !e.text.trimmed().isEmpty()) out.push_back(e);
        return out;
    }
};

// Whether the year list shows its entry up to its end: the last columns
// before the drop-down arrow hold no text.
bool endsBeforeTheArrow(const QImage& image, QRect box)
{
    constexpr int kArrow = 24;
    constexpr int kFreeColumns = 6;
    const QRect tail(box.right() - kArrow - kFreeColumns, box.top() + 4, kFreeColumns, box.height() - 8);
    return countPixels(image, tail, [](QRgb p) { return qGray(p) < 100; }) == 0;
}

TEST_F(IndicatorRoads, TheWindowShowsItsLevelYearAndFiveSlotsWhole)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    const QImage opened = shot(QStringLiteral("indicator-window"));
    ScreenState st = now();
    const auto years = st.control(kIndicator, QStringLiteral("ComboBox1"));
    ASSERT_TRUE(years);
    EXPECT_EQ(years->text.mid(28, 2), QStringLiteral("00")) << text(years->text);
    EXPECT_TRUE(endsBeforeTheArrow(opened, years->rect))
        << "the year list cuts \"" << text(years->text) << "\"";
    // No note box over the list before a variable is clicked.
    EXPECT_FALSE(st.control(kIndicator, QStringLiteral("Memo2")));
    // Its title bar does not move it: the window stays where the program put it.
    const auto placed = st.window(kIndicator);
    ASSERT_TRUE(placed);
    const QPoint title(placed->rect.center().x(), placed->rect.top() - 8);
    ASSERT_TRUE(dragByTitle(title, title + QPoint(-150, 120)));
    QThread::msleep(scaled(800ms).count());
    const auto after = now().window(kIndicator);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect, placed->rect) << "the window was dragged away";
    shot(QStringLiteral("after-drag"));

    ASSERT_NO_FATAL_FAILURE(pickVariable(0));
    for (int row = 1; row < 5; ++row) ASSERT_NO_FATAL_FAILURE(pickVariable(row, QStringLiteral("Não")));
    shot(QStringLiteral("five-slots"));
    st = now();
    const auto window = st.window(kIndicator);
    ASSERT_TRUE(window);
    std::vector<Element> shown;
    for (const Element& e : st.elements())
        if (e.window == kIndicator && e.kind == QLatin1String("control") && !e.name.isEmpty() &&
            !e.rect.isEmpty())
            shown.push_back(e);
    for (const Element& e : shown)
        EXPECT_TRUE(window->rect.contains(e.rect)) << text(e.name) << " leaves the window";
    // Each slot's label, text and V button, and nothing else over them.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        for (const QString& name : {QStringLiteral("Label%1").arg(k + 1), QStringLiteral("Edit%1").arg(k + 1),
                                    QStringLiteral("SpeedButton%1").arg(k + 10)}) {
            const auto slot = st.control(kIndicator, name);
            ASSERT_TRUE(slot) << text(name) << " is not shown";
            for (const Element& e : shown)
                if (e.name != name && e.name.startsWith(QLatin1String("Memo"))) {
                    EXPECT_FALSE(e.rect.intersects(slot->rect)) << text(e.name) << " covers " << text(name);
                }
        }
    }
    // The note box of the clicked variable leaves the list's scroll bar free.
    const auto notes = st.control(kIndicator, QStringLiteral("Memo2"));
    const auto list = st.control(kIndicator, QStringLiteral("StringGrid4"));
    ASSERT_TRUE(notes && list);
    EXPECT_LE(notes->rect.right(), list->rect.right() - 14);
}

// The sheet names every municipality whole in its "Nome" column, beside the
// loaded variable's values.
TEST_F(IndicatorRoads, TheSheetShowsTheNamesWhole)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    ASSERT_NO_FATAL_FAILURE(pickVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(kIndicator, QStringLiteral("SpeedButton6")));
    ASSERT_NO_FATAL_FAILURE(waitControl(kSheet, QStringLiteral("F1Book1")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage image = shot(QStringLiteral("names"));
    const ScreenState st = now();
    const auto heading = st.find([](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kSheet && e.text == QLatin1String("Nome");
    });
    ASSERT_TRUE(heading) << "no \"Nome\" heading in sight";
    int names = 0;
    for (const Element& e : st.elements()) {
        if (e.kind != QLatin1String("cell") || e.window != kSheet || e.rect.left() != heading->rect.left() ||
            e.rect.top() <= heading->rect.bottom() || e.text.isEmpty())
            continue;
        ++names;
        EXPECT_FALSE(showsEllipsis(image, e.rect)) << text(e.text) << " is cut";
    }
    EXPECT_GE(names, 20) << "the names are not in sight";
}

// The mouse over a theme wider than the theme list shows it whole in the
// panel over the list: its first and last letters stand inside the panel.
TEST_F(IndicatorRoads, ALongThemeShowsWholeInThePanelOverTheList)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    const ScreenState st = now();
    const auto groups = st.control(kIndicator, QStringLiteral("StringGrid6"));
    ASSERT_TRUE(groups);
    std::optional<Element> longest;
    for (const Element& e : st.entries(QStringLiteral("cell"), QStringLiteral("StringGrid6")))
        if (e.window == kIndicator && groups->rect.contains(e.centre()) &&
            (!longest || e.text.trimmed().size() > longest->text.trimmed().size()))
            longest = e;
    ASSERT_TRUE(longest) << "no theme in sight";
    ASSERT_TRUE(session->move(longest->centre()));
    const auto shown = session->waitFor(
        [](const ScreenState& s) {
            const auto p = s.control(QStringLiteral("ind"), QStringLiteral("Panel2"));
            return p && p->visible && !p->text.isEmpty();
        },
        20s, QStringLiteral("the theme shown whole in the panel"));
    ASSERT_TRUE(shown) << text(session->error());
    const Element panel = *shown->control(kIndicator, QStringLiteral("Panel2"));
    EXPECT_EQ(panel.text.trimmed(), longest->text.trimmed());
    const QImage image = shot(QStringLiteral("theme-panel"));
    // Letters cut at an edge leave ink in the strip along it.
    const int strip = 4;
    auto ink = [&](QRect r) { return countPixels(image, r, [](QRgb p) { return qGray(p) < 100; }); };
    const QRect inner = panel.rect.adjusted(2, 2, -2, -2);
    EXPECT_EQ(ink(QRect(inner.left(), inner.top(), strip, inner.height())), 0)
        << text(panel.text) << " is cut at the panel's left edge";
    EXPECT_EQ(ink(QRect(inner.right() - strip + 1, inner.top(), strip, inner.height())), 0)
        << text(panel.text) << " is cut at the panel's right edge";
}

TEST_F(IndicatorRoads, ARatioOfTwoVariablesIsComputedForEveryMunicipalityIncludedAndPainted)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    ASSERT_NO_FATAL_FAILURE(pickVariable(0));
    ASSERT_NO_FATAL_FAILURE(pickVariable(1, QStringLiteral("Não")));
    shot(QStringLiteral("two-slots"));
    ASSERT_NO_FATAL_FAILURE(clickControl(kIndicator, QStringLiteral("SpeedButton6")));
    ASSERT_NO_FATAL_FAILURE(waitControl(kSheet, QStringLiteral("F1Book1")));
    shot(QStringLiteral("sheet"));

    // The first result cell, under the heading "Result1", takes the ratio;
    // "Repete Função na Coluna" repeats it for every municipality.
    const auto heading = now().find([](const Element& e) {
        return e.kind == QLatin1String("cell") && e.window == kSheet &&
               e.text.trimmed() == QLatin1String("Result1");
    });
    ASSERT_TRUE(heading);
    const QPoint first = heading->centre() + QPoint(0, heading->rect.height() + 1);
    ASSERT_TRUE(session->click(first));
    ASSERT_TRUE(session->type(QStringLiteral("=D4/C4*100")));
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    const auto computed = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.kind == QLatin1String("cell") && e.window == kSheet && e.rect.contains(first) &&
                           e.text.contains(QLatin1Char(','));
                })
                .has_value();
        },
        20s, QStringLiteral("the first ratio"));
    ASSERT_TRUE(computed) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton5")));
    shot(QStringLiteral("filled"));
    // After the fill the sheet shows the column's foot: every cell there holds a ratio.
    const ScreenState filled = now();
    int ratios = 0;
    for (const Element& e : filled.elements())
        if (e.kind == QLatin1String("cell") && e.window == kSheet && e.rect.left() == heading->rect.left() &&
            e.rect.top() > heading->rect.bottom()) {
            bool ok = false;
            QString(e.text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            EXPECT_TRUE(ok) << "a cell of the filled column holds \"" << text(e.text) << "\"";
            ratios += ok;
        }
    EXPECT_GE(ratios, 10);

    // Named and included: the level's indicator table holds it.
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton4")));
    // The name is typed in the keyboard map's own letters: xdotool types a
    // letter outside it through a passing change of the map, which the
    // program can read too late under load and lose the letter every time.
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("fleg"), QStringLiteral("Edit1"), kIndicatorName));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("fleg"), QStringLiteral("Edit2"), QStringLiteral("%")));
    shot(QStringLiteral("named"));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("fleg"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton3")));
    answerBox(QStringLiteral("Indicador carregado ao sistema"));
    const auto variables = session->waitFor(
        [](const ScreenState& st) {
            return st.window(QStringLiteral("rea")) && !st.window(kSheet) &&
                   st.entry(QStringLiteral("cell"), QStringLiteral("StringGrid4"),
                            [](const QString& t) { return t.startsWith(kIndicatorName); });
        },
        60s, QStringLiteral("the indicator among the variables"));
    ASSERT_TRUE(variables) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    const QImage painted = shot(QStringLiteral("indicator-painted"));
    const auto map = now().control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
    ASSERT_TRUE(map);
    EXPECT_GE(distinctColours(painted, map->rect), 4);

    // The table read back by another reader: every municipality has its
    // ratio, stored times 100; the dictionary names it with its unit.
    const QString table = session->dataFolder() + QStringLiteral("/ind_Brasilmunicipio.dbf");
    QString out;
    ASSERT_EQ(runTool({QStringLiteral("ogrinfo"), QStringLiteral("-ro"), QStringLiteral("-q"),
                       QStringLiteral("-sql"),
                       QStringLiteral("SELECT COUNT(*) AS n, MIN(V01) AS low, MAX(V01) AS high FROM "
                                      "ind_Brasilmunicipio"),
                       table},
                      {}, &out),
              0)
        << text(out);
    EXPECT_TRUE(out.contains(QStringLiteral("n (Integer) = 5570"))) << text(out);
    const QRegularExpression low(QStringLiteral("low \\(\\w+\\) = (\\d+)"));
    const auto lowest = low.match(out);
    ASSERT_TRUE(lowest.hasMatch()) << text(out);
    EXPECT_GT(lowest.captured(1).toLongLong(), 0) << "a municipality without its ratio";
    QFile dictionary(session->dataFolder() + QStringLiteral("/ind_Brasilmunicipio.txt"));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    const QByteArray line = dictionary.readLine();
    EXPECT_TRUE(line.startsWith(kIndicatorName.toLatin1())) << line.constData();
    EXPECT_EQ(line.mid(199, 1), QByteArray("%"));
    EXPECT_EQ(line.mid(239, 4), QByteArray("0001"));
}

// A slot shows the start of its variable's description until a later pick
// is added into it; a pick lands on the row double-clicked, also on the row
// that the list's foot cuts after the list was scrolled.
TEST_F(IndicatorRoads, EachPickFillsItsOwnSlotWithTheRowDoubleClicked)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    const Element first = variableRows().front();
    // The first pick asks nothing: its only box says the variable is in.
    ASSERT_NO_FATAL_FAILURE(pickShownRow(first));
    ScreenState st = now();
    const auto slot1 = st.control(kIndicator, QStringLiteral("Edit2"));
    ASSERT_TRUE(slot1);
    EXPECT_EQ(slot1->text, first.text.left(90) + QStringLiteral("...")) << text(slot1->text);
    shot(QStringLiteral("first-pick"));

    // One row down with the scroll bar's arrow, as a user scrolls a list.
    const auto list = st.control(kIndicator, QStringLiteral("StringGrid4"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(session->click(QPoint(list->rect.right() - 8, list->rect.bottom() - 8)));
    const auto scrolled = session->waitFor(
        [](const ScreenState& s) {
            const auto top = s.find([](const Element& e) {
                return e.kind == QLatin1String("cell") && e.window == kIndicator &&
                       e.name.startsWith(QLatin1String("StringGrid4#"));
            });
            return top && top->name == QLatin1String("StringGrid4#1,0");
        },
        20s, QStringLiteral("the list scrolled by one row"));
    ASSERT_TRUE(scrolled) << text(session->error());
    // The row that the list's foot cuts: the list brings it whole into view
    // when it is pressed.
    const Element cut = variableRows().back();
    ASSERT_LT(cut.rect.height(), first.rect.height()) << "no row cut by the list's foot";
    ASSERT_NO_FATAL_FAILURE(pickShownRow(cut, QStringLiteral("Não")));
    shot(QStringLiteral("second-pick"));
    st = now();
    ASSERT_TRUE(st.control(kIndicator, QStringLiteral("SpeedButton12"))) << "no V2";
    const auto slot2 = st.control(kIndicator, QStringLiteral("Edit3"));
    ASSERT_TRUE(slot2);
    EXPECT_EQ(slot2->text, cut.text.left(90) + QStringLiteral("...")) << text(slot2->text);
    EXPECT_EQ(st.control(kIndicator, QStringLiteral("Edit2")).value_or(Element()).text, slot1->text);
}

// The windows of a column's statistics leave with the sheet: the dialog
// asking for the column when the sheet's "X" closes it, the statistics
// shown when its back button does. The statistics stay when shown and go
// when the sheet is made active again.
TEST_F(IndicatorRoads, TheColumnStatisticsLeaveWithTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(indicatorWindow());
    ASSERT_NO_FATAL_FAILURE(pickVariable(0));
    const auto leaves = [&](const QString& window, const QString& what) {
        const auto gone = session->waitFor(
            [&](const ScreenState& st) { return !st.window(kSheet) && !st.window(window); }, 10s, what);
        EXPECT_TRUE(gone) << text(session->error());
    };

    ASSERT_NO_FATAL_FAILURE(clickControl(kIndicator, QStringLiteral("SpeedButton6")));
    ASSERT_NO_FATAL_FAILURE(waitControl(kSheet, QStringLiteral("F1Book1")));
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(waitControl(QStringLiteral("formula1"), QStringLiteral("Button1")));
    shot(QStringLiteral("statistics-dialog"));
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton12")));
    leaves(QStringLiteral("formula1"), QStringLiteral("the sheet closed with its statistics dialog"));
    shot(QStringLiteral("sheet-closed"));

    // The statistics of column C, the variable's, then back.
    ASSERT_NO_FATAL_FAILURE(clickControl(kIndicator, QStringLiteral("SpeedButton6")));
    ASSERT_NO_FATAL_FAILURE(waitControl(kSheet, QStringLiteral("F1Book1")));
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("formula1"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form57")));
    // The sheet may become active again once the dialog closed: the
    // statistics stay until they are the active window.
    const auto settled = session->waitFor(
        [](const ScreenState& st) {
            const auto active = st.find([](const Element& e) { return e.kind == QLatin1String("active"); });
            return !st.window(QStringLiteral("Form57")) ||
                   (active && active->window == QLatin1String("Form57"));
        },
        10s, QStringLiteral("the statistics the active window"));
    shot(QStringLiteral("statistics"));
    ASSERT_TRUE(settled) << text(session->error());
    ASSERT_TRUE(settled->window(QStringLiteral("Form57"))) << "the statistics left at once";
    // A click on the sheet (left of the statistics, centred over it) makes
    // it active again: the statistics go.
    const Element sheet = waitControl(kSheet, QStringLiteral("F1Book1"));
    ASSERT_TRUE(session->click(QPoint(sheet.rect.left() + sheet.rect.width() / 8, sheet.rect.center().y())));
    const auto hidden =
        session->waitFor([](const ScreenState& st) { return !st.window(QStringLiteral("Form57")); }, 10s,
                         QStringLiteral("the statistics hidden by the sheet's activation"));
    EXPECT_TRUE(hidden) << text(session->error());
    shot(QStringLiteral("statistics-hidden"));
    // Shown again, they leave with the sheet.
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("formula1"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form57")));
    ASSERT_NO_FATAL_FAILURE(clickControl(kSheet, QStringLiteral("SpeedButton1")));
    leaves(QStringLiteral("Form57"), QStringLiteral("the sheet left with its column's statistics"));
    shot(QStringLiteral("sheet-left"));
}

// The toolbar's buttons tell what they do: the pointer resting on one shows
// its tooltip and writes its text into the map window's hint line.
struct ToolbarHint {
    const char* button;
    const char* hintLine;
};

const ToolbarHint kToolbarHints[] = {
    {"SpeedButton29", "Ajuda de Contexto"},
    {"SpeedButton28", "Cursor Original"},
    {"SpeedButton34", "Perfil do município"},
    {"SpeedButton31", "visualiza mapa do setor censitário "},
    {"SpeedButton33", "descrição do setor censitário "},
    {"SpeedButton40", "Tutorial do Sistema"},
    {"SpeedButton37", "Copia da Base de Informações do CD_ROM para o disco rígido"},
    {"SpeedButton35", "Conectar Internet"},
    {"SpeedButton42", "Importa indicador"},
};

using ToolbarHintRoads = RoadTest;

TEST_F(ToolbarHintRoads, EachButtonShowsItsTooltipAndWritesTheHintLine)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    int hovered = 0;
    for (const ToolbarHint& hint : kToolbarHints) {
        const QString button = QString::fromLatin1(hint.button);
        const QString line = QString::fromUtf8(hint.hintLine);
        SCOPED_TRACE(hint.button);
        const auto b = now().control(QStringLiteral("Form1"), button);
        // A button hidden or disabled on this level hears no pointer.
        if (!b || !b->enabled) continue;
        ++hovered;
        // The pointer comes onto the button and rests on it, as a hand does.
        ASSERT_TRUE(session->move(b->centre() - QPoint(4, 4)));
        ASSERT_TRUE(session->move(b->centre()));
        const auto shown = session->waitFor(
            [&](const ScreenState& st) {
                const auto panel = st.control(QStringLiteral("Form7"), QStringLiteral("Panel3"));
                return panel && panel->text == line && st.windowOfClass(QStringLiteral("QTipLabel"));
            },
            10s, QStringLiteral("the hint line \"%1\" and a tooltip").arg(line));
        shot(QStringLiteral("hint-%1").arg(button));
        EXPECT_TRUE(shown) << text(session->error());
    }
    EXPECT_GE(hovered, 5) << "too few of the buttons could be reached";
}

} // namespace
} // namespace census::roads
