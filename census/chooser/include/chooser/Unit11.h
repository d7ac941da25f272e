// The data chooser (`TForm11`, form variable `Form11`, caption "Abrir"):
// drive, folder and the data tables of the folder listed by their level
// captions; a double click opens a table.
#pragma once
#include "common/FileNameState.h"
#include "common/SelectionState.h"

#include <vcl/buttons.h>
#include <vcl/dialogs.h>
#include <vcl/extctrls.h>
#include <vcl/filectrl.h>
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace census {

class TForm11 : public vcl::TForm {
public:
    explicit TForm11(vcl::TComponent* AOwner);

    vcl::TPanel* Panel1;
    vcl::TDriveComboBox* DriveComboBox1;
    vcl::TDirectoryListBox* DirectoryListBox1;
    vcl::TFileListBox* FileListBox1;
    vcl::TFilterComboBox* FilterComboBox1;
    vcl::TLabel* Label3;
    vcl::TLabel* Label19;
    vcl::TLabel* Label20;
    vcl::TBevel* Bevel1;
    vcl::TListBox* ListBox1; // the level list
    vcl::TEdit* Edit5;       // search box
    vcl::TSpeedButton* SpeedButton1;
    vcl::TSpeedButton* SpeedButton2;
    vcl::TSpeedButton* SpeedButton3;
    vcl::TOpenDialog* OpenDialog1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void DriveComboBox1Click(vcl::TObject* Sender);
    void DirectoryListBox1Click(vcl::TObject* Sender);
    void DirectoryListBox1Change(vcl::TObject* Sender);
    void FileListBox1Change(vcl::TObject* Sender);
    void ListBox1Click(vcl::TObject* Sender);
    void FileListBox1Click(vcl::TObject* Sender); // opens the chosen table
    void Edit5Change(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender);
    void SpeedButton1Click(vcl::TObject* Sender); // installed-data check
    void Panel1Click(vcl::TObject* Sender);
    void Panel1MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

    // The theme labels (Label4 to Label15 and Label2, in ThemeEntries()
    // order) and their headings (Label18, Label17, Label16, Label1): on the
    // chooser's surface, under Panel1.
    std::vector<vcl::TLabel*> ThemeLabels;
    std::vector<vcl::TLabel*> ThemeHeadingLabels;
    // The theme-open operation of theme entry `entry` (Label4Click ...
    // Label15Click, Label2Click): a table of the theme chosen in the open
    // dialog opened with its layer alone on the map. `chooserName`: the
    // theme's name as the theme chooser hands it (kept by the one theme
    // whose operation sets none).
    void OpenTheme(int entry, const QString& chooserName = QString());
    // Hover colouring over theme label `entry` and over heading `heading`.
    void ThemeLabelMouseMove(int entry);
    void ThemeHeadingMouseMove(int heading);

    void delay(int ms);
    // The table file paired with entry `index` of the level list.
    QString LevelFile(int index) const;

private:
    // Selects the first entry from `from` on whose name part begins with the
    // search text.
    void search(int from);
    void makeThemeLabels();
    std::vector<std::unique_ptr<vcl::TObject>> fileTags_;
};

extern TForm11* Form11;

// What the other windows ask of the data chooser: shown; hidden where shown;
// its start in the application folder (its SpeedButton1); its two folder
// handlers run; shown with its folder lists read again (after "Volta à Tela
// de Anterior"); started again in `folder`: its folder list there, its level
// list empty, its plain "*.dbf" mask (the reset).
void ShowDataChooser();
void HideDataChooser();
void StartDataChooser(vcl::TObject* sender);
void RunChooserFolderHandlers(vcl::TObject* sender);
void RefreshDataChooser();
void ResetDataChooser(const QString& folder);

// The first fixed drive, QChar() when there is none.
QChar FindFixedDrive();
// The outside converter: the copy shipped under the application folder
// ("gdalwin32-1.6\bin"), else ogr2ogr of this system. Empty when none.
QString ConverterProgram();
// How long the converter may run before it is stopped, in milliseconds.
extern int ConverterTimeoutMs;

// The working copies of the layer `base` (its ".shp", ".shx" and ".dbf")
// made in `folder` (the application folder) from those in `dataDir`, for its
// conversion. First the copies that runs which died left there whole (the
// same bytes as their sources) are taken over as they are, and the rest of
// what such runs left in `folder` goes, as their end would have removed it.
// Then, for each file: a copy of this run's there that is whole and still
// matches its source is taken as it is, not copied again; a file there that
// the program did not make is taken when it is its source's byte for byte,
// and is otherwise made whole the same way, staying a file of the folder;
// every other copy is made whole anew, as a passing copy. `own` receives
// this run's files the copies stand on the record with, which the opening
// deletes after the conversion (DeleteWorkingCopies), whether or not it went
// well. False, with "Cancelado" and why said, when a copy cannot be made.
bool MakeLevelCopies(const QString& dataDir, const QString& folder, const QString& base, QStringList& own);

} // namespace census
