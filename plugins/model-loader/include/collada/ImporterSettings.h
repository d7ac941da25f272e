#pragma once
// The importer options that the COLLADA import passes consult (inherited
// from the engine's exporter tools), the count of a document's elements and
// the import's progress reports.
//
// The options are read once per process from "<install>/morvane/":
// "ImporterUISettings.ini" (options whose type has bit 0) and
// "ImporterGlobalSettings.ini", both in the section "Morvane3dsExporter".
#include <QString>
#include <cstddef>

class daeElement;

namespace collada {

class ImportNotices;

// Ids of the user-interface options that the import reads.
enum UiOptionId {
    kIncludeMaterial = 7,
    kIncludeNormals = 8,
    kIncludeTextures = 9,
    kIncludeGeometry = 11,
    kIncludeSkinnedMesh = 17,
    kRemoteIpPsx2 = 25,
    kRemoteIpXbox = 26,
    kOptimizer = 28,
    kSaveUnoptimizedReference = 29,
    kOptimizerPsx2 = 30,
    kOptimizerXBox = 31,
    kOptimizerGamecube = 32,
    kOptimizerPc = 33,
    kOptimizerCustom = 34,
    kOptimizationFile = 35,
    kIndexedGeometry = 41,
    kBackFaceCullType = 42,
    kSaveFullZub = 43,
    kSaveMaster = 44,
    kExportedFileName = 45,
    kExtractObject = 47,
    kSaveObjects = 48,
    kObjectPath = 49,
    kExternalizePng = 53,
    kExternalizeTga = 54,
    kUiOptionCount = 64
};
// Bit of an option's type: read from the user-interface settings file.
constexpr int kReadFromFile = 1;
// Id of the global option "reportIndividualExportErrors".
constexpr int kReportIndividualExportErrors = 6;
// The key of the global settings file that bounds the scene nodes an
// import may make (a node shared by several parents counted once per
// parent), and its default.
constexpr const char* kMaxSceneNodesKey = "maxSceneNodes";
constexpr int kDefaultMaxSceneNodes = 250000;
// The keys of the global settings file that bound the pixels one model's
// textures may decode to and the size of one disk cache file, in MiB
// (fractions allowed), and their defaults.
constexpr const char* kMaxTextureMiBKey = "maxTextureMiB";
constexpr double kDefaultMaxTextureMiB = 512;
constexpr const char* kMaxDiskCacheFileMiBKey = "maxDiskCacheFileMiB";
constexpr double kDefaultMaxDiskCacheFileMiB = 256;
constexpr const char* kSettingsSection = "Morvane3dsExporter";
constexpr const char* kUiSettingsFile = "ImporterUISettings.ini";
constexpr const char* kGlobalSettingsFile = "ImporterGlobalSettings.ini";

struct UiOption {
    QString name;
    int type;
    QString value;
    int id;
    void (*onChange)(const QString& value);
};

struct GlobalOption {
    QString name;
    int type;
    QString defaultValue;
    int id;
};

// The option of the id as it stands (the default table's entry 0 for an
// id outside the table).
UiOption uiOption(int id);
QString uiOptionText(int id);
int uiOptionInt(int id); // 0 when the value is not a decimal number
bool uiOptionBool(int id);
void setUiOption(int id, const QString& text);
// Puts every option back to its default.
void resetUiOptions();

// Reads "ImporterUISettings.ini" of the folder: "ExportedFileName" becomes
// empty, the options with the type bit take the file's values, then the
// remote addresses come from the scene builders' viewer. False (the values
// stay) when the file or its section is missing.
bool loadUiOptions(const QString& folder);
// Reads "ImporterGlobalSettings.ini" of the folder for readGlobalOption;
// false when the file is missing (the defaults answer then).
bool loadGlobalOptions(const QString& folder);
// The folder of the settings and of the optimization scripts:
// "<install>/morvane".
QString settingsFolder();
// Loads both files from settingsFolder() the first time it is called.
void ensureImporterSettingsLoaded();

// The entry of the id, or {"ParameterNotFound", 1, "0", 7}.
GlobalOption findGlobalOption(int id);
// The value read from the global settings, else the option's default.
int readGlobalOption(int id);

// The global settings' maxSceneNodes when it is a positive number, else
// kDefaultMaxSceneNodes.
int maxSceneNodes();

// The global settings' maxTextureMiB and maxDiskCacheFileMiB in bytes when
// they are positive numbers, else their defaults.
std::size_t maxTextureBytes();
std::size_t maxDiskCacheFileBytes();
// Bytes as MiB for notices: one decimal, none for whole numbers ("244.1", "512").
QString mibText(std::size_t bytes);

// 1 + the elements below the element (0 for null); no recursion.
int countElements(daeElement* element);
// Forwards a percentage of the import phase when it is greater than the
// last one given (which it becomes in any case); yields at most every 0.1 s.
void reportImportProgress(int percent, ImportNotices& notices);

} // namespace collada
