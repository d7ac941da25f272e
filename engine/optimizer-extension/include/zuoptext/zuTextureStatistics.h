// The texture statistics pass: changes nothing; prints one line per image
// of the scene (size, format, bytes, name) and a total.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuTextureStatistics : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuTextureStatistics)
public:
    bool configure(int) override { return true; }
    // Zeroes the totals and prints the header.
    void preVisit() override;
    // Adds the image to the totals and prints its line.
    void visitor(zuObject* object) override;
    // Prints the total line.
    void postVisit() override;
    zuMetaObject* getVisitedObjectMeta() override;
    // Zeroes both totals.
    void reset();

    bool getUseFullPath() const { return _useFullPath; }
    void setUseFullPath(bool on) { _useFullPath = on; }
    int getTextureTotalSize() const { return _iTextureTotalSize; }
    int getTextureCount() const { return _iTextureCount; }

    ZU_FIELD_HANDLE(Bool, useFullPath);
    ZU_FIELD_HANDLE(Int, iTextureTotalSize);
    ZU_FIELD_HANDLE(Int, iTextureCount);

protected:
    bool _useFullPath;
    int _iTextureTotalSize;
    int _iTextureCount;
};

} // namespace Qel::OptExtension
