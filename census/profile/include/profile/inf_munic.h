// Municipal data (`TForm38`, form variable `Form38`, "Dados Municipais"):
// the small strip of the municipality profile, opened by a map click with
// the profile tool for the item whose key is `ProfileKey`. Its buttons open
// the item's photos, videos, history and statistical municipal map.
#pragma once
#include <vcl/buttons.h>
#include <vcl/forms.h>

namespace census {

class TForm38 : public vcl::TForm {
public:
    explicit TForm38(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton1; // "Volta"
    vcl::TSpeedButton* SpeedButton2; // photos
    vcl::TSpeedButton* SpeedButton3; // "video do município"
    vcl::TSpeedButton* SpeedButton4; // "Histórico do município"
    vcl::TSpeedButton* SpeedButton5; // "Mapa municpal para fins estatísticos"

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void SpeedButton1Click(vcl::TObject* Sender);
    void SpeedButton2Click(vcl::TObject* Sender);
    void SpeedButton3Click(vcl::TObject* Sender);
    void SpeedButton4Click(vcl::TObject* Sender);
    void SpeedButton5Click(vcl::TObject* Sender);

private:
    void place();
    // Photos (1) or videos (2): the file list shown when their folder exists.
    void showMediaList(int kind);
};

extern TForm38* Form38;

// The statistical municipal map is refused on these level files.
bool ProfileMapRefused(const QString& geoFileName);

} // namespace census
