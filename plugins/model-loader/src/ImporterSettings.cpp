/*
 * Keeps the importer's options in two forms: a table of user options held in memory, and global
 * settings read from a file into a GlobalSettings value. The table and the choice of global folder
 * are shared between threads under the mutex in state(), while a GlobalSettings is a snapshot of
 * its own. Both files are expected to hold their keys in one section, and misplaced or unknown
 * keys lead to warnings or notices, not to a failed read. The option accessors do not load the
 * user file themselves, so ensureImporterSettingsLoaded must run before them if the file's values
 * are to count.
 */
#include "collada/ImporterSettings.h"

#include <dae/daeElement.h>
#include <cstdint>
#include <QFileInfo>
#include <mutex>
#include <vector>
#include <zucore/zuRegistry.h>
#include <zucore/zuReport.h>
#include <zuexp/zuImpViewer.h>

#include "DomAccess.h"
#include "Yield.h"
#include "collada/ImportNotices.h"
#include "collada/LoaderRules.h"
#include "nuvra/system.h"

namespace collada {
namespace {

using Qel::Exp::zuImpViewer;

void setPsx2Address(const QString& value)
{
    // Called as the option's onChange, so an address set in the table also reaches the viewer's
    // registry.
    zuImpViewer::setRegistryTargetAddress(zuImpViewer::Psx2DebugStation, value.toUtf8().constData());
}
void setXboxAddress(const QString& value)
{
    zuImpViewer::setRegistryTargetAddress(zuImpViewer::Xbox, value.toUtf8().constData());
}

struct DefaultOption {
    const char* name;
    int type;
    const char* value;
};

// The rows stand in the order of the option ids, because makeUiTable takes the position as the id.
// A row added or moved here needs the same change in the ids; too few rows would still compile and
// leave options without a name. The number is a set of flags, of which loadUiOptions tests
// kReadFromFile.
const DefaultOption kUiDefaults[kUiOptionCount] = {
    {"Include_Animation", 3, "1"},
    {"Sample_Key_Frame", 3, "0"},
    {"Number_Of_Key_In_Sampled_Animation", 3, "5"},
    {"Animation_Type", 3, "0"},
    {"Dump_Animated_Mesh", 3, "0"},
    {"Number_Of_Frame_In_Dumped_Animated_Mesh", 3, "5"},
    {"Number_Of_The_Static_Frame", 3, "0"},
    {"Include_Material", 3, "1"},
    {"Include_Normals", 3, "1"},
    {"Include_Textures", 3, "1"},
    {"Include_Colors", 3, "1"},
    {"Include_Geometry", 3, "1"},
    {"Include_Camera", 3, "1"},
    {"Include_Light", 3, "1"},
    {"Do_Not_Copy_Instantiate_Mesh", 3, "0"},
    {"Width_Of_Rendered_Procedural_Texmap", 3, "64"},
    {"Height_Of_Rendered_Procedural_Texmap", 3, "64"},
    {"Include_Skinned_Mesh", 3, "1"},
    {"Include_LOD_Mesh", 3, "1"},
    {"Add_Entry_In_ZUB", 3, "0"},
    {"InstanceID", 3, "0"},
    {"Export_PC", 1, "1"},
    {"Export_DisplayPsx2", 1, "0"},
    {"Export_DisplayXbox", 1, "0"},
    {"Export_DisplayGamecube", 1, "0"},
    {"Remote_IP_Psx2", 0, "255.255.255.255"},
    {"Remote_IP_Xbox", 0, "255.255.255.255"},
    {"Remote_IP_Gamecube", 0, "255.255.255.255"},
    {"Optimizer", 3, "1"},
    {"Save_Unoptimized_Reference", 3, "0"},
    {"Optimizer_Psx2", 3, "0"},
    {"Optimizer_XBox", 3, "0"},
    {"Optimizer_Gamecube", 3, "0"},
    {"Optimizer_Pc", 3, "1"},
    {"Optimizer_Custom", 3, "0"},
    {"OptimizationFile", 3, ""},
    {"OptimizationDirectory", 0, ""},
    {"Segment", 3, "0"},
    {"Dynamic", 3, "0"},
    {"Collidable", 3, "1"},
    {"Invisible", 3, "0"},
    {"Indexed_Geometry", 3, "0"},
    {"Back_Face_Cull_Type", 3, "0"},
    {"Save_FullZUB", 3, "1"},
    {"SaveMaster", 3, "1"},
    {"ExportedFileName", 2, ""},
    {"ExportedFileDirectory", 0, ""},
    {"Extract_Object", 3, "1"},
    {"SaveObjects", 3, "1"},
    {"ObjectPath", 3, ""},
    {"Extract_Animation", 3, "1"},
    {"SaveAnimation", 3, "1"},
    {"AnimationPath", 3, ""},
    {"Externalize_Png", 3, "0"},
    {"Externalize_Tga", 3, "0"},
    {"Maximum_Matrix_Per_Triangle", 3, "256"},
    {"Maximum_Matrix_Per_Vertex", 3, "4"},
    {"zuActor", 2, "0"},
    {"actorAnimation", 2, "0"},
    {"zuActorMergeSkins", 3, "0"},
    {"zuLod", 2, "0"},
    {"useLodHysteresis", 2, "0"},
    {"lodDistance", 2, "0"},
    {"lodHysteresis", 2, "0"},
};

// The position is the id that findGlobalOption takes, here 0 to 6, so a change of order changes
// what the ids mean.
const DefaultOption kGlobalDefaults[] = {
    {"disableProgressBarDuringExport", 1, "0"},
    {"forceExportOfUnusedJoint", 1, "0"},
    {"usePhysiqueOffset", 1, "1"},
    {"bindPoseTime", 1, "0"},
    {"forceExportOfBoneGeometry", 1, "0"},
    {"exportActiveViewPort", 1, "0"},
    {"reportIndividualExportErrors", 1, "0"},
};

std::vector<UiOption> makeUiTable()
{
    std::vector<UiOption> table;
    for (int id = 0; id < kUiOptionCount; ++id) {
        const DefaultOption& d = kUiDefaults[id];
        table.push_back({QString::fromLatin1(d.name), d.type, QString::fromLatin1(d.value), id, nullptr});
    }
    // Only these two options act on a change; the others keep the null callback given above.
    table[kRemoteIpPsx2].onChange = &setPsx2Address;
    table[kRemoteIpXbox].onChange = &setXboxAddress;
    return table;
}

constexpr int kGlobalOptionCount = int(sizeof kGlobalDefaults / sizeof kGlobalDefaults[0]);

// The bounds the global settings file holds beside the options.
const SettingRule* const kBoundRules[] = {&kMaxSceneNodesRule, &kMaxTextureMiBRule, &kMaxDiskCacheFileMiBRule,
                                          &kMaxModelMiBRule, &kMaxWebSecondsRule};

struct SettingsState {
    std::mutex mutex;
    std::vector<UiOption> ui = makeUiTable();
    bool uiRead = false;  // under the mutex
    QString globalFolder; // empty: settingsFolder()
};

SettingsState& state()
{
    // Made on the first call, which the language guards against two threads at once. After that,
    // users of the table and the folder must hold the mutex.
    static SettingsState s;
    return s;
}

bool validId(int id) { return id >= 0 && id < kUiOptionCount; }

// Starts below 0 so that a first report of 0 percent counts as an advance.
int lastImportPercent = -1;
thread_local double lastImportYield = -1;

// Lower case is the form in which names are compared and in which global values are stored, so a
// lookup that skips this step would miss them.
QString keyOf(const char* name) { return QString::fromUtf8(name).toLower(); }

bool isOptionName(const QString& key, const DefaultOption* table, int count)
{
    for (int i = 0; i < count; ++i)
        if (key == keyOf(table[i].name)) return true;
    return false;
}

// Each key of the registry outside the settings' section, named in a warning.
void warnOfKeysOutsideTheSection(const Qel::Core::zuRegistry& registry, const QString& path,
                                 QStringList& warnings)
{
    for (int section = 0; section < registry.getSectionCount(); ++section) {
        if (keyOf(registry.getSectionName(section)) == keyOf(kSettingsSection)) continue;
        for (int k = 0; k < registry.getKeyCount(section); ++k)
            warnings << misplacedSettingText(path, QString::fromUtf8(registry.getKeyName(section, k)),
                                             QLatin1String(kSettingsSection));
    }
}

} // namespace

UiOption uiOption(int id)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // An id out of range reads option 0; uiOptionText checks the id first and gives an empty text
    // instead. The option is returned as a copy, so the caller holds nothing that the mutex
    // guards.
    return state().ui[std::size_t(validId(id) ? id : 0)];
}

