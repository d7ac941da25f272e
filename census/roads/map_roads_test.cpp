// The map roads on a painted map: zoom in, Zoom- one step and then the whole
// map, pan, the hint line under the pointer (hover), the item sheet of the
// identify tool, and identify on a table another program cut short.
#include "road_steps.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace census::roads {
namespace {

// The level the map roads paint (22 municipalities) and its table.
const QString kState = QStringLiteral("Acre");
const QString kStateTable = QStringLiteral("perfil_Acre.dbf");
// The painted variable (row 0, "População residente total"), its field and unit.
const QString kField = QStringLiteral("V01");
const QString kUnit = QStringLiteral("pessoas");
// A flash of the item under the pointer: 3 times on and off, 70 ms each, and a margin.
constexpr auto kFlashTime = std::chrono::milliseconds(700);
const QString kVariable = QStringLiteral("População residente total");

class MapRoads : public RoadTest {
public:
    void paintedStateMap()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        const ScreenState st = now();
        const auto m = st.control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        ASSERT_TRUE(m) << text(st.summary());
        map = m->rect;
        const auto w = st.window(QStringLiteral("rea"));
        ASSERT_TRUE(w);
        // A place away from the map, where the pointer rests while the map is looked at.
        aside = w->rect.bottomLeft() + QPoint(w->rect.width() / 2, -4);
    }
    // Chooses a map tool of the toolbar: its button goes Down.
    void chooseTool(const QString& button)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), button));
        const auto down = session->waitFor(
            [&](const ScreenState& st) {
                const auto b = st.control(QStringLiteral("Form1"), button);
                return b && b->checked;
            },
            10s, QStringLiteral("%1 down").arg(button));
        ASSERT_TRUE(down) << text(session->error());
    }
    // The map area's pixels, the pointer put aside first (a pointer on the
    // map flashes the item under it).
    QImage mapImage(const QString& label)
    {
        EXPECT_TRUE(session->move(aside));
        // The item last under the pointer flashes a while (3 times).
        QThread::msleep(scaled(kFlashTime).count());
        waitIdle();
        return shot(label).copy(map);
    }
    // The text of the map window's hint line.
    QString hintLine()
    {
        const auto hint = now().control(QStringLiteral("Form7"), QStringLiteral("Panel3"));
        return hint ? hint->text : QStringLiteral("(no hint line)");
    }
    // Waits until the hint line's text satisfies `ok`.
    std::optional<QString> waitHint(const std::function<bool(const QString&)>& ok, const QString& what)
    {
        QString seen;
        const auto s = session->waitFor(
            [&](const ScreenState& st) {
                const auto hint = st.control(QStringLiteral("Form7"), QStringLiteral("Panel3"));
                seen = hint ? hint->text : QString();
                return hint && ok(seen);
            },
            20s, what);
        if (!s) return std::nullopt;
        return seen;
    }
    // The record of an item of the painted level by its code: name and value.
    QStringList item(const QString& code)
    {
        const QString table = session->dataFolder() + QLatin1Char('/') +
                              profileFolder().join(QLatin1Char('/')) + QLatin1Char('/') + kStateTable;
        const auto rows =
            readTable(table, {QStringLiteral("NAME1_"), kField}, QStringLiteral("ID_ = '%1'").arg(code));
        return rows.size() == 1 ? rows.front() : QStringList();
    }
    QRect map;
    QPoint aside;
};

// The share of pixels that differ between two images of the same size.
double changed(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return double(n) / (double(a.width()) * a.height());
}

// The share of places where two pictures of the same size show clearly
// different colours, looked at a quarter of their size (edges and outlines
// that moved by a pixel do not count).
double unlike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 1.0;
    constexpr int kScale = 4;
    constexpr int kColourGap = 60;
    const QImage x = a.scaled(a.size() / kScale), y = b.scaled(b.size() / kScale);
    int n = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                kColourGap)
                ++n;
        }
    return double(n) / (double(x.width()) * x.height());
}

// How a picture moved: the shift that makes the most of it agree, and the
// share of its pixels that still differ.
struct Shift {
    QPoint by;
    double changed = 1.0;
};

// Compares the pictures at a quarter of their size, for shifts up to
// `most` across and `mostDown` up or down.
Shift bestShift(const QImage& before, const QImage& after, int most, int mostDown)
{
    constexpr int kScale = 4;
    const QImage a = before.scaled(before.size() / kScale);
    const QImage b = after.scaled(after.size() / kScale);
    Shift best;
    for (int sy = -mostDown / kScale; sy <= mostDown / kScale; ++sy)
        for (int sx = -most / kScale; sx <= most / kScale; ++sx) {
            const QRect from = QRect(QPoint(0, 0), a.size()).intersected(QRect(QPoint(-sx, -sy), a.size()));
            if (from.width() < a.width() / 2 || from.height() < a.height() / 2) continue;
            const double d = changed(a.copy(from), b.copy(from.translated(sx, sy)));
            if (d < best.changed) best = {QPoint(sx * kScale, sy * kScale), d};
        }
    return best;
}

