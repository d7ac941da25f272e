// The selection roads: units chosen by name, by a group of a higher level
// and by code, on a painted state map, and the selection table they make.
#include "road_steps.h"

#include <QMap>

namespace census::roads {
namespace {

class SelectionRoads : public RoadTest {
public:
    // Starts, opens the Acre level of `folder` and paints its first variable.
    void paintedStateMap(const QStringList& folder, const QString& level = QStringLiteral("Acre"))
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(folder, level));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    }
    // The 2010 census synopsis, whose level names end in a year code.
    static QStringList synopsisFolder()
    {
        return {QStringLiteral("Base de Informaçoes"), QStringLiteral("Populaçao e Condiçao de Vida"),
                QStringLiteral("Caracteristicas das pessoas e dos domicilios"),
                QStringLiteral("Censo Demografico 2010"), QStringLiteral("Sinopse")};
    }
    // The selection pop-up of the toolbar through its submenus.
    void selectionMenu(const QStringList& path)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton6")));
        for (const QString& caption : path) ASSERT_NO_FATAL_FAILURE(choosePopup(caption));
    }
    QRect mapRect()
    {
        const auto map = now().control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        EXPECT_TRUE(map);
        return map ? map->rect : QRect();
    }
    // Double-clicks the cell of a grid that shows `cellText`.
    void doubleClickCell(const QString& window, const QString& grid, const QString& cellText)
    {
        auto match = [&](const QString& t) { return t == cellText; };
        const auto s = session->waitFor(
            [&](const ScreenState& st) {
                return st
                    .find([&](const Element& e) {
                        return e.window == window && e.kind == QLatin1String("cell") &&
                               e.name.startsWith(grid + QLatin1Char('#')) && match(e.text);
                    })
                    .has_value();
            },
            30s, QStringLiteral("\"%1\" in %2.%3").arg(cellText, window, grid));
        ASSERT_TRUE(s) << text(session->error());
        ASSERT_TRUE(session->doubleClick(s->entry(QStringLiteral("cell"), grid, match)->centre()));
    }
    // The selection table's sheet (Form13) holds the units `units` (code,
    // name) with the values of the painted variable (V01) that an
    // independent reader finds in `dbf` for `where`, and their total when
    // `withTotal` (a group's table has none).
    void expectSelectionTable(const QString& dbf, const QString& where,
                              const std::vector<std::pair<QString, QString>>& units, bool withTotal)
    {
        QMap<QString, QString> values;
        qlonglong total = 0;
        for (const QStringList& r : readTable(dbf, {QStringLiteral("ID_"), QStringLiteral("V01")}, where))
            if (r.size() == 2) {
                values[r[0]] = r[1];
                total += r[1].toLongLong();
            }
        ASSERT_EQ(values.size(), qsizetype(units.size())) << text(dbf);
        const auto st = session->waitFor(
            [&](const ScreenState& s) {
                return s
                    .find([](const Element& e) {
                        return e.window == QLatin1String("Form13") && e.kind == QLatin1String("cell") &&
                               e.name.endsWith(QLatin1String("#8,0")) && !e.text.isEmpty();
                    })
                    .has_value();
            },
            30s, QStringLiteral("the selection table"));
        ASSERT_TRUE(st) << text(session->error());
        // Sheet rows from the cells' names "#row,column" (rows from 0).
        QMap<int, QMap<int, QString>> sheet;
        for (const Element& e : st->elements())
            if (e.window == QLatin1String("Form13") && e.kind == QLatin1String("cell")) {
                const QString rc = e.name.section(QLatin1Char('#'), 1);
                sheet[rc.section(QLatin1Char(','), 0, 0).toInt()][rc.section(QLatin1Char(','), 1).toInt()] =
                    e.text.trimmed();
            }
        // Data rows from the ninth sheet row; the Total (or the source note)
        // one row after an empty one.
        constexpr int kFirstRow = 8;
        QMap<QString, QStringList> shown;
        int row = kFirstRow;
        for (; !sheet[row][0].isEmpty(); ++row) shown[sheet[row][0]] = {sheet[row][1], sheet[row][2]};
        for (const auto& [code, name] : units)
            EXPECT_EQ(shown.value(code), (QStringList{name, values.value(code)})) << text(code);
        EXPECT_EQ(shown.size(), qsizetype(units.size()));
        if (withTotal) {
            EXPECT_EQ(sheet[row + 1][0], QStringLiteral("Total"));
            EXPECT_EQ(sheet[row + 1][2], QString::number(total));
        } else {
            EXPECT_TRUE(sheet[row + 1][0].startsWith(QLatin1String("Nota"))) << text(sheet[row + 1][0]);
        }
    }
    // Types the start of a name into the search box of `window` (in place
    // of its text): the name list moves to the first row that begins with
    // it, shows that row and highlights it.
    void typeAhead(const QString& window, const QString& typed, const QString& rowText)
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(window, QStringLiteral("Edit18")));
        ASSERT_TRUE(session->key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(session->type(typed));
        const auto shown = session->waitFor(
            [&](const ScreenState& st) {
                const auto list = st.control(window, QStringLiteral("StringGrid6"));
                const auto row = st.entry(QStringLiteral("cell"), QStringLiteral("StringGrid6"),
                                          [&](const QString& t) { return t == rowText; });
                return list && row && row->checked && list->rect.contains(row->rect);
            },
            10s, QStringLiteral("\"%1\" shown and highlighted in the name list").arg(rowText));
        ASSERT_TRUE(shown) << text(session->error());
        const Element row = *shown->entry(QStringLiteral("cell"), QStringLiteral("StringGrid6"),
                                          [&](const QString& t) { return t == rowText; });
        const QImage picture = shot(QStringLiteral("typed"));
        const int highlighted = countPixels(picture, row.rect, [](QRgb p) {
            const QColor c(p);
            return c.hsvSaturation() > 80 && c.blue() > c.red();
        });
        EXPECT_GT(highlighted, row.rect.width() * row.rect.height() / 2) << "the row is not highlighted";
    }
    // The texts of a grid's cells in column `col`, top to bottom.
    QStringList column(const ScreenState& st, const QString& grid, int col)
    {
        QStringList out;
        for (const Element& e : st.entries(QStringLiteral("cell"), grid))
            if (e.name.section(QLatin1Char(','), 1).toInt() == col && !e.text.isEmpty()) out << e.text;
        return out;
    }
};

