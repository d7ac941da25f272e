// The command table: the calls a lower layer makes into a higher one. A
// window of shell (or of one feature) that needs a window of a feature
// calls the slot here; census/app fills every slot before the windows are
// created (InstallCommands), so the caller never includes the feature.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

struct CommandTable {
    // ---- The variable window (thematic `rea`) --------------------------------
    // Its width: the data chooser and the map window are laid out beside it.
    std::function<int()> variableWindowWidth;
    // Fills its unit and decimals lists from the lines of a dictionary.
    std::function<void(const QList<QByteArray>& dictionary)> setVariableUnits;
    // The title over its list: the kind of table of the chosen folder.
    std::function<void(const QString& title)> setVariableTableTitle;
    // Shows it and reloads its list from the dictionary.
    std::function<void(vcl::TObject* sender)> showVariableList;

    // ---- The data chooser (catalogue `Form11`) and the theme query (`Form20`)
    std::function<void()> showDataChooser;
    // The chooser's start in the application folder (its SpeedButton1).
    std::function<void(vcl::TObject* sender)> startDataChooser;
    std::function<void()> closeThemeQuery;

    // ---- The variable query (indicators `vari1`) ------------------------------
    std::function<void()> showVariableQuery;
};

// The program's one command table.
CommandTable& Commands();

} // namespace census
