// The rules of the hover identify of the map window: the label forms of the
// levels, the two-decimal text of a field that holds hundredths, the
// category label of a code, the pass that replaces code values by their
// labels, the width and place of a hint strip, and the whole hint text of
// one mouse move computed from the identified feature and the state.
#pragma once
#include <QString>
#include <QStringList>

#include <optional>

namespace census {

// A level file named by a census-sector code of exactly seven characters
// (first character a digit 1 to 9).
bool IsSectorLevel7(const QString& geoFileName);
// The same, or an eighth character "E".
bool IsSectorLevel7E(const QString& geoFileName);

// The label of an identified item (field texts: 2 the code, 3 the name):
// its name, a blank and its code in parentheses; on a seven-character
// sector level the sector prefix stands for the name.
QString ItemLabel(const QStringList& values, const QString& geoFileName, const QString& itemNamePrefix);

// The text of a field that holds hundredths: the value divided by 100 with
// two decimals and the comma (1234 gives 12,34; 5 gives 0,05; the code
// 99999999999999 gives 999999999999,99). Nothing when the text is not a
// number.
std::optional<QString> HundredthsText(const QString& value);

// The label of a category code from the category lines (characters 1-3 the
// code, 7-86 the label): the first line whose code equals the value, both
// read as numbers; "não existe informação" when none does or the value is
// not a number.
QString CategoryLabel(const QString& value, const QStringList& categoryLines);

// The code pass: at each position of the text, each code line (characters
// 1-15 a code as the hint shows it, 17-186 its label), from the last line
// to the first, that matches the text from there (at most 15 characters)
// replaces the rest of the text by its label.
QString ReplaceCodeTexts(QString text, const QStringList& codeLines);

// A hint strip's width: `perChar` pixels for each character up to the last
// one that is not a blank.
int StripWidth(const QString& text, int perChar = 6);

// Where the map's floating strip goes for a pointer at (x, y) in the map:
// 30 above and 50 left of the pointer, kept inside the map window's right
// edge.
struct StripPlace {
    int left = 0;
    int top = 0;
    int width = 0;
};
StripPlace MapStripPlace(const QString& text, int formLeft, int formTop, int formWidth, int x, int y);

// What one mouse move over the map knows.
struct HoverInputs {
    bool layerFound = false;
    QStringList values; // the identified feature's field texts (empty: nothing there)
    double mapX = 0, mapY = 0;
    QString geoFileName;
    QString itemNamePrefix;
    int themeLayerShown = 0;
    int identifyLayerChosen = 0;
    int coordinateLayerActive = 0;
    int identifyLayerHasData = 1;
    int hintsEnabled = 1;
    int mapPainted = 0;
    QString variableTypeFlag;
    int variableDecimals = 0;
    int variableSource = 0;
    int variableFieldNumber = 0;
    int chosenListRow = 0; // the selected row of the list the variable came from
    int indicatorColumn = 0;
    int identifyLayerIndex = 0; // selected index of the identify-layer list
    int mapCursor = 0;
    int mapIdle = 1;
    QString unitText; // the unit of the current variable
    QStringList categoryLines;
    QStringList codeLines;
};

// What one mouse move shows.
struct HoverResult {
    QString hint = QStringLiteral(" "); // the hint line's final text
    QString valueText = QStringLiteral(" ");
    bool flash = false;
    bool hideStrip = false;       // nothing under the pointer: strip emptied and hidden
    std::optional<QString> strip; // the floating strip's text when it is shown
    std::optional<QString> hoverLabel;
    std::optional<QString> unitText; // the category label on the categorical path
};
HoverResult ComputeHover(const HoverInputs& in);

} // namespace census
