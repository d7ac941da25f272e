// Distance result (`TForm19`, form variable `Form19`): the two items of the
// distance tool and the distance between them.
#pragma once
#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <QStringList>

namespace census {

// The distance text cut to two decimals after its comma (a text without a
// comma, or with fewer decimals, stays as it is).
QString CutToTwoDecimals(const QString& text);
// The report's three lines.
QStringList DistanceReport(const QString& label1, const QString& label2, const QString& distance);

class TForm19 : public vcl::TForm {
public:
    explicit TForm19(vcl::TComponent* AOwner);
    vcl::TMemo* Memo1;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
};

extern TForm19* Form19;

} // namespace census
