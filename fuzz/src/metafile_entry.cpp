// Metafiles (platform/vcl TMetafile): an enhanced or a placeable Windows
// metafile read into a picture, written back in both formats and read
// again. A written file that its own reader refuses is a fault of the
// writer.
#include "fuzz/entries.h"

#include <vcl/metafile.h>

namespace vfuzz {

namespace {

// Writes the picture in `format` and reads it back; the writer may refuse
// a picture the format cannot hold (a Windows metafile's 16-bit
// coordinates), but not what it wrote itself.
std::string roundTrip(const vcl::TMetafile& picture, vcl::TMetafileFormat format)
{
    QByteArray written;
    try {
        written = picture.SaveToBytes(format);
    } catch (const vcl::EInvalidGraphic&) {
        return {};
    }
    try {
        vcl::TMetafile back;
        back.LoadFromBytes(written, QStringLiteral("written"));
    } catch (const vcl::Exception& e) {
        return "the written metafile is refused: " + e.Message().toStdString();
    }
    return {};
}

} // namespace

Outcome readMetafile(std::string_view bytes)
{
    vcl::TMetafile picture;
    try {
        picture.LoadFromBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QStringLiteral("input"));
    } catch (const vcl::Exception& e) {
        return Outcome::refused(e.Message().toStdString());
    }
    (void)picture.Picture().area();
    for (const vcl::TMetafileFormat format :
         {vcl::TMetafileFormat::Placeable, vcl::TMetafileFormat::Enhanced}) {
        const std::string fault = roundTrip(picture, format);
        if (!fault.empty()) return Outcome::faulty(fault);
    }
    return Outcome::ok();
}

} // namespace vfuzz
