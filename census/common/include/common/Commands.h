// The command table: the calls a lower layer makes into a higher one. A
// window of a lower layer that needs a window of a layer above calls the
// slot here; census/app fills every slot before the windows are created
// (InstallCommands), so the caller never includes the layer above. No
// feature calls another here (tests/check_layers.cmake).
#pragma once
#include <vcl/graphics.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace f1book {
class TF1Book;
} // namespace f1book

namespace vcl {
class TControl;
class TObject;
class TFileListBox;
class TComboBox;
class TForm;
class TListBox;
class TOpenDialog;
class TSaveDialog;
class TStringGrid;
} // namespace vcl
namespace f1book {
class TF1Book;
}

namespace census {

struct SelectionChart;

// The group window's choice as the selection sheet's heading reads it: a
// group level is chosen, and the chosen groups' texts.
struct GroupSelectionView {
    bool active = false;
    QStringList names;
};

// Each group holds the calls one layer answers, named after it:
// `Commands().thematic.paintCategoryMap()` is answered by thematic.
struct CommandTable {
    // ---- variables: the variable window (`rea`), for the shell ----------------
    struct Variables {
        // Its bounds: the map window and the picture windows are laid out by
        // its width, left edge and height.
        std::function<vcl::TRect()> variableWindowBounds;
        // Fills its unit and decimals lists from the lines of a dictionary.
        std::function<void(const QList<QByteArray>& dictionary)> setVariableUnits;
        // What the map's hover reads of it: the selected row of the list a
        // variable came from (1 the hits, 2 the full list), the unit of the
        // current variable (also set to a category's label).
        std::function<int(int variableSource)> chosenListRow;
        std::function<QString()> variableUnit;
        std::function<void(const QString& text)> setVariableUnit;
        // The hover reset: its visible list back on the painted variable's row.
        std::function<void()> restoreHintGridRow;
        // Hidden (the Brazil map reset, the return to the start menu).
        std::function<void()> hideVariableWindow;
    } variables;

    // ---- layers: the layers to identify (`Form32`) ----------------------------
    struct Layers {
        // The entry chosen in its list: 0 the table's own layer, k + 1 the
        // inserted layer k; -1 when none is chosen.
        std::function<int()> identifyLayerIndex;
    } layers;

    // ---- selection: the selection sheet (`form12`), the level-group window
    // (`Form36`) and the selected items (`Form47`) ------------------------------
    struct Selection {
        // The selection sheet's list of selected items emptied.
        std::function<void()> clearSelectionSheet;
        // The level-group window's choice read.
        std::function<GroupSelectionView()> groupSelection;
        // The selected items hidden when shown (the window never stays open
        // over a new tool).
        std::function<void()> hideSelectedItems;
    } selection;

    // ---- panels: the ranges window (`Form18`), the category chooser
    // (`Form30`) and legend (`Form29`) --------------------------------------------
    struct Panels {
        // The category legend shown or hidden.
        std::function<void(bool shown)> showCategoryLegend;
        // The category lines of the painted categorical map, as the map's
        // hover reads them.
        std::function<QStringList()> categoryLines;
        // The category lines of the category chooser (the item sheet's
        // chart).
        std::function<QStringList()> categoryFileLines;
        // The ranges window: shown or not; closed when shown; its first
        // range's two bounds.
        std::function<bool()> rangesWindowShown;
        std::function<void()> closeRangesWindow;
        std::function<QStringList()> firstUserRange;
        // The ranges window after a reset: its bounds read-only, hidden.
        std::function<void()> resetRangesWindow;
    } panels;

    // ---- thematic: the painters ------------------------------------------------
    struct Thematic {
        // The variable window's "Seleciona Variável", the ranges window's
        // paint: the chosen row checked and painted.
        std::function<void(vcl::TObject* sender)> paintChosenVariable;
        // Paints the current categorized variable.
        std::function<void()> paintCategoryMap;
    } thematic;

    // ---- chooser: the data chooser (`Form11`) and the variable query
    // (`vari1`) ----------------------------------------------------------------
    struct Chooser {
        // The variable query hidden where shown.
        std::function<void()> hideVariableQuery;
        // Hidden where shown.
        std::function<void()> hideDataChooser;
        // Shown with its folder lists read again (after "Volta à Tela de
        // Anterior").
        std::function<void()> refreshDataChooser;
    } chooser;

    // ---- indicators: the chart window (`Fgrafico`) ----------------------------
    struct Indicators {
        // The chart window filled with a built chart and shown modally.
        std::function<void(const SelectionChart& chart)> showChart;
    } indicators;

    // ---- start: the start menu (`Form5`) ---------------------------------------
    struct Start {
        // The window (null before it is made): shown by "Retorna à Tela
        // Inicial", hidden when the toolbar starts, closed when a theme is
        // chosen.
        std::function<vcl::TForm*()> startMenu;
    } start;

    // ---- profile: the municipality profile (`Form38` to `Form42`) -------------
    struct Profile {
        // The strip for the item of `ProfileKey` shown.
        std::function<void()> showMunicipalProfile;
        // The record window shown with these lines ("field: value" each).
        std::function<void(const QStringList& lines)> showLayerRecord;
        // Every profile window put away: Form40 and Form41 hidden, Form42
        // closed, Form39 and Form38 hidden.
        std::function<void()> hideProfileWindows;
    } profile;

    // ---- maptools: the sector descriptions (`textosetor`, `Desetor`) ----------
    struct MapTools {
        // Both sector-description windows closed when shown.
        std::function<void()> closeSectorWindows;
    } maptools;
};

// The program's one command table.
CommandTable& Commands();

} // namespace census