TEST_F(MapRoads, ZoomInPanAndZoomOutStepByStepToTheWholeMap)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    const QImage whole = mapImage(QStringLiteral("whole"));
    // Zoom+ is the tool at start: a rectangle dragged on the map.
    ASSERT_NO_FATAL_FAILURE(chooseTool(QStringLiteral("ZoomBtn")));
    const QPoint c = map.center();
    ASSERT_TRUE(session->drag(c - QPoint(map.width() / 8, map.height() / 8),
                              c + QPoint(map.width() / 8, map.height() / 8)));
    const QImage zoomed = mapImage(QStringLiteral("zoomed-in"));
    EXPECT_GT(changed(whole, zoomed), 0.2) << "the map did not zoom in";

    // The pan tool moves the picture with the pointer.
    ASSERT_NO_FATAL_FAILURE(chooseTool(QStringLiteral("PanBtn")));
    const int dx = map.width() / 5;
    ASSERT_TRUE(session->drag(c, c + QPoint(dx, 0)));
    const QImage panned = mapImage(QStringLiteral("panned"));
    EXPECT_GT(changed(zoomed, panned), 0.1) << "the map did not move";
    const Shift moved = bestShift(zoomed, panned, dx * 2, dx / 2);
    EXPECT_LT(moved.changed, 0.05) << "the panned picture is not the zoomed one moved";
    EXPECT_NEAR(moved.by.x(), dx, dx / 4) << "the picture did not move by the pointer's way";
    EXPECT_NEAR(moved.by.y(), 0, dx / 4);

    // Zoom- goes back one step: the last zoom rectangle enlarged, not yet
    // the whole map; at level 0 the next Zoom- shows the whole map.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("FullExtentBtn")));
    const QImage step = mapImage(QStringLiteral("zoom-out-one-step"));
    EXPECT_GT(changed(panned, step), 0.1) << "Zoom- did not change the map";
    EXPECT_GT(changed(whole, step), 0.1) << "one Zoom- after one zoom-in jumped to the whole map";
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("FullExtentBtn")));
    const QImage back = mapImage(QStringLiteral("zoomed-out"));
    EXPECT_LT(changed(whole, back), 0.02) << "the second Zoom- did not bring the whole map back";
}

TEST_F(MapRoads, AClickWithZoomPlusZoomsOneStepAndOneZoomMinusGivesTheMapBack)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    const QImage whole = mapImage(QStringLiteral("whole"));
    const int wholeClasses = int(classColours(whole, whole.rect()).size());
    ASSERT_GE(wholeClasses, 3);
    // Zoom+ chosen (it is the tool at start): a press on the map's centre
    // without a drag.
    ASSERT_NO_FATAL_FAILURE(chooseTool(QStringLiteral("ZoomBtn")));
    ASSERT_TRUE(session->click(map.center()));
    const QImage zoomed = mapImage(QStringLiteral("clicked"));
    EXPECT_GT(changed(whole, zoomed), 0.2) << "the click did not zoom in";
    // Still a map: the painted classes, not one colour over the whole map.
    EXPECT_GE(classColours(zoomed, zoomed.rect()).size(), 2) << "the map shows one colour";
    EXPECT_GT(distinctColours(zoomed, zoomed.rect()), 4);
    // The items grew by the zoom's step: the picture is the whole one, 1.5
    // times larger around the centre.
    const QSize inner = whole.size() / 1.5;
    const QImage middle =
        whole
            .copy(QRect(QPoint((whole.width() - inner.width()) / 2, (whole.height() - inner.height()) / 2),
                        inner))
            .scaled(whole.size());
    EXPECT_LT(unlike(middle, zoomed), unlike(whole, zoomed) / 2) << "the click did not zoom around its point";

    // One Zoom- gives the view its size back: the whole map again.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("FullExtentBtn")));
    const QImage back = mapImage(QStringLiteral("zoom-minus"));
    EXPECT_LT(changed(whole, back), 0.02) << "one Zoom- did not undo the click";
}

TEST_F(MapRoads, TheHintLineTellsTheItemUnderThePointerAndItsValue)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    ASSERT_TRUE(session->move(map.center() + QPoint(1, 0)));
    ASSERT_TRUE(session->move(map.center()));
    // "<name> (<code>) - <value> <unit>" of the item under the pointer.
    static const QRegularExpression form(QStringLiteral("^(.+) \\((\\d+)\\) - (\\S+) (.+)$"));
    const auto hover = waitHint([](const QString& t) { return form.match(t).hasMatch(); },
                                QStringLiteral("the hint line of the item under the pointer"));
    shot(QStringLiteral("hover"));
    ASSERT_TRUE(hover) << text(session->error());
    const QRegularExpressionMatch m = form.match(*hover);
    const QStringList record = item(m.captured(2));
    ASSERT_EQ(record.size(), 2) << "no item " << text(m.captured(2)) << " in " << text(kStateTable);
    EXPECT_EQ(m.captured(1), record[0]);
    EXPECT_EQ(m.captured(3), record[1].trimmed());
    EXPECT_EQ(m.captured(4).trimmed(), kUnit);

    // Off the items (the map's ground at its corner) the hint line is blank.
    ASSERT_TRUE(session->move(map.topLeft() + QPoint(3, 3)));
    const auto blank = waitHint([](const QString& t) { return t.trimmed().isEmpty(); },
                                QStringLiteral("a blank hint line off the items"));
    EXPECT_TRUE(blank) << text(session->error());
}