QString uiOptionText(int id) { return validId(id) ? uiOption(id).value : QString(); }

int uiOptionInt(int id)
{
    bool ok = false;
    // Text that is not a whole number counts as 0: "12" gives 12, while "1.5" and an empty text
    // give 0.
    const int v = uiOptionText(id).toInt(&ok, 10);
    return ok ? v : 0;
}

bool uiOptionBool(int id) { return uiOptionInt(id) != 0; }

void setUiOption(int id, const QString& text)
{
    if (!validId(id)) return;
    void (*onChange)(const QString&) = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().ui[std::size_t(id)].value = text;
        onChange = state().ui[std::size_t(id)].onChange;
    }
    // Called after the lock is released, because a callback that read or set an option would
    // otherwise wait for a mutex its own thread holds.
    if (onChange) onChange(text);
}

void resetUiOptions()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // The table is replaced as a whole, so no onChange runs. uiRead stays as it was, which means
    // that ensureImporterSettingsLoaded does not read the file again after a reset.
    state().ui = makeUiTable();
}

bool loadUiOptions(const QString& folder)
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Set before the file is opened, so a missing or unusable file is not tried again by
        // ensureImporterSettingsLoaded.
        state().uiRead = true;
    }
    // Cleared first, so an earlier export's file name does not survive even when the load fails.
    setUiOption(kExportedFileName, QString());
    Qel::Core::zuRegistry registry;
    const QString path = folder + QLatin1Char('/') + QLatin1String(kUiSettingsFile);
    if (!registry.load(path.toUtf8().constData())) return false;
    QStringList warnings;
    warnOfKeysOutsideTheSection(registry, path, warnings);
    const int section = registry.findSection(kSettingsSection);
    // Without the section the index is negative and the loop does not run, but the warnings about
    // misplaced keys are still given before the function returns false.
    for (int k = 0; section >= 0 && k < registry.getKeyCount(section); ++k) {
        const QString key = QString::fromUtf8(registry.getKeyName(section, k));
        if (!isOptionName(key.toLower(), kUiDefaults, kUiOptionCount))
            warnings << unknownSettingText(path, key);
    }
    for (const QString& warning : warnings) zuReportWarning("%s", warning.toUtf8().constData());
    if (section < 0) return false;
    for (int id = 0; id < kUiOptionCount; ++id) {
        const UiOption option = uiOption(id);
        // An option without the flag keeps its current value even if the file names it.
        if (!(option.type & kReadFromFile)) continue;
        std::string value;
        if (registry.getValue(section, option.name.toUtf8().constData(), value, ""))
            setUiOption(id, QString::fromUtf8(value.c_str()));
    }
    // The two addresses come from the viewer's registry and not from the settings file; their type
    // 0 has no flag set, so the loop above skips them. setUiOption passes the address back to the
    // registry through onChange.
    setUiOption(
        kRemoteIpPsx2,
        QString::fromUtf8(zuImpViewer::getRegistryTargetAddress(zuImpViewer::Psx2DebugStation).c_str()));
    setUiOption(kRemoteIpXbox,
                QString::fromUtf8(zuImpViewer::getRegistryTargetAddress(zuImpViewer::Xbox).c_str()));
    return true;
}

