// Sector description of a sector chosen by its code (`TDesetor`, form
// variable `Desetor`): the user types the beginning of the item's code,
// and a double click on the list (or "Seleciona Variável") shows the
// description of the current row.
#pragma once
#include "maptools/SectorDescription.h"

namespace census {

class TDesetor : public SectorDescriptionForm {
public:
    explicit TDesetor(vcl::TComponent* AOwner);
    vcl::TSpeedButton* SpeedButton4; // "Seleciona Variável"

protected:
    QString chosenCode() override;
    bool yMarks2010() const override { return false; }
    bool listUsesPrefix() const override;
    void activated() override;
};

extern TDesetor* Desetor;

} // namespace census
