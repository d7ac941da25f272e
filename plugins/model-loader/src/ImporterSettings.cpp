#include "collada/ImporterSettings.h"

#include <dae/daeElement.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <zucore/zuRegistry.h>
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
    table[kRemoteIpPsx2].onChange = &setPsx2Address;
    table[kRemoteIpXbox].onChange = &setXboxAddress;
    return table;
}

struct SettingsState {
    std::mutex mutex;
    std::vector<UiOption> ui = makeUiTable();
    std::unique_ptr<Qel::Core::zuRegistry> global; // the global settings file, once read
};

SettingsState& state()
{
    static SettingsState s;
    return s;
}

bool validId(int id) { return id >= 0 && id < kUiOptionCount; }

int lastImportPercent = -1;
thread_local double lastImportYield = -1;

} // namespace

UiOption uiOption(int id)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().ui[std::size_t(validId(id) ? id : 0)];
}

QString uiOptionText(int id) { return validId(id) ? uiOption(id).value : QString(); }

int uiOptionInt(int id)
{
    bool ok = false;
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
    if (onChange) onChange(text);
}

void resetUiOptions()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().ui = makeUiTable();
}

bool loadUiOptions(const QString& folder)
{
    setUiOption(kExportedFileName, QString());
    Qel::Core::zuRegistry registry;
    if (!registry.load((folder + QLatin1Char('/') + QLatin1String(kUiSettingsFile)).toUtf8().constData()))
        return false;
    const int section = registry.findSection(kSettingsSection);
    if (section < 0) return false;
    for (int id = 0; id < kUiOptionCount; ++id) {
        const UiOption option = uiOption(id);
        if (!(option.type & kReadFromFile)) continue;
        std::string value;
        if (registry.getValue(section, option.name.toUtf8().constData(), value, ""))
            setUiOption(id, QString::fromUtf8(value.c_str()));
    }
    setUiOption(
        kRemoteIpPsx2,
        QString::fromUtf8(zuImpViewer::getRegistryTargetAddress(zuImpViewer::Psx2DebugStation).c_str()));
    setUiOption(kRemoteIpXbox,
                QString::fromUtf8(zuImpViewer::getRegistryTargetAddress(zuImpViewer::Xbox).c_str()));
    return true;
}

bool loadGlobalOptions(const QString& folder)
{
    auto registry = std::make_unique<Qel::Core::zuRegistry>();
    const bool loaded =
        registry->load((folder + QLatin1Char('/') + QLatin1String(kGlobalSettingsFile)).toUtf8().constData());
    std::lock_guard<std::mutex> lock(state().mutex);
    state().global = std::move(registry);
    return loaded;
}

QString settingsFolder() { return nuvra::System::getInstallDirectory() + QStringLiteral("/morvane"); }

void ensureImporterSettingsLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        loadUiOptions(settingsFolder());
        loadGlobalOptions(settingsFolder());
    });
}

GlobalOption findGlobalOption(int id)
{
    constexpr int count = int(sizeof kGlobalDefaults / sizeof kGlobalDefaults[0]);
    if (id < 0 || id >= count) return {QStringLiteral("ParameterNotFound"), 1, QStringLiteral("0"), count};
    const DefaultOption& d = kGlobalDefaults[id];
    return {QString::fromLatin1(d.name), d.type, QString::fromLatin1(d.value), id};
}

int readGlobalOption(int id)
{
    const GlobalOption option = findGlobalOption(id);
    bool ok = false;
    int result = option.defaultValue.toInt(&ok, 10);
    if (!ok) result = 0;
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().global) {
        const int section = state().global->findSection(kSettingsSection);
        if (section >= 0) state().global->getValue(section, option.name.toUtf8().constData(), result, 0);
    }
    return result;
}

int maxSceneNodes()
{
    int limit = kDefaultMaxSceneNodes;
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().global) {
        const int section = state().global->findSection(kSettingsSection);
        if (section >= 0) state().global->getValue(section, kMaxSceneNodesKey, limit, kDefaultMaxSceneNodes);
    }
    return limit > 0 ? limit : kDefaultMaxSceneNodes;
}

namespace {

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// The global setting in MiB as bytes: its value when it is a positive
// number, else the default.
std::size_t bytesOfMiBSetting(const char* key, double defaultMiB)
{
    double mib = defaultMiB;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().global) {
            const int section = state().global->findSection(kSettingsSection);
            if (section >= 0) state().global->getValue(section, key, mib, defaultMiB);
        }
    }
    if (!(mib > 0)) mib = defaultMiB;
    const double bytes = mib * kBytesPerMiB;
    return bytes >= double(SIZE_MAX) ? SIZE_MAX : std::size_t(bytes);
}

} // namespace

std::size_t maxTextureBytes() { return bytesOfMiBSetting(kMaxTextureMiBKey, kDefaultMaxTextureMiB); }

std::size_t maxDiskCacheFileBytes()
{
    return bytesOfMiBSetting(kMaxDiskCacheFileMiBKey, kDefaultMaxDiskCacheFileMiB);
}

QString mibText(std::size_t bytes)
{
    QString text = QString::number(double(bytes) / kBytesPerMiB, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

int countElements(daeElement* element)
{
    if (!element) return 0;
    int count = 0;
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
    if (percent > lastImportPercent) notices.progress(kPhaseImporting, percent);
    lastImportPercent = percent;
}

} // namespace collada
