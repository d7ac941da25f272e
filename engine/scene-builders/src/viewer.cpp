/*
 * Supplies the name tables for the viewer's enumerations, its error report and its field
 * registration. Each table getter builds its zuMetaEnum on the first call and hands back the same
 * pointer on later calls. The creation call returns an empty smart pointer for any target and
 * tool, so a caller must test the result before using it.
 */
#include <zuexp/zuImpViewer.h>

#include <zucore/zuReport.h>

namespace Qel::Exp {

using Qel::Core::zuMetaEnum;

zuMetaEnum* zuImpViewer::getCommandTypeMetaEnum()
{
    static const char* const names[] = {"LOAD_AND_RUN", "RESET_STATION"};
    static const int values[] = {0, 1};
    // Names pair with values by position, and the count must equal the length of both arrays.
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("CommandType", names, values, 2);
    return e;
}

zuMetaEnum* zuImpViewer::getTargetTypeMetaEnum()
{
    static const char* const names[] = {"None", "Xbox", "Psx2", "Psx2DebugStation", "GameCube"};
    static const int values[] = {0, 1, 2, 3, 4};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("TargetType", names, values, 5);
    return e;
}

zuMetaEnum* zuImpViewer::getToolTypeMetaEnum()
{
    static const char* const names[] = {"CodeWarrior", "SNSytem", "Microsoft", "Custom"};
    static const int values[] = {0, 1, 2, 3};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ToolType", names, values, 4);
    return e;
}

zuSmartPointer<zuImpViewer> zuImpViewer::createRef(TargetType, ToolType) { return {}; }

zuStringRef zuImpViewer::getRegistryTargetAddress(TargetType) { return zuStringRef(""); }

void zuImpViewer::checkError(bool ok, const char* message)
{
    // A null message becomes empty text because %s needs a valid pointer.
    if (!ok) zuReportError("Export Viewer - %s", message ? message : "");
}

ZU_CLASS(zuImpViewer, zuObject, ZU_ABSTRACT, ZU_FIELD(targetName), ZU_FIELD(zubFileName),
         ZU_FIELD(exeFileName), ZU_FIELD(elfFileName), ZU_FIELD(hostPath))

} // namespace Qel::Exp
