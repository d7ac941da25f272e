// Sector description of the sector clicked on the map (`Ttextosetor`, form
// variable `textosetor`): the caller writes the sector's code into Edit1
// and shows the window, which shows the description at once.
#pragma once
#include "maptools/SectorDescription.h"

namespace census {

class Ttextosetor : public SectorDescriptionForm {
public:
    explicit Ttextosetor(vcl::TComponent* AOwner);

protected:
    QString chosenCode() override;
    bool yMarks2010() const override { return true; }
    bool listUsesPrefix() const override { return false; }
    void activated() override;
};

extern Ttextosetor* textosetor;

} // namespace census
