// Statistics of a spreadsheet column (`TForm57`, form variable `Form57`):
// the layout of the map statistics with the variance in the last panel,
// filled and shown by the column-statistics command of the sheet windows.
#pragma once

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QString>
#include <QStringList>

namespace census {

class TForm57 : public vcl::TForm {
public:
    explicit TForm57(vcl::TComponent* AOwner);
    vcl::TMemo* Memo1;   // the column
    vcl::TPanel* Panel1; // "Mínimo"
    vcl::TPanel* Panel2; // "Máximo"
    vcl::TPanel* Panel3; // "Média"
    vcl::TPanel* Panel4; // "Desvio Padrão"
    vcl::TPanel* Panel5; // "Variancia"
    vcl::TButton* Button1;
    // Set once the statistics are shown: the indicator sheet's next
    // activation leaves them (on screen the sheet may become active again
    // after the column dialog closed and they were shown). Their own
    // activation ends it, so any later activation of the sheet hides them.
    bool SpareSheetActivation = false;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
};

extern TForm57* Form57;

// The window filled (minimum, maximum, mean, standard deviation, variance;
// the memo's line) and shown; hidden where shown.
void ShowColumnStatistics(const QStringList& results, const QString& caption);
void HideColumnStatistics();
// The indicator sheet became active: the statistics hidden where shown,
// unless this is the one activation they spare.
void HideColumnStatisticsOnSheetActivation();

} // namespace census
