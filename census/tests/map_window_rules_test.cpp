// The rules of the map window after a paint: the hover's texts, the two
// legends' rows, the selection colours and overlay, the source notes, the
// class-count messages and the keyword search, as functions of values.
#include "common/AfterDrawRules.h"
#include "common/ClassLimits.h"
#include "common/ClassMenuRules.h"
#include "common/HoverRules.h"
#include "common/KeywordSearch.h"
#include "common/LegendRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace census::test {
namespace {

// Checks pure rule functions by feeding them values and comparing what they return, with no window
// or database behind them. A typical test keeps a table of cases and loops over it, streaming a
// label into each check so that a failure names its row. The hover tests build their inputs in
// layers: municipality() gives a bare base, painted() adds a painted variable, and a case then
// changes one or two fields. One class-count test sets the menu's message against the class limits
// the paint computes, so those two rules have to change together. The tests share no mutable state
// and can run in any order.
TEST(HundredthsText, TwoDecimalsWithTheComma)
{
    // The input counts hundredths, so the last two digits go behind the comma: "5" is padded to
    // "0,05" and the sign stays in front. A fraction in the input is dropped, so "12,5" counts as
    // 12 and gives "0,12". The 14-digit rows need exact arithmetic; a 32-bit integer or a float
    // would lose their last digits.
    const std::pair<const char*, const char*> cases[] = {{"1234", "12,34"},
                                                         {"5", "0,05"},
                                                         {"120", "1,20"},
                                                         {"1234500", "12345,00"},
                                                         {"0", "0,00"},
                                                         {"-5", "-0,05"},
                                                         {"99999999999999", "999999999999,99"},
                                                         {"99999999999985", "999999999999,85"},
                                                         {" 77 ", "0,77"},
                                                         {"12,5", "0,12"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(HundredthsText(QString::fromUtf8(value)), text) << value;
    // Text that is not a whole number through to its end gives a result that tests false, which a
    // caller can tell apart from a real zero, "0,00".
    for (const char* bad : {"", "abc", "12a", "$FF"})
        EXPECT_FALSE(HundredthsText(QString::fromUtf8(bad))) << bad;
}

TEST(CategoryLabel, ByTheCodeReadAsANumber)
{
    // The third line has a code that is no number and stands before "010" on purpose: the lookup
    // must pass over it and still find "Grande" for "10".
    const QStringList lines = {QStringLiteral("001 - Pequeno"), QStringLiteral("002 - Médio"),
                               QStringLiteral("xx  - Quebrada"), QStringLiteral("010 - Grande")};
    // Both sides are compared as numbers, so "2" and "002" find the same line. An unknown code, a
    // non-number and an empty value share one fixed text instead of an empty label.
    const std::pair<const char*, const char*> cases[] = {{"2", "Médio"},
                                                         {"002", "Médio"},
                                                         {"10", "Grande"},
                                                         {"3", "não existe informação"},
                                                         {"x", "não existe informação"},
                                                         {"", "não existe informação"}};
    for (const auto& [value, label] : cases)
        EXPECT_EQ(CategoryLabel(QString::fromUtf8(value), lines), QString::fromUtf8(label)) << value;
}

TEST(CodePass, ReplacesACodeAndWhatFollowsByItsLabel)
{
    // The code is the first 15 characters of a line (twelve digits, the comma, two digits) and the
    // label starts after the blank that follows. "abc" is too short to hold a label.
    const QStringList codes = {QStringLiteral("999999999999,99 Não Existente"),
                               QStringLiteral("999999999999,98 Ignorado"), QStringLiteral("abc")};
    // From the code onwards everything goes, the unit "pessoas" included, and the label takes its
    // place. The two long codes differ only in their last digit, so the whole code has to be
    // compared. A text without a code comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Porto (43) - 999999999999,99 pessoas", "Porto (43) - Não Existente"},
        {"Porto (43) - 999999999999,98", "Porto (43) - Ignorado"},
        {"Porto (43) - 12,34 pessoas", "Porto (43) - 12,34 pessoas"},
        // A code line shorter than 15 characters matches only the end.
        {"x abc", "x "},
        {"x abcd", "x abcd"},
        {" ", " "}};
    for (const auto& [text, replaced] : cases)
        EXPECT_EQ(ReplaceCodeTexts(QString::fromUtf8(text), codes), QString::fromUtf8(replaced)) << text;
}

TEST(LevelLabelForms, SevenCharacterSectorNames)
{
    struct Case {
        const char* level;
        bool s7, s7e;
    };
    // The first form wants exactly seven digits with no leading zero; the second also takes a
    // closing E. Another letter, six digits or a longer name such as "3550308U2010" fails both, so
    // matching only the start of the name would be wrong.
    const Case cases[] = {{"3550308", true, true},       {"3550308E", false, true},
                          {"3550308U", false, false},    {"0550308", false, false},
                          {"355030", false, false},      {"municipio", false, false},
                          {"3550308U2010", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSectorLevel7(QString::fromLatin1(c.level)), c.s7) << c.level;
        EXPECT_EQ(IsSectorLevel7E(QString::fromLatin1(c.level)), c.s7e) << c.level;
    }
}

TEST(MapStrip, SixPixelsPerCharacterKeptInsideTheWindow)
{
    // Trailing blanks take no room: three characters of six pixels give 18, and a text of blanks
    // alone gives a width of 0.
    EXPECT_EQ(StripWidth(QStringLiteral("abc  ")), 18);
    EXPECT_EQ(StripWidth(QStringLiteral("  ")), 0);
    const QString text = QStringLiteral("0123456789");
    // The window spans 100 to 600 across. A strip 60 wide at 250 ends at 310, so nothing has to be
    // moved.
    const StripPlace inside = MapStripPlace(text, 100, 50, 500, 200, 100);
    EXPECT_EQ(inside.left, 250);
    EXPECT_EQ(inside.top, 120);
    EXPECT_EQ(inside.width, 60);
    // Further right the strip would pass the edge at 600, so it is pushed back to 535 and ends at
    // 595, five pixels short of it.
    EXPECT_EQ(MapStripPlace(text, 100, 50, 500, 560, 100).left, 535); // 100 + 500 - 60 - 5
}

// A municipality of the municipal base, its first variable at item 11.
HoverInputs municipality()
{
    HoverInputs in;
    in.layerFound = true;
    // Items 2 and 3, the code and the name, make up the label "Porto Alegre (4314902)" that most
    // hover cases expect.
    in.values = {QStringLiteral("7"), QStringLiteral("Polygon"), QStringLiteral("4314902"),
                 QStringLiteral("Porto Alegre")};
    // Seven fillers take items 4 to 10, so the values added next land on items 11, 12 and 13.
    // Changing their number shifts every variable the cases below read.
    for (int i = 4; i < 11; ++i) in.values << QStringLiteral("x");
    // Item 11 is a plain number, item 12 a category code and item 13 a value that has a
    // description among the code lines.
    in.values << QStringLiteral("1234") << QStringLiteral("2") << QStringLiteral("99999999999999");
    in.geoFileName = QStringLiteral("municipio");
    in.itemNamePrefix = QStringLiteral("Setor");
    in.mapX = -51.25;
    in.mapY = -30.5;
    in.unitText = QStringLiteral("pessoas");
    // The code is written in its hundredths form, so item 13 matches it only after being formatted
    // with the comma; shown as a whole number it stays plain digits.
    in.codeLines = {QStringLiteral("999999999999,99 Não Existente")};
    in.categoryLines = {QStringLiteral("001 - Pequeno"), QStringLiteral("002 - Médio")};
    return in;
}

// With source 3 the variable is item 10 + variableFieldNumber, so field 1 reads item 11. Decimals
// 0 means the value is held in hundredths, 1 that it is shown as it stands. The type "c" makes the
// value a category code.
HoverInputs painted(int source, int decimals, const char* type = " ")
{
    HoverInputs in = municipality();
    in.mapPainted = 1;
    in.variableSource = source;
    in.variableFieldNumber = 1;
    in.variableDecimals = decimals;
    in.variableTypeFlag = QString::fromLatin1(type);
    return in;
}

TEST(HoverText, LabelValueAndCodeLabel)
{
    struct Case {
        const char* what;
        HoverInputs in;
        const char* hint;
        const char* value;
    };
    HoverInputs fromHits = painted(1, 1);
    // Rows count from zero, so row 2 is item 11 + 2. The field number stays 1; if source 1 used
    // it, the hint would show 1234 instead.
    fromHits.chosenListRow = 2; // the hits row 2: item 13
    HoverInputs sentinel = painted(3, 0);
    // Field 3 is item 13. It becomes "999999999999,99", which the hint replaces with the
    // description, while the value text keeps the digits.
    sentinel.variableFieldNumber = 3;
    HoverInputs notNumber = painted(3, 0);
    // Text that cannot be read as hundredths is shown unchanged in both the hint and the value
    // text.
    notNumber.values[11] = QStringLiteral("n/d");
    HoverInputs category = painted(3, 1, "c");
    // Field 2 is item 12, whose "2" finds the line "002 - Médio".
    category.variableFieldNumber = 2;
    HoverInputs noCategory = painted(3, 1, "c");
    // The field number is still 1 here, so it is item 11 that must hold the unknown code.
    noCategory.values[11] = QStringLiteral("x");
    HoverInputs sector = painted(3, 1);
    // A seven-digit level name puts itemNamePrefix in the label in place of the name at item 3.
    sector.geoFileName = QStringLiteral("3550308");
    HoverInputs sectorE = painted(3, 1);
    sectorE.geoFileName = QStringLiteral("3550308E");
    HoverInputs sectorETheme = sectorE;
    // The form ending in E uses the prefix only while the theme layer is shown; sectorE, the same
    // input without it, keeps the name from item 3.
    sectorETheme.themeLayerShown = 1;
    HoverInputs themeWithoutHints = painted(3, 0);
    themeWithoutHints.themeLayerShown = 1;
    // With the theme layer shown and hints off, only the label is left, although a map is painted
    // and the value is there.
    themeWithoutHints.hintsEnabled = 0;
    HoverInputs coordinates = municipality();
    coordinates.coordinateLayerActive = 1;
    HoverInputs otherLayerIndicator = painted(3, 0);
    otherLayerIndicator.indicatorColumn = 3;
    // The identified layer is not the one holding the indicator, so its items are not read as the
    // variable and only the label remains.
    otherLayerIndicator.identifyLayerIndex = 1;
    HoverInputs nothingThere = municipality();
    nothingThere.values.clear();
    HoverInputs noLayer = municipality();
    noLayer.layerFound = false;
    // "No text" is a single blank, not an empty string. The value text is filled for hundredths
    // and for text that is no number; whole numbers and categories leave it blank.
    const Case cases[] = {
        {"not painted", municipality(), "Porto Alegre (4314902)", " "},
        {"hundredths", painted(3, 0), "Porto Alegre (4314902) - 12,34 pessoas", "12,34"},
        {"whole numbers", painted(3, 1), "Porto Alegre (4314902) - 1234 pessoas", " "},
        {"a row of the hits", fromHits, "Porto Alegre (4314902) - 99999999999999 pessoas", " "},
        {"a code value", sentinel, "Porto Alegre (4314902) - Não Existente", "999999999999,99"},
        {"not a number", notNumber, "Porto Alegre (4314902) - n/d pessoas", "n/d"},
        {"category", category, "Porto Alegre (4314902) - Médio", " "},
        {"unknown category", noCategory, "Porto Alegre (4314902) - não existe informação", " "},
        {"sector S7", sector, "Setor (4314902) - 1234 pessoas", " "},
        {"sector 8E, base path", sectorE, "Porto Alegre (4314902) - 1234 pessoas", " "},
        {"sector 8E, theme path", sectorETheme, "Setor (4314902) - 1234 pessoas", " "},
        {"theme path without hints", themeWithoutHints, "Porto Alegre (4314902)", " "},
        {"coordinates", coordinates, "(Long: -51,25   Lat: -30,5)", " "},
        {"indicator on another layer", otherLayerIndicator, "Porto Alegre (4314902)", " "},
        {"nothing there", nothingThere, " ", " "},
        {"no such layer", noLayer, " ", " "}};
    for (const Case& c : cases) {
        const HoverResult r = ComputeHover(c.in);
        EXPECT_EQ(r.hint, QString::fromUtf8(c.hint)) << c.what;
        EXPECT_EQ(r.valueText, QString::fromUtf8(c.value)) << c.what;
    }
    // A category's label also replaces the unit, "pessoas" in the inputs, so code that shows the
    // unit text gets "Médio".
    EXPECT_EQ(ComputeHover(category).unitText, QStringLiteral("Médio"));
    // hoverLabel is the label alone, without the value that the hint adds after it.
    EXPECT_EQ(ComputeHover(painted(3, 0)).hoverLabel, QStringLiteral("Porto Alegre (4314902)"));
    // Both cases give blank texts, so this flag is what tells them apart: a layer with nothing
    // under the pointer hides the strip, a missing layer leaves it alone.
    EXPECT_TRUE(ComputeHover(nothingThere).hideStrip);
    EXPECT_FALSE(ComputeHover(noLayer).hideStrip);
}

TEST(HoverText, FlashAndStripConditions)
{
    struct Case {
        const char* what;
        const char* level;
        int chosenLayer, cursor, idle;
        bool flash, strip;
    };
    // At these levels flash and strip exclude each other, and "Brasil" gets neither. The world's
    // strip also needs an idle map and no panning. Choosing a layer turns the municipal flash into
    // a strip.
    const Case cases[] = {{"municipal", "municipio", 0, 0, 1, true, false},
                          {"country", "Brasil", 0, 0, 1, false, false},
                          {"world", "Mundo", 0, 0, 1, false, true},
                          {"Mercosul", "MercoSul", 0, 0, 1, false, true},
                          {"world while panning", "Mundo", 0, -31, 1, false, false},
                          {"world during a drag", "Mundo", 0, 0, 0, false, false},
                          {"a chosen layer", "municipio", 1, -28, 1, false, true}};
    for (const Case& c : cases) {
        HoverInputs in = municipality();
        in.geoFileName = QString::fromLatin1(c.level);
        in.identifyLayerChosen = c.chosenLayer;
        in.mapCursor = c.cursor;
        in.mapIdle = c.idle;
        const HoverResult r = ComputeHover(in);
        EXPECT_EQ(r.flash, c.flash) << c.what;
        EXPECT_EQ(r.strip.has_value(), c.strip) << c.what;
        // The check above does not stop the test, so a missing strip must be skipped here; reading
        // an empty optional is undefined.
        if (r.strip) {
            EXPECT_EQ(*r.strip, QStringLiteral("Porto Alegre (4314902)")) << c.what;
        }
    }
}

TEST(LegendRows, LastClassByClassCount)
{
    const std::array<QString, 9> limits = {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                           QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60"),
                                           QStringLiteral("70"), QStringLiteral("80"), QStringLiteral("90")};
    // Each colour differs from the others, so a row that takes its neighbour's colour fails.
    const std::array<Colour, 5> colours = {1, 2, 3, 4, 5};
    struct Case {
        int count;
        std::array<const char*, 5> lower, upper;
    };
    // Row r runs from limits[2r] to limits[2r+1], but the last class is open and shows "= ou >"
    // with its lower limit in the upper column. With three classes row 2 therefore shows
    // limits[4], "50". A single class is the exception: it keeps both ends, "10" and "20".
    const Case cases[] = {{1, {"10", "", "", "", ""}, {"20", "", "", "", ""}},
                          {2, {"10", "= ou >", "", "", ""}, {"20", "30", "", "", ""}},
                          {3, {"10", "30", "= ou >", "", ""}, {"20", "40", "50", "", ""}},
                          {4, {"10", "30", "50", "= ou >", ""}, {"20", "40", "60", "70", ""}},
                          {5, {"10", "30", "50", "70", "= ou >"}, {"20", "40", "60", "80", "90"}}};
    for (const Case& c : cases) {
        const LegendRows l = LayOutLegendRows(limits, colours, c.count);
        for (int r = 0; r < 5; ++r) {
            const LegendRow& row = l.rows[size_t(r)];
            EXPECT_EQ(row.shown, r < c.count) << c.count << " row " << r;
            EXPECT_EQ(row.dashShown, r < c.count) << c.count << " row " << r;
            // Colours are checked before the skip below, so hidden rows must carry theirs too.
            EXPECT_EQ(row.colour, Colour(r + 1));
            // The texts of hidden rows are left open; the "" entries in the table are only
            // fillers.
            if (!row.shown) continue;
            EXPECT_EQ(row.lower, QString::fromUtf8(c.lower[size_t(r)])) << c.count << " row " << r;
            EXPECT_EQ(row.upper, QString::fromUtf8(c.upper[size_t(r)])) << c.count << " row " << r;
        }
        EXPECT_EQ(l.lastClassTextShown, c.count == 5);
    }
}

TEST(SelectionColour, FollowsTheRampsFirstColour)
{
    struct Case {
        Colour ramp;
        std::optional<Colour> legend, outline;
    };
    // The third column is the colour when the flag is true. Only the ramp starting at 0xE3E3FF
    // tells the two uses apart. An unknown ramp gives no colour, not a default one, so callers
    // must handle the empty optional.
    const Case cases[] = {{0xFFFF00, 0x00FFFF, 0x00FFFF},
                          {0x80FFFF, 0xFF0000, 0xFF0000},
                          {0x80FF80, 0x0000FF, 0x0000FF},
                          {0xE3E3FF, 0xFF0000, 0x0000FF},
                          {0x123456, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionColour(c.ramp, false), c.legend) << std::hex << c.ramp;
        EXPECT_EQ(SelectionColour(c.ramp, true), c.outline) << std::hex << c.ramp;
    }
}

TEST(SelectionOverlay, EachDrawState)
{
    // An empty optional means the plan sets no such property. count is the number of features to
    // draw, and next is the draw state to carry forward.
    struct Case {
        int state, active, totalsDone, mapPainted;
        bool draw;
        std::optional<Colour> color, outline;
        std::optional<int> style;
        int count, next;
    };
    // State 1 needs an active selection whose totals are not done, and state 2 an active one;
    // states 3 to 5 draw without it. A painted map turns the outline of state 4 from 0x0000FF to
    // 0. Only state 5 moves on, to 6, which draws nothing, so its overlay is planned once.
    const Case cases[] = {{1, 1, 0, 0, true, 0x0000FF, std::nullopt, std::nullopt, 4, 1},
                          {1, 0, 0, 0, false, std::nullopt, std::nullopt, std::nullopt, 0, 1},
                          {1, 1, 1, 0, false, std::nullopt, std::nullopt, std::nullopt, 0, 1},
                          {2, 1, 0, 0, true, std::nullopt, 0x0000FF, 2, 5, 2}, // grid rows 7 - 2
                          {2, 0, 0, 0, false, std::nullopt, std::nullopt, std::nullopt, 0, 2},
                          {3, 0, 0, 0, true, std::nullopt, 0x0000FF, 2, 6, 3},
                          {4, 0, 0, 0, true, std::nullopt, 0x0000FF, 5, 1, 4},
                          {4, 0, 0, 1, true, std::nullopt, 0, 5, 1, 4},
                          {5, 0, 0, 1, true, std::nullopt, 0x0000FF, 2, 1, 6},
                          {6, 1, 0, 1, false, std::nullopt, std::nullopt, std::nullopt, 0, 6}};
    for (const Case& c : cases) {
        OverlayInputs in;
        in.mapDrawState = c.state;
        in.selectionActive = c.active;
        in.selectionTotalsDone = c.totalsDone;
        in.mapPainted = c.mapPainted;
        // The three sources of the count differ (4, 7 and 6), so the count shows which one a state
        // used. foundFeatures is larger than all of them and does not cap these cases.
        in.selectedItemCount = 4;
        in.selectionGridRows = 7;
        in.selectionListCount = 6;
        in.rampStart = 0x80FF80;
        in.foundFeatures = 10;
        const OverlayPlan p = PlanSelectionOverlay(in);
        EXPECT_EQ(p.draw, c.draw) << "state " << c.state;
        EXPECT_EQ(p.color, c.color) << "state " << c.state;
        EXPECT_EQ(p.outlineColor, c.outline) << "state " << c.state;
        EXPECT_EQ(p.style, c.style) << "state " << c.state;
        EXPECT_EQ(p.count, c.count) << "state " << c.state;
        EXPECT_EQ(p.nextDrawState, c.next) << "state " << c.state;
    }
    // Never more than the features found.
    OverlayInputs big;
    big.mapDrawState = 3;
    // State 3 takes its count from the selection list, so 12000 meets a limit of 3.
    big.selectionListCount = 12000;
    big.foundFeatures = 3;
    EXPECT_EQ(PlanSelectionOverlay(big).count, 3);
}

TEST(SourceNotes, FolderAndDestinations)
{
    struct Folder {
        const char *base, *level, *folder;
    };
    // The application folder is used only when the base name is "ini_" or "ind_" followed by the
    // current level. "ini_Mundo" at level "municipio" fails that and goes to the data folder.
    const Folder folders[] = {{"ini_municipio", "municipio", "app"},
                              {"ind_municipio", "municipio", "app"},
                              {"ini_Mundo", "Mundo", "app"},
                              {"ini_Mundo", "municipio", "data"},
                              {"censo2010", "municipio", "data"}};
    for (const Folder& f : folders)
        EXPECT_EQ(NotesFolder(QString::fromLatin1(f.base), QString::fromLatin1(f.level),
                              QStringLiteral("app"), QStringLiteral("data")),
                  QString::fromLatin1(f.folder))
            << f.base;

    // 301 characters in all: the marker comes off first, then the text is cut to 250.
    const QByteArray longLine = '1' + QByteArray(300, 'a');
    // The first character picks the destination: 1 goes to the map, 2 and 3 to the sheet, each in
    // its original order.
    const SourceNoteLines plain =
        SplitSourceNotes({"1Fonte: VELQ", "2Nota da lista", "3Nota escondida", "1", longLine},
                         QStringLiteral("\\censo.fonte.txt"));
    // A lone "1" gives an empty map line instead of being dropped, so blank lines in the notes
    // survive.
    EXPECT_EQ(plain.map, (QStringList{QStringLiteral("Fonte: VELQ"), QString(), QString(250, u'a')}));
    EXPECT_EQ(plain.sheet, (QStringList{QStringLiteral("Nota da lista"), QStringLiteral("Nota escondida")}));
    // A line without even a marker goes to the sheet as an empty row; the code cannot count on a
    // first character being there.
    EXPECT_EQ(SplitSourceNotes({""}, QStringLiteral("\\x.fonte.txt")).sheet, QStringList{QString()});

    const SourceNoteLines education =
        SplitSourceNotes({"1Fonte da escola", "1xyz", "2Nota"}, QStringLiteral("\\Educacao2002.fonte.txt"));
    // For this file name neither map line keeps its own text; fixed texts stand in their place.
    // The sheet line is handled as usual.
    EXPECT_EQ(education.map,
              (QStringList{QStringLiteral("Fontes: Ministério da Educação - INEP, Censo Educacional 2002;"),
                           QStringLiteral("Fonte: VELQ, Malha Municipal Digital do Brasil")}));
    EXPECT_EQ(education.sheet, QStringList{QStringLiteral("Nota")});
}

TEST(ClassCountMessages, SmallTablesTakeOneClassPerUnit)
{
    // Indexed by item - 2 and units - 2. The diagonal is empty because asking for as many classes
    // as there are units needs no message.
    const char* const expected[4][4] = {
        // units:  2, 3, 4, 5 for the items "2" .. "5"
        {"", "Arquivo com 3(três) unidades geográficas, só são permitidos 3(três) faixas",
         "Arquivo com 4(quatro) unidades geográficas, só são permitidos 4(quatro) faixas",
         "Arquivo com 5(cinco) unidades geográficas, só são permitidos 5(cinco) faixas"},
        {"Arquivo com 2(duas) unidades geográficas, só são permitidos (2)duas faixas", "",
         "Arquivo com 4(quatro) unidades geográficas, só são permitidos (4)quatro faixas",
         "Arquivo com 5(cinco) unidades geográficas, só são permitidos 5(cinco) faixas"},
        {"Arquivo com 2(duas) unidades geográficas, só são permitidos 2(duas) faixas",
         "Arquivo com 3(três) unidades geográficas, só são permitidos 3(três) faixas", "",
         "Arquivo com 5(cinco) unidades geográficas, só são permitidos 5(cinco) faixas"},
        {"Arquivo com 2(duas) unidades geográficas, só são permitidos 2(duas) faixas",
         "Arquivo com 3(três) unidades geográficas, só são permitidos 3(três) faixas",
         "Arquivo com 4(quatro) unidades geográficas, só são permitidos 4(quatro) faixas", ""}};
    for (int item = 2; item <= 5; ++item) {
        for (int units = 2; units <= 5; ++units)
            EXPECT_EQ(SmallTableMessage(item, units), QString::fromUtf8(expected[item - 2][units - 2]))
                << item << " on " << units;
        // Outside two to five units the menus stay silent, whatever item is chosen.
        for (int units : {1, 6, 8, 5570}) EXPECT_TRUE(SmallTableMessage(item, units).isEmpty());
    }
}

// The menus say a small table's count of classes exactly where the paint
// takes one class per unit instead of the count asked for.
TEST(ClassCountMessages, TheMenusWarnWhereThePaintChangesTheClassCount)
{
    for (int item = 2; item <= 5; ++item) {
        for (int units = 1; units <= 7; ++units) {
            std::vector<double> values;
            // Distinct, evenly spaced values (10, 20, 30 and so on), so repeated values play no
            // part in the resulting class count.
            for (int v = 1; v <= units; ++v) values.push_back(10.0 * v);
            ClassLimitSet asked;
            asked.classCount = item;
            const ClassLimitSet painted = ComputeClassLimits(values, units, {1, false, false, {}}, asked);
            // Checks both directions at once. Item 5 on 3 units gives a message and a count other
            // than 5, so both sides are false. With 1, 6 or 7 units there is no message, so the
            // paint must keep the count asked for.
            EXPECT_EQ(SmallTableMessage(item, units).isEmpty(), painted.classCount == item)
                << "item " << item << " on " << units << " units";
        }
    }
}

TEST(KeywordSearch, WordsOfTheDescription)
{
    struct Case {
        const char* typed;
        const char* description;
        bool matches;
    };
    // A match must start at the beginning of a word but may end inside one: "Pop" finds
    // "População" and not "Apopulação", and "densidade dem" finds "Densidade demográfica". Case is
    // ignored. Five words are the most a query can have, even against an identical text.
    const Case cases[] = {{"Pop", "População residente", true},
                          {"pop", "Domicílios particulares - população", true},
                          {"Pop", "Apopulação", false},
                          {"populacao", "População residente", false}, // accents count
                          {"POPULAÇÃO", "População residente", true},
                          {"densidade dem", "Densidade demográfica", true},
                          {"residente", "População residente", true}, // the last word too
                          {"a b c d e f", "a b c d e f", false},      // six words never match
                          {"a b c d e", "x a b c d e", true},
                          {"de  idade", "Pessoas de  idade", true}, // two blanks where the line has two
                          {"de  idade", "Pessoas de idade", false},
                          {"pessoas", "Área plantada", false}};
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionMatches(QString::fromUtf8(c.description),
                                     MakeKeywordQuery(QString::fromUtf8(c.typed))),
                  c.matches)
            << c.typed << " / " << c.description;
    // A description padded to its 199 characters.
    const QString padded = QStringLiteral("População residente").leftJustified(199);
    // The padding must not hide the last real word, which is followed here by a long run of
    // blanks.
    EXPECT_TRUE(DescriptionMatches(padded, MakeKeywordQuery(QStringLiteral("residente"))));
    EXPECT_TRUE(MakeKeywordQuery(QStringLiteral("   ")).folded.isEmpty());
    // The outer blanks are trimmed, but each inner one separates: "de", an empty word and "idade"
    // make three. Double blanks thus use up part of the five-word allowance.
    EXPECT_EQ(MakeKeywordQuery(QStringLiteral(" de  idade ")).words, 3);
    // A blank query must match nothing. An empty text is contained in every string, so a plain
    // substring test would return every description.
    EXPECT_FALSE(DescriptionMatches(QStringLiteral("x y"), MakeKeywordQuery(QStringLiteral("  "))));
}

} // namespace
} // namespace census::test
