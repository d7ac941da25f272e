// What the layers above ask of the variable window (`rea`): its place on
// the screen, its lists and the chosen variable's unit, the value sheet and
// the painted categories, showing and hiding it, its reload, its choice and
// its way back to the data chooser. The shell, below this layer, reaches
// the same functions through the command table (`Commands().variables`).
#pragma once
#include <vcl/graphics.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace f1book {
class TF1Book;
} // namespace f1book

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

// ---- Its place -------------------------------------------------------------
// Its bounds: the data chooser, the map window and the picture windows are
// laid out by its width, left edge and height.
vcl::TRect VariableWindowBounds();

// ---- Shown, hidden, reloaded -------------------------------------------------
// Shown; its activation loads a dictionary not loaded yet.
void ShowVariableWindow();
// Shown, its list read again from the dictionary with the base layer alone on
// the map ("Recarrega Lista de Variáveis").
void ShowVariableList(vcl::TObject* sender);
// Its layer and list read again for the current table without showing it.
void ReloadVariableList(vcl::TObject* sender);
// Hidden where shown (the Brazil map reset, the return to the start menu).
void HideVariableWindow();
// Its back command ("Volta à Tela de Anterior"): the window closed, the
// level's default table and the data chooser.
void ReturnToDataChooser(vcl::TObject* sender);

// ---- The choice --------------------------------------------------------------
// Shown, and the chosen row checked and painted ("Seleciona Variável").
void ChooseAndPaintVariable(vcl::TObject* sender);

// ---- Its lists ---------------------------------------------------------------
// The title over its list: the kind of table of the chosen folder.
void SetVariableTableTitle(const QString& title);
// Its unit and decimals lists, from the lines of a dictionary.
void SetVariableUnitLists(const QList<QByteArray>& dictionary);
// Its two hidden lists from a level catalogue: each row's table file (where
// a dictionary gives the unit) and data flag.
void SetVariableCatalogueLists(const QStringList& tables, const QStringList& flags);
// Its unit texts and data flags, one per dictionary line.
QStringList VariableUnitTexts();
QStringList VariableDataFlags();
// The selected row of the list a variable came from: 1 the hits, else the
// full list.
int ChosenListRow(int variableSource);
// The hover reset: its visible list back on the painted variable's row.
void RestoreHintGridRow();

// ---- The chosen variable -------------------------------------------------------
// The unit of the current variable (also set to a category's label).
QString VariableUnit();
void SetVariableUnit(const QString& text);

// ---- The painted map -----------------------------------------------------------
// The value sheet of the painted map (codes and values from row 1).
f1book::TF1Book* ValueSheet();
// The chosen categories of the painted categorical map.
QStringList PaintedCategoryLines();

} // namespace census
