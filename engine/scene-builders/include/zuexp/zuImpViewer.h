// The export viewer: the abstract description of a tool that sends a
// written ZUB file to a console target and runs it there. No concrete
// viewer exists in this library: createRef answers null and the registry of
// target addresses keeps nothing.
#pragma once

#include <zuexp/zuImpId.h>

namespace Qel::Exp {

class zuImpViewer : public zuObject {
    ZU_DECLARE_CLASS(zuImpViewer)
public:
    enum CommandType { LOAD_AND_RUN = 0, RESET_STATION = 1 };
    enum TargetType { None = 0, Xbox = 1, Psx2 = 2, Psx2DebugStation = 3, GameCube = 4 };
    enum ToolType { CodeWarrior = 0, SNSytem = 1, Microsoft = 2, Custom = 3 };
    static Qel::Core::zuMetaEnum* getCommandTypeMetaEnum();
    static Qel::Core::zuMetaEnum* getTargetTypeMetaEnum();
    static Qel::Core::zuMetaEnum* getToolTypeMetaEnum();

    void setTargetName(const zuStringRef& s) { _targetName = s; }
    void setZUBFile(const zuStringRef& s) { _zubFileName = s; }
    void setExeFileName(const zuStringRef& s) { _exeFileName = s; }
    void setElfFileName(const zuStringRef& s) { _elfFileName = s; }
    void setHostPath(const zuStringRef& s) { _hostPath = s; }
    const char* getTargetName() const { return _targetName.c_str(); }
    const char* getZUBFile() const { return _zubFileName.c_str(); }
    const char* getExeFileName() const { return _exeFileName.c_str(); }
    const char* getElfFileName() const { return _elfFileName.c_str(); }
    const char* getHostPath() const { return _hostPath.c_str(); }

    // Always null: no viewer for any target and tool.
    static zuSmartPointer<zuImpViewer> createRef(TargetType target, ToolType tool);
    // Always the empty string; the setters keep nothing.
    static zuStringRef getRegistryTargetAddress(TargetType target);
    static void setRegistryTargetAddress(TargetType, const char*) {}
    static void setRegistryTargetType(TargetType) {}
    static TargetType getRegistryTargetType() { return None; }

    ZU_FIELD_HANDLE(String, targetName);
    ZU_FIELD_HANDLE(String, zubFileName);
    ZU_FIELD_HANDLE(String, exeFileName);
    ZU_FIELD_HANDLE(String, elfFileName);
    ZU_FIELD_HANDLE(String, hostPath);

protected:
    // Reports "Export Viewer - " and the message as an error when `ok` is false.
    static void checkError(bool ok, const char* message);

    zuStringRef _targetName;
    zuStringRef _zubFileName;
    zuStringRef _exeFileName;
    zuStringRef _elfFileName;
    zuStringRef _hostPath;
};

} // namespace Qel::Exp
