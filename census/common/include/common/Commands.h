// The command table: the calls a lower layer makes into a higher one. A
// window of shell (or of one feature) that needs a window of a feature
// calls the slot here; census/app fills every slot before the windows are
// created (InstallCommands), so the caller never includes the feature.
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

// The four lists of a window that the level entry fills: the catalogue
// files, the level captions, their level keys and the year codes.
struct LevelEntryLists {
    vcl::TFileListBox* files = nullptr;
    vcl::TComboBox* levels = nullptr;
    vcl::TComboBox* keys = nullptr;
    vcl::TComboBox* years = nullptr;
};

// The group window's choice as the selection sheet's heading reads it: a
// group level is chosen, and the chosen groups' texts.
struct GroupSelectionView {
    bool active = false;
    QStringList names;
};

struct CommandTable {
    // ---- The variable window (variables `rea`), for the shell -----------------
    // Its bounds: the map window and the picture windows are laid out by its
    // width, left edge and height.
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

    // ---- The painters of the chosen variable (thematic) -------------------------
    // The variable window's "Seleciona Variável": the chosen row checked and
    // painted.
    std::function<void(vcl::TObject* sender)> paintChosenVariable;
    // Paints the current categorized variable.
    std::function<void()> paintCategoryMap;
    // Closes the statistics window and the category legend when they are
    // shown.
    std::function<void()> closeMapStatistics;
    // The category lines of the painted categorical map, as the map's hover
    // reads them.
    std::function<QStringList()> categoryLines;

    // ---- The thematic windows the legends use ---------------------------------
    // The ranges window: shown or not; closed when shown; its first range's
    // two bounds.
    std::function<bool()> rangesWindowShown;
    std::function<void()> closeRangesWindow;
    std::function<QStringList()> firstUserRange;
    // The ranges window after a reset: its bounds read-only, hidden.
    std::function<void()> resetRangesWindow;
    // The category legend (`Form29`): shown or hidden.
    std::function<void(bool shown)> showCategoryLegend;

    // ---- The painted map as the globe-viewer export reads it --------------------
    // The category lines of the category chooser (`Form30.ListBox1`).
    std::function<QStringList()> categoryFileLines;
    // The category legend (`Form29`) first, then its text controls (Memo1,
    // Edit1, Edit2): the legend image is taken from it.
    std::function<QList<vcl::TControl*>()> categoryLegendControls;
    // The category legend's printed captions shown (true), or the window's
    // own title controls back after printing (false).
    std::function<void(bool printing)> categoryLegendPrintCaptions;

    // ---- The data chooser (catalogue `Form11`) and the theme query (`Form20`)
    std::function<void()> showDataChooser;
    std::function<void()> hideDataChooser;
    // The chooser's start in the application folder (its SpeedButton1).
    std::function<void(vcl::TObject* sender)> startDataChooser;
    std::function<void()> closeThemeQuery;
    // The chooser shown with its folder lists read again (after "Volta à
    // Tela de Anterior").
    std::function<void()> refreshDataChooser;
    // The chooser started again in `folder`: its folder list there, its
    // level list empty, its plain "*.dbf" mask (the reset).
    std::function<void(const QString& folder)> resetDataChooser;
    // ---- The selection windows (selection `form12`, `Form36`) -------------------
    // The selection sheet's list of selected items emptied.
    std::function<void()> clearSelectionSheet;
    // The level-group window's choice read.
    std::function<GroupSelectionView()> groupSelection;

    // ---- The indicator window (indicators `find`) ------------------------------
    // Its sheet, which the statistics dialog reads.
    std::function<f1book::TF1Book*()> indicatorSheet;
    // The indicator sheet window's bounds (the column dialogs sit on its
    // bottom-left corner); its legend (`fleg`) shown.
    std::function<vcl::TRect()> indicatorWindowBounds;
    std::function<void()> showIndicatorLegend;

    // ---- The sheet's column dialogs (catalogue `formula1`, `indimp`) and the
    // column statistics window (thematic `Form57`) ------------------------------
    // The statistics dialog shown.
    std::function<void()> showStatisticsDialog;
    // The first-indicator column choice shown; its first letter chosen.
    std::function<void()> showIndicatorColumnChoice;
    std::function<void()> chooseFirstIndicatorColumn;
    // The statistics dialog and the first-indicator column choice hidden
    // where shown.
    std::function<void()> hideColumnDialogs;
    // The statistics window filled (minimum, maximum, mean, standard
    // deviation, variance; the memo's line) and shown; hidden where shown.
    std::function<void(const QStringList& results, const QString& caption)> showColumnStatistics;
    std::function<void()> hideColumnStatistics;

    // ---- The chart window (indicators `Fgrafico`) ------------------------------
    // Filled with a built chart and shown modally.
    std::function<void(const SelectionChart& chart)> showChart;

    // ---- The variable query (indicators `vari1`) ------------------------------
    std::function<void()> showVariableQuery;
    std::function<void()> hideVariableQuery;

    // ---- The outside-file import (catalogue `Form67`) -------------------------
    // Its level, level-key and year lists with its catalogue file list.
    std::function<LevelEntryLists()> importLists;
    // The data chooser's two folder handlers run (after it is shown).
    std::function<void(vcl::TObject* sender)> runChooserFolderHandlers;
    // Its name box emptied, shown modally.
    std::function<void()> openImportWindow;

    // ---- The municipality profile (profile `Form38` to `Form42`) ---------------
    // The strip for the item of `ProfileKey` shown.
    std::function<void()> showMunicipalProfile;
    // The record window shown with these lines ("field: value" each).
    std::function<void(const QStringList& lines)> showLayerRecord;
    // Every profile window put away: Form40 and Form41 hidden, Form42
    // closed, Form39 and Form38 hidden.
    std::function<void()> hideProfileWindows;

    // ---- The map tools (maptools) ---------------------------------------------
    // Both sector-description windows (`textosetor`, `Desetor`) closed when
    // shown.
    std::function<void()> closeSectorWindows;

    // ---- The start menu (start `Form5`) ----------------------------------------
    // The window (null before it is made): shown by "Retorna à Tela Inicial",
    // hidden when the toolbar starts, closed when a theme is chosen.
    std::function<vcl::TForm*()> startMenu;

    // ---- The picture window of a variable (output `Form17`) -------------------
    // "Demo do Sistema" of the comparison window.
    std::function<void()> showVariablePicture;

    // ---- The selected items (selection `Form47`) --------------------------------
    // The window hidden when shown (it never stays open over a new tool).
    std::function<void()> hideSelectedItems;

    // ---- The layers to identify (layers `Form32`) -------------------------------
    // The entry chosen in its list: 0 the table's own layer, k + 1 the
    // inserted layer k; -1 when none is chosen.
    std::function<int()> identifyLayerIndex;
};

// The program's one command table.
CommandTable& Commands();

} // namespace census