TEST_F(MapRoads, TheIdentifyToolOpensTheSheetOfTheClickedItem)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    // The item under the map's centre, as the hint line names it.
    ASSERT_TRUE(session->move(map.center() + QPoint(1, 0)));
    ASSERT_TRUE(session->move(map.center()));
    static const QRegularExpression code(QStringLiteral("\\((\\d+)\\)"));
    const auto hover = waitHint([](const QString& t) { return code.match(t).hasMatch(); },
                                QStringLiteral("the item under the pointer"));
    ASSERT_TRUE(hover) << text(session->error());
    const QStringList record = item(code.match(*hover).captured(1));
    ASSERT_EQ(record.size(), 2);

    ASSERT_NO_FATAL_FAILURE(chooseTool(QStringLiteral("IdentifyBtn")));
    ASSERT_TRUE(session->click(map.center()));
    // The sheet lists the item's variables: the painted one's row holds the
    // item's value and unit.
    const auto cellOf = [](const ScreenState& st, const std::function<bool(const Element&)>& match) {
        return st.find([&](const Element& e) {
            return e.window == QLatin1String("Form8") && e.kind == QLatin1String("cell") && match(e);
        });
    };
    const auto sheet = session->waitFor(
        [&](const ScreenState& st) {
            return cellOf(st, [](const Element& e) { return e.text.trimmed() == kVariable; }).has_value();
        },
        30s, QStringLiteral("the item sheet"));
    ASSERT_TRUE(sheet) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage image = shot(QStringLiteral("identify"));
    EXPECT_EQ(sheet->window(QStringLiteral("Form8"))->text,
              QStringLiteral("Tabela de Informações para o ítem selecionado"));
    const Element name = *cellOf(*sheet, [](const Element& e) { return e.text.trimmed() == kVariable; });
    // Every variable's name reads whole beside its value, the longest ones
    // ("Taxa de alfabetização das pessoas de 15 anos ou mais") too.
    int names = 0;
    for (const Element& e : sheet->elements())
        if (e.window == QLatin1String("Form8") && e.kind == QLatin1String("cell") &&
            e.rect.left() == name.rect.left() && e.rect.top() >= name.rect.top() &&
            !e.text.trimmed().isEmpty()) {
            ++names;
            EXPECT_FALSE(showsEllipsis(image, e.rect)) << text(e.text) << " is cut in its cell";
        }
    EXPECT_GE(names, 20);
    QStringList row;
    for (const Element& e : sheet->elements())
        if (e.window == QLatin1String("Form8") && e.kind == QLatin1String("cell") &&
            e.rect.top() == name.rect.top() && e.rect.left() > name.rect.left())
            row << e.text.trimmed();
    ASSERT_GE(row.size(), 2) << text(row.join(QLatin1Char('|')));
    // The value as the sheet writes it, with its thousands apart.
    EXPECT_EQ(QString(row[0]).remove(QRegularExpression(QStringLiteral("\\D"))), record[1].trimmed())
        << text(row[0]);
    EXPECT_EQ(row[1], kUnit);

    // The heading names the item in the row "Nome ..." and gives its code in
    // the row "Código ...".
    const auto besideHeading = [&](const QString& heading) {
        const auto h = cellOf(*sheet, [&](const Element& e) { return e.text.trimmed().startsWith(heading); });
        if (!h) return QStringLiteral("(no heading \"%1\")").arg(heading);
        const auto v = cellOf(*sheet, [&](const Element& e) {
            return e.rect.top() == h->rect.top() && e.rect.left() > h->rect.left() &&
                   !e.text.trimmed().isEmpty();
        });
        return v ? v->text.trimmed() : QString();
    };
    EXPECT_EQ(text(besideHeading(QStringLiteral("Nome "))), text(record[0]));
    EXPECT_EQ(text(besideHeading(QStringLiteral("Código "))), text(code.match(*hover).captured(1)));
}

// Another program cuts the painted level's table short while the map shows
// it: the identify click says so in the program's error box, in Portuguese,
// instead of an item sheet of blanks, and the program goes on.
TEST_F(MapRoads, IdentifyOnATableAnotherProgramCutShortSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap());
    QFile table(session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                QLatin1Char('/') + kStateTable);
    ASSERT_TRUE(table.resize(table.size() / 2)) << text(table.fileName());
    ASSERT_NO_FATAL_FAILURE(chooseTool(QStringLiteral("IdentifyBtn")));
    ASSERT_TRUE(session->click(map.center()));
    answerBox(
        QStringLiteral("A tabela %1 foi alterada por outro programa; abra-a de novo.").arg(kStateTable));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_FALSE(now().window(QStringLiteral("Form8"))) << "an item sheet of a table cut short";
}

} // namespace
} // namespace census::roads