QString settingsFolder() { return nuvra::System::getInstallDirectory() + QStringLiteral("/morvane"); }

void ensureImporterSettingsLoaded()
{
    bool read = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        read = state().uiRead;
    }
    // The load runs outside the lock because loadUiOptions takes the same mutex itself and would
    // block.
    if (!read) loadUiOptions(settingsFolder());
}

QString globalSettingsFolder()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().globalFolder.isEmpty() ? settingsFolder() : state().globalFolder;
}

bool setGlobalSettingsFolder(const QString& folder)
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().globalFolder = folder;
    }
    // The lock must be released by now, since globalSettingsFolder takes it again. An empty folder
    // means settingsFolder(). The new folder stays in force whether or not the file exists there;
    // the result only tells which.
    return QFileInfo::exists(globalSettingsFolder() + QLatin1Char('/') + QLatin1String(kGlobalSettingsFile));
}

GlobalOption findGlobalOption(int id)
{
    // An unknown id gives a placeholder whose default is 0 and whose id is one past the last, here
    // 7, so callers can recognise it.
    if (id < 0 || id >= kGlobalOptionCount)
        return {QStringLiteral("ParameterNotFound"), 1, QStringLiteral("0"), kGlobalOptionCount};
    const DefaultOption& d = kGlobalDefaults[id];
    return {QString::fromLatin1(d.name), d.type, QString::fromLatin1(d.value), id};
}

namespace {

// A global option's text as the engine's registry reads an int (a whole
// number, "true" or "false"); 0 when it does not fit.
ParsedSetting parseGlobalOption(const QString& text)
{
    int value = 0;
    if (Qel::Core::zuRegistry::parseInt(text.toUtf8().constData(), value)) return {value, QString()};
    // Text the registry cannot read goes through parseSetting with the full range of an int, so
    // that readFrom can handle the outcome like that of a bound.
    return parseSetting(text, SettingRule{"", INT32_MIN, INT32_MAX, 0, nullptr});
}

const SettingRule* boundRuleOf(const QString& key)
{
    for (const SettingRule* rule : kBoundRules)
        if (key == keyOf(rule->key)) return rule;
    return nullptr;
}

constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr int kBitsPerMiB = 20;

} // namespace