bool yellow(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 90; }
bool red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

TEST_F(SelectionRoads, ByNameTheChosenMunicipalitiesAreMarkedAndMakeTheSelectionTable)
{
    // A level whose name ends in a year code: its names are those of Acre.
    ASSERT_NO_FATAL_FAILURE(paintedStateMap(synopsisFolder()));
    const QRect map = mapRect();
    EXPECT_EQ(countPixels(shot(QStringLiteral("painted")), map, yellow), 0);
    ASSERT_NO_FATAL_FAILURE(selectionMenu(
        {QStringLiteral("Seleção de unidades geográficas isoladas"), QStringLiteral("Seleção pelo nome")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("form12")));
    // Typing a name's start moves the name list to it; ">" adds it; a
    // double click on a name adds that one.
    ASSERT_NO_FATAL_FAILURE(
        typeAhead(QStringLiteral("form12"), QStringLiteral("Rio Br"), QStringLiteral("Rio Branco-AC")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(
        typeAhead(QStringLiteral("form12"), QStringLiteral("Jur"), QStringLiteral("Juruá Verde-AC")));
    ASSERT_NO_FATAL_FAILURE(doubleClickCell(QStringLiteral("form12"), QStringLiteral("StringGrid6"),
                                            QStringLiteral("Juruá Verde-AC")));
    const auto chosen = session->waitFor(
        [&](const ScreenState& st) { return column(st, QStringLiteral("StringGrid7"), 0).size() == 2; }, 30s,
        QStringLiteral("two names in the selected list"));
    ASSERT_TRUE(chosen) << text(session->error());
    EXPECT_EQ(column(*chosen, QStringLiteral("StringGrid7"), 0),
              (QStringList{QStringLiteral("Rio Branco-AC"), QStringLiteral("Juruá Verde-AC")}));
    shot(QStringLiteral("two-chosen"));

    // "Pinta Cartograma" asks for the layer's name and marks the two.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form48"), QStringLiteral("Edit1")));
    ASSERT_TRUE(session->type(QStringLiteral("escolhidos")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form48"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QImage marked = shot(QStringLiteral("marked"));
    EXPECT_GT(countPixels(marked, map, yellow), 100) << "no yellow outline of the chosen units on the map";
    const auto label = now().control(QStringLiteral("Form7"), QStringLiteral("Label20"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, QStringLiteral("escolhidos"));

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton12")));
    const QString data = session->dataFolder() + QLatin1Char('/') + synopsisFolder().join(QLatin1Char('/')) +
                         QStringLiteral("/SINOPSE_Acre06.dbf");
    ASSERT_NO_FATAL_FAILURE(expectSelectionTable(data, QStringLiteral("ID_ IN ('1201003','1201706')"),
                                                 {{QStringLiteral("1201003"), QStringLiteral("Juruá Verde")},
                                                  {QStringLiteral("1201706"), QStringLiteral("Rio Branco")}},
                                                 true));
    shot(QStringLiteral("table"));
}

TEST_F(SelectionRoads, ByNameInAFreshSessionTheStartMapsNamesAreChosenAndMarked)
{
    // Right after the start, before any data set is opened: the names are
    // those of the municipal name table, whose codes are those of the start
    // map, so the chosen unit is marked there.
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const QRect map = mapRect();
    EXPECT_EQ(countPixels(shot(QStringLiteral("start")), map, red), 0);
    ASSERT_NO_FATAL_FAILURE(selectionMenu(
        {QStringLiteral("Seleção de unidades geográficas isoladas"), QStringLiteral("Seleção pelo nome")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("form12")));
    ASSERT_NO_FATAL_FAILURE(
        typeAhead(QStringLiteral("form12"), QStringLiteral("Rio Br"), QStringLiteral("Rio Branco-AC")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("Button1")));
    const auto chosen = session->waitFor(
        [&](const ScreenState& st) { return column(st, QStringLiteral("StringGrid7"), 0).size() == 1; }, 30s,
        QStringLiteral("a name in the selected list"));
    ASSERT_TRUE(chosen) << text(session->error());
    EXPECT_EQ(column(*chosen, QStringLiteral("StringGrid7"), 0),
              QStringList{QStringLiteral("Rio Branco-AC")});
    shot(QStringLiteral("chosen"));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form48"), QStringLiteral("Edit1")));
    ASSERT_TRUE(session->type(QStringLiteral("capital")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form48"), QStringLiteral("Button1")));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const auto label = session->waitFor(
        [](const ScreenState& st) {
            const auto l = st.control(QStringLiteral("Form7"), QStringLiteral("Label20"));
            return l && l->text == QLatin1String("capital");
        },
        30s, QStringLiteral("the marked layer's name on the map"));
    ASSERT_TRUE(label) << text(session->error());
    // Without a painted map the chosen unit is filled red, and the layer's
    // name stands beside a red swatch.
    const QImage marked = shot(QStringLiteral("marked"));
    EXPECT_GT(countPixels(marked, map, red), 20) << "the chosen unit is not filled on the map";
}

// The selection window by name answers the keys as a dialog does: Enter
// adds the name the list highlights, whether its start was typed or the
// arrows moved to it, and leaves the name box empty for the next name; Tab
// goes through the name box, the name list, the two buttons and the chosen
// list in the order they stand; the layer's name box takes Enter as its
// "OK"; Esc closes the window.
TEST_F(SelectionRoads, ByNameTheKeysChooseTheNamesAndCloseTheWindow)
{
    const QString window = QStringLiteral("form12");
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(selectionMenu(
        {QStringLiteral("Seleção de unidades geográficas isoladas"), QStringLiteral("Seleção pelo nome")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(window));
    ASSERT_NO_FATAL_FAILURE(typeAhead(window, QStringLiteral("Rio Br"), QStringLiteral("Rio Branco-AC")));
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    auto chosenCount = [&](qsizetype n) {
        return session->waitFor(
            [&](const ScreenState& st) { return column(st, QStringLiteral("StringGrid7"), 0).size() == n; },
            30s, QStringLiteral("%1 names in the selected list").arg(n));
    };
    const auto one = chosenCount(1);
    ASSERT_TRUE(one) << text(session->error());
    EXPECT_EQ(column(*one, QStringLiteral("StringGrid7"), 0), QStringList{QStringLiteral("Rio Branco-AC")});

    // The box is left empty for the next name: typed at once, it is found
    // on its own ("Jur", not "Rio BrJur") and Enter adds it.
    const auto emptied = session->waitFor(
        [&](const ScreenState& st) {
            const auto box = st.control(window, QStringLiteral("Edit18"));
            return box && box->text.isEmpty();
        },
        10s, QStringLiteral("the name box empty after Enter added the name"));
    ASSERT_TRUE(emptied) << text(session->error());
    ASSERT_TRUE(waitFocus(window, QStringLiteral("Edit18"))) << text(session->error());
    ASSERT_TRUE(session->type(QStringLiteral("Jur")));
    QString jur; // the first name that begins with it, highlighted
    const auto found = session->waitFor(
        [&](const ScreenState& st) {
            const auto box = st.control(window, QStringLiteral("Edit18"));
            for (const Element& e : st.entries(QStringLiteral("cell"), QStringLiteral("StringGrid6")))
                if (e.checked && e.text.startsWith(QLatin1String("Jur"))) jur = e.text;
            return box && box->text == QLatin1String("Jur") && !jur.isEmpty();
        },
        10s, QStringLiteral("\"Jur\" alone in the box and a name beginning with it highlighted"));
    shot(QStringLiteral("next-name-typed"));
    ASSERT_TRUE(found) << text(session->error());
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    const auto two = chosenCount(2);
    ASSERT_TRUE(two) << text(session->error());
    EXPECT_EQ(column(*two, QStringLiteral("StringGrid7"), 0),
              (QStringList{QStringLiteral("Rio Branco-AC"), jur}));

    // Tab into the name list, one row down with the arrow, Enter.
    const QStringList names = column(*two, QStringLiteral("StringGrid6"), 0);
    const qsizetype at = names.indexOf(jur);
    ASSERT_TRUE(at >= 0 && at + 1 < names.size()) << text(names.join(QLatin1Char('|')));
    const QString next = names[at + 1];
    ASSERT_TRUE(session->key(QStringLiteral("Tab")));
    ASSERT_TRUE(waitFocus(window, QStringLiteral("StringGrid6"))) << text(session->error());
    ASSERT_TRUE(session->key(QStringLiteral("Down")));
    const auto moved = session->waitFor(
        [&](const ScreenState& st) {
            const auto row = st.entry(QStringLiteral("cell"), QStringLiteral("StringGrid6"),
                                      [&](const QString& t) { return t == next; });
            return row && row->checked;
        },
        10s, QStringLiteral("\"%1\" highlighted").arg(next));
    ASSERT_TRUE(moved) << text(session->error());
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    const auto three = chosenCount(3);
    ASSERT_TRUE(three) << text(session->error());
    EXPECT_EQ(column(*three, QStringLiteral("StringGrid7"), 0),
              (QStringList{QStringLiteral("Rio Branco-AC"), jur, next}));
    shot(QStringLiteral("chosen-by-keys"));
    for (const QString& control : {QStringLiteral("Button1"), QStringLiteral("Button3"),
                                   QStringLiteral("StringGrid7"), QStringLiteral("Edit18")}) {
        ASSERT_TRUE(session->key(QStringLiteral("Tab")));
        ASSERT_TRUE(waitFocus(window, control)) << text(session->error());
    }

    // "Pinta Cartograma" asks for the layer's name: Enter gives it.
    ASSERT_NO_FATAL_FAILURE(clickControl(window, QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(QStringLiteral("Form48"), QStringLiteral("Edit1"), QStringLiteral("teclas")));
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    const auto named = session->waitFor(
        [](const ScreenState& st) {
            const auto l = st.control(QStringLiteral("Form7"), QStringLiteral("Label20"));
            return !st.window(QStringLiteral("Form48")) && l && l->text == QLatin1String("teclas");
        },
        30s, QStringLiteral("the name box answered and the layer named"));
    ASSERT_TRUE(named) << text(session->error());

    // Esc closes the window.
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    if (!now().window(window)) {
        ASSERT_NO_FATAL_FAILURE(selectionMenu({QStringLiteral("Seleção de unidades geográficas isoladas"),
                                               QStringLiteral("Seleção pelo nome")}));
        ASSERT_NO_FATAL_FAILURE(waitWindow(window));
    }
    ASSERT_NO_FATAL_FAILURE(clickControl(window, QStringLiteral("Edit18")));
    ASSERT_TRUE(waitFocus(window, QStringLiteral("Edit18"))) << text(session->error());
    ASSERT_TRUE(session->key(QStringLiteral("Escape")));
    const auto closed = session->waitFor([&](const ScreenState& st) { return !st.window(window); }, 10s,
                                         QStringLiteral("the selection window closed by Esc"));
    EXPECT_TRUE(closed) << text(session->error());
}

TEST_F(SelectionRoads, ByGroupTheMunicipalitiesOfTwoStatesMakeTheSelectionTable)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap(profileFolder(), QStringLiteral("Brasil - Todo os munic")));
    ASSERT_NO_FATAL_FAILURE(
        selectionMenu({QStringLiteral("Seleção de unidades geográficas por um nível geográfico"),
                       QStringLiteral("Todos Municípios de determinadas Unidades da Federação")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form36")));
    ASSERT_NO_FATAL_FAILURE(doubleClickCell(QStringLiteral("Form36"), QStringLiteral("StringGrid6"),
                                            QStringLiteral("Distrito Federal-DF")));
    ASSERT_NO_FATAL_FAILURE(
        typeAhead(QStringLiteral("Form36"), QStringLiteral("Ror"), QStringLiteral("Roraima-RR")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form36"), QStringLiteral("Button1")));
    const auto chosen = session->waitFor(
        [&](const ScreenState& st) { return column(st, QStringLiteral("StringGrid7"), 0).size() == 2; }, 30s,
        QStringLiteral("two states in the chosen list"));
    ASSERT_TRUE(chosen) << text(session->error());
    EXPECT_EQ(column(*chosen, QStringLiteral("StringGrid7"), 0),
              (QStringList{QStringLiteral("Distrito Federal-DF"), QStringLiteral("Roraima-RR")}));
    shot(QStringLiteral("two-states"));

    // "G" builds the table of the states' municipalities and shows it.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form36"), QStringLiteral("SpeedButton1")));
    std::vector<std::pair<QString, QString>> members;
    for (const QStringList& r : readTable(session->dataFolder() + QStringLiteral("/dtb_Brasilmunicipio.dbf"),
                                          {QStringLiteral("ID_"), QStringLiteral("NOME")},
                                          QStringLiteral("ID_ LIKE '14%' OR ID_ LIKE '53%'")))
        if (r.size() == 2) members.emplace_back(r[0], r[1]);
    ASSERT_EQ(members.size(), 16u) << "the demo's Roraima and Distrito Federal";
    const QString data = session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                         QStringLiteral("/perfil_Brasilmunicipio.dbf");
    ASSERT_NO_FATAL_FAILURE(
        expectSelectionTable(data, QStringLiteral("ID_ LIKE '14%' OR ID_ LIKE '53%'"), members, false));
    shot(QStringLiteral("table"));
}

// The codes of column 1 of an .xls file, top down, as Perl's
// Spreadsheet::ParseExcel reads them.
QStringList xlsCodes(const QString& xls)
{
    static const char* const kScript =
        "use Spreadsheet::ParseExcel; my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
        "my $s = ($b->worksheets)[0]; for my $r (0 .. ($s->row_range)[1]) {"
        "my $c = $s->get_cell($r, 0); last unless $c && $c->value ne ''; print $c->value, \"\\n\" }";
    QString out;
    if (runTool({QStringLiteral("perl"), QStringLiteral("-e"), QString::fromLatin1(kScript), xls}, {},
                &out) != 0) {
        ADD_FAILURE() << "Spreadsheet::ParseExcel could not read " << text(xls) << ": " << text(out);
        return {};
    }
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(SelectionRoads, ByCodesTheSavedSelectionFileIsReadBackIntoTheSelectionTable)
{
    ASSERT_NO_FATAL_FAILURE(paintedStateMap(profileFolder()));
    ASSERT_NO_FATAL_FAILURE(selectionMenu(
        {QStringLiteral("Seleção de unidades geográficas isoladas"), QStringLiteral("Seleção pelo nome")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("form12")));
    const std::vector<std::pair<QString, QString>> units{
        {QStringLiteral("1201805"), QStringLiteral("Barra Comprido")},
        {QStringLiteral("1200708"), QStringLiteral("Campo Bravo do Norte")},
        {QStringLiteral("1200203"), QStringLiteral("Guará Novo da Mata")}};
    for (const auto& [code, name] : units)
        ASSERT_NO_FATAL_FAILURE(doubleClickCell(QStringLiteral("form12"), QStringLiteral("StringGrid6"),
                                                name + QStringLiteral("-AC")));
    // "G" saves the codes of the chosen units as a spreadsheet file.
    // (The sheet's file type takes the upper-case extension.)
    const QString file = session->tempFolder() + QStringLiteral("/escolhidos.XLS");
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("SpeedButton4")));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(session->tempFolder() + QStringLiteral("/escolhidos.xls")));
    answerBox(QStringLiteral("Gravação Concluída. Arquivo:  ") + file);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(xlsCodes(file), (QStringList{units[0].first, units[1].first, units[2].first}));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("form12"), QStringLiteral("SpeedButton2")));

    // A file of codes read back makes the selection table of those units.
    ASSERT_NO_FATAL_FAILURE(selectionMenu({QStringLiteral("Limpa seleção de unidades geográficas")}));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_NO_FATAL_FAILURE(selectionMenu(
        {QStringLiteral("Recupera arquivo de unidades geográficas"), QStringLiteral("Gerando planilha")}));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(file));
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton12")));
    const QString data = session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                         QStringLiteral("/perfil_Acre.dbf");
    ASSERT_NO_FATAL_FAILURE(
        expectSelectionTable(data, QStringLiteral("ID_ IN ('1201805','1200708','1200203')"), units, true));
    shot(QStringLiteral("table"));
}

} // namespace
} // namespace census::roads
