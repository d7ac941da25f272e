#pragma once
// The importer options that the COLLADA import passes consult (inherited
// from the engine's exporter tools), the bounds of one model, the count of
// a document's elements and the import's progress reports.
//
// The options live in "<install>/morvane/": "ImporterUISettings.ini"
// (options whose type has bit 0), read when the plug-in starts, and
// "ImporterGlobalSettings.ini" (the global options and the bounds), read
// again at each use: once per load, whose every step uses the values of that
// reading. Both files keep their keys in the section "Morvane3dsExporter".
// A value that does not fit its setting and a key that is not a setting
// are named in a warning with the file, and what is used instead.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "collada/SettingRules.h"
#include <zucore/zuLoadBudget.h>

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
// The bounds of one model in the global settings file: the scene nodes an
// import may add by using shared nodes at several places (a node shared by
// several parents counted once per parent), the pixels, in MiB, its
// textures may decode to, the size, in MiB, of its disk cache file, and
// what one load may build, in MiB (zuLoadBudget: its documents, scene,
// geometry, images and the places of its shared parts), and the time, in
// seconds, that one load may spend fetching from the web (everything it
// fetches, one after another, within one bound from the load's start).
// Another bound is a rule here, listed in kBoundRules (ImporterSettings.cpp).
constexpr qint64 kMostMiB = qint64(1) << 20; // 1 TiB
constexpr SettingRule kMaxSceneNodesRule{"maxSceneNodes", 1, INT32_MAX, 250000, nullptr};
constexpr SettingRule kMaxTextureMiBRule{"maxTextureMiB", 1, kMostMiB, 512, "MiB"};
constexpr SettingRule kMaxDiskCacheFileMiBRule{"maxDiskCacheFileMiB", 1, kMostMiB, 256, "MiB"};
constexpr SettingRule kMaxModelMiBRule{Qel::Core::zuLoadBudget::kSettingKey, 1, kMostMiB,
                                       qint64(Qel::Core::zuLoadBudget::kDefaultMostMiB), "MiB"};
constexpr qint64 kMostWebSeconds = 24 * 60 * 60;
constexpr SettingRule kMaxWebSecondsRule{"maxWebSeconds", 1, kMostWebSeconds, 120, "seconds"};
constexpr const char* kMaxSceneNodesKey = kMaxSceneNodesRule.key;
constexpr int kDefaultMaxSceneNodes = int(kMaxSceneNodesRule.fallback);
constexpr const char* kMaxTextureMiBKey = kMaxTextureMiBRule.key;
constexpr const char* kMaxDiskCacheFileMiBKey = kMaxDiskCacheFileMiBRule.key;
constexpr const char* kMaxModelMiBKey = kMaxModelMiBRule.key;
constexpr const char* kMaxWebSecondsKey = kMaxWebSecondsRule.key;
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
// stay) when the file or its section is missing. A key that is not an
// option of the table is named in a warning (an engine report).
bool loadUiOptions(const QString& folder);
// The folder of the settings and of the optimization scripts:
// "<install>/morvane".
QString settingsFolder();
// Reads the user-interface options from settingsFolder() unless they were
// read already.
void ensureImporterSettingsLoaded();

// The folder whose "ImporterGlobalSettings.ini" each use reads:
// settingsFolder() until another is set.
QString globalSettingsFolder();
// Reads the global settings from that folder from now on (an empty text:
// settingsFolder() again); false when it holds no such file.
bool setGlobalSettingsFolder(const QString& folder);

// The global settings file as one use read it: the global options and the
// bounds of one model, each value checked against its setting. A missing
// file, section or key gives the defaults without a word; a value refused
// and a key that is not a setting (also one outside the section) each give
// a warning naming the file, the key, the value and what is used instead.
class GlobalSettings {
public:
    // The built-in defaults, without a file.
    GlobalSettings() = default;
    // Reads "ImporterGlobalSettings.ini" of the folder now.
    static GlobalSettings readFrom(const QString& folder);
    // Reads it from globalSettingsFolder() now.
    static GlobalSettings read();

    // The option of the id: its default without the file's section;
    // otherwise the file's value, 0 when the key is missing or its value is
    // not a whole number (as the engine's registry reads an int).
    int option(int id) const;
    // The file's value of a bound when it fits the rule, else its fallback.
    qint64 value(const SettingRule& rule) const;
    int maxSceneNodes() const { return int(value(kMaxSceneNodesRule)); }
    std::size_t maxTextureBytes() const;
    // Sets the load's budget to these settings: the cap of its images'
    // pixels (maxTextureMiB) inside its bound.
    void capTextures(Qel::Core::zuLoadBudget& budget) const;
    std::size_t maxDiskCacheFileBytes() const;
    std::size_t maxModelBytes() const;
    qint64 maxWebSeconds() const { return value(kMaxWebSecondsRule); }
    // One line per value refused and per key that is not a setting.
    const QStringList& warnings() const { return notices; }

private:
    bool sectionRead = false;
    QHash<QString, qint64> values; // by key in lower case: the values taken
    QStringList notices;
};

// The entry of the id, or {"ParameterNotFound", 1, "0", 7}.
GlobalOption findGlobalOption(int id);
// The option of the id as the global settings file says now (the file is
// read again on every call).
int readGlobalOption(int id);

// Bytes as MiB for notices: one decimal, none for whole numbers ("244.1", "512").
QString mibText(std::size_t bytes);

// 1 + the elements below the element (0 for null); no recursion.
int countElements(daeElement* element);
// Forwards a percentage of the import phase when it is greater than the
// last one given (which it becomes in any case); yields at most every 0.1 s.
void reportImportProgress(int percent, ImportNotices& notices);

} // namespace collada