GlobalSettings GlobalSettings::readFrom(const QString& folder)
{
    GlobalSettings read;
    const QString path = folder + QLatin1Char('/') + QLatin1String(kGlobalSettingsFile);
    Qel::Core::zuRegistry registry;
    if (!registry.load(path.toUtf8().constData())) {
        // A missing file is an ordinary case and leaves no notice; one that exists but does not
        // load is reported.
        if (QFileInfo::exists(path))
            read.notices << unreadableSettingsText(path,
                                                   QString::fromLocal8Bit(registry.getLoadError().c_str()));
        return read;
    }
    warnOfKeysOutsideTheSection(registry, path, read.notices);
    const int section = registry.findSection(kSettingsSection);
    if (section < 0) return read;
    // From here on, options the file leaves out count as 0 and no longer as their defaults; see
    // option().
    read.sectionRead = true;
    for (int k = 0; k < registry.getKeyCount(section); ++k) {
        const QString key = QString::fromUtf8(registry.getKeyName(section, k));
        const QString text = QString::fromUtf8(registry.getKeyValue(section, k));
        ParsedSetting parsed;
        if (const SettingRule* rule = boundRuleOf(key.toLower())) {
            parsed = parseSetting(text, *rule);
        } else if (isOptionName(key.toLower(), kGlobalDefaults, kGlobalOptionCount)) {
            parsed = parseGlobalOption(text);
        } else {
            read.notices << unknownSettingText(path, key);
            continue;
        }
        // A refused value is not stored, so a bound goes back to its rule's fallback and an option
        // to 0. If a key occurs twice, the last accepted value stays.
        if (parsed.accepted())
            read.values.insert(key.toLower(), parsed.value);
        else
            read.notices << refusedSettingText(path, key, text, parsed);
    }
    return read;
}

GlobalSettings GlobalSettings::read() { return readFrom(globalSettingsFolder()); }

int GlobalSettings::option(int id) const
{
    const GlobalOption option = findGlobalOption(id);
    // The built-in defaults apply only when the section was not read. usePhysiqueOffset is 1
    // without a settings file, but 0 when the section exists and does not name it.
    if (!sectionRead) {
        bool ok = false;
        const int value = option.defaultValue.toInt(&ok, 10);
        return ok ? value : 0;
    }
    return int(values.value(option.name.toLower(), 0));
}

qint64 GlobalSettings::value(const SettingRule& rule) const
{
    return values.value(keyOf(rule.key), rule.fallback);
}

std::size_t GlobalSettings::maxTextureBytes() const
{
    // A shift by 20 bits multiplies by 1024 * 1024, so 64 MiB become 67108864 bytes.
    return std::size_t(value(kMaxTextureMiBRule)) << kBitsPerMiB;
}

void GlobalSettings::capTextures(Qel::Core::zuLoadBudget& budget) const
{
    budget.setPartCap(Qel::Core::zuLoadBudget::kPixelBytes, maxTextureBytes(),
                      QStringLiteral("the importer setting %1").arg(kMaxTextureMiBKey).toStdString());
}

std::size_t GlobalSettings::maxDiskCacheFileBytes() const
{
    return std::size_t(value(kMaxDiskCacheFileMiBRule)) << kBitsPerMiB;
}

std::size_t GlobalSettings::maxModelBytes() const
{
    return std::size_t(value(kMaxModelMiBRule)) << kBitsPerMiB;
}

// Reads the file on each call; code that needs several options should keep one GlobalSettings,
// which also gives it values from a single reading.
int readGlobalOption(int id) { return GlobalSettings::read().option(id); }

QString mibText(std::size_t bytes)
{
    QString text = QString::number(double(bytes) / kBytesPerMiB, 'f', 1);
    // Whole numbers lose their decimal: 1048576 bytes give "1" and 1572864 give "1.5".
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

int countElements(daeElement* element)
{
    if (!element) return 0;
    int count = 0;
    // The explicit stack keeps deep documents from using up the call stack. The starting element
    // is counted too, so a childless one gives 1.
    std::vector<daeElement*> pending{element};
    while (!pending.empty()) {
        daeElement* e = pending.back();
        pending.pop_back();
        ++count;
        appendChildElements(e, pending);
    }
    return count;
}

void reportImportProgress(int percent, ImportNotices& notices)
{
    yieldWhenDue(lastImportYield);
    // Only an advance is reported, but the last percent is stored in either case. After 100, a
    // call with 0 reports nothing and a following 1 does, so a new import starts over without a
    // reset.
    if (percent > lastImportPercent) notices.progress(kPhaseImporting, percent);
    lastImportPercent = percent;
}

} // namespace collada
