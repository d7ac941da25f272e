// The pass base: every optimization pass derives from zuOptBase. A pass is
// created by class name from a script section, reads its persistent fields
// from that section (autoConfigure) and configures itself (configure), both
// through configureFromScript, and is applied to a scene info (applyInfo) or
// to every info of the loaded file (applyToInfos). The configuration object
// decides where a pass creates objects.
//
// Scene infos and animation databases are optimized (a database through
// the skinned graph of each of its skins); any other info is refused.
#pragma once

#include <zuopt/zuFieldRange.h>
#include <zuopt/zuInterfaced.h>
#include <zusg/zuAnimationDatabase.h>
#include <zusg/zuSceneInfo.h>

#include <span>
#include <string>
#include <vector>

namespace Qel::Core {
class zuLoadContext;
class zuRegistry;
} // namespace Qel::Core

namespace Qel::Opt {

using Qel::Core::zuInfo;
using Qel::Core::zuRegistry;
using Qel::Sg::zuNode;
using Qel::Sg::zuSceneInfo;

class zuOptBase;

class zuOptConfiguration : public zuObject {
    ZU_DECLARE_CLASS(zuOptConfiguration)
public:
    // ---- virtual operation after zuObject's ----
    // The pool in which `pass` creates objects: the default pool.
    virtual zuMemoryPool* getCreationMemoryPool(const zuOptBase* pass) const;
};

class zuOptBase : public zuBase {
    ZU_DECLARE_CLASS(zuOptBase)
public:
    // Keys of a pass section: the pass class and its configuration class.
    static constexpr const char* nameToken = "name";
    static constexpr const char* configurationToken = "conf";

    // ---- virtual operations after zuInterfaced's, in slot order ----
    // A scene info goes to defaultApplySceneInfo, an animation database to
    // defaultApplyAnimationDatabase; any other info: false.
    virtual bool applyInfo(zuInfo* info);
    // Applies the pass to the graph; it may put another root into `root`.
    virtual bool apply(zuSmartPointer<zuNode>& root) = 0;
    // True when the graph holds no zuSegment (or derived) and no node with
    // IS_DYNAMIC; the refusal is printed. True for a null root.
    virtual bool canOptimize(zuNode* root);
    // A scene info: canOptimize of its graph; an animation database: true
    // (its skins are tested one by one); any other info: false.
    virtual bool canOptimize(zuInfo* info);
    // applyInfo on every info of the loaded file that is not disabled and
    // that canOptimize accepts; true when every call was (also for none).
    virtual bool applyToInfos();
    virtual bool configure(int section) = 0;
    // Reads the pass's persistent fields from that section of the script,
    // each within its range of getFieldRanges; always true.
    virtual bool autoConfigure(int section);
    // The one way a pass is configured from a section of its script: its
    // persistent fields read (autoConfigure), then its own configuration
    // (configure), whose answer it gives.
    bool configureFromScript(int section);
    // The ranges of the pass's bounded numeric fields (none by default).
    virtual std::span<const zuFieldRange> getFieldRanges() const { return {}; }
    // Keys of persistent fields that configure reads again in a form of its
    // own (a format's name, "include"): the field reader takes their text
    // when it fits the field and leaves one that does not to configure,
    // without a warning of its own (none by default).
    virtual std::span<const char* const> getOwnKeys() const { return {}; }

    // A number under a key that configure reads itself: false when the key
    // is missing, or (with a warning naming the section, the key, its text
    // and `instead`, what the pass does without it) when its text is not a
    // number within `range`.
    bool readScriptNumber(int section, const char* key, float& out, const zuFieldRange& range,
                          const char* instead);
    // A warning about a key of this pass's section: "[section] key = value "
    // (the key alone when the section does not hold it, or "_key") followed
    // by `what`.
    void warnKey(int section, const char* key, const char* what);

    // Runs the pass for the load `load` (zucore/zuLoadContext.h): on the
    // info (applyInfo), or on every info of the loaded file when `info` is
    // null (applyToInfos). The load is the pass's for the run: isStopped
    // looks at it, and the passes and scripts the pass runs in turn are run
    // for it (runLoad). Putting the load to use on the thread, for what the
    // core's lists, arrays and images count, is left to the load's owner
    // (the optimization manager does it for each pass). Outside loads
    // (zuOutsideLoads), and when applyInfo or apply is called directly, the
    // pass stops at its interface's cancel only.
    bool run(zuInfo* info, Qel::Core::zuLoadContext* load);
    // The same on a graph (apply); it may put another root into `root`.
    bool run(zuSmartPointer<zuNode>& root, Qel::Core::zuLoadContext* load);
    // The load of the run under way (null outside loads and between runs).
    Qel::Core::zuLoadContext* runLoad() const { return _runLoad; }

    // Whether the pass stops where it is: its interface reports a cancel,
    // or the load of its run (run) was canceled or its budget refused a
    // count, so that nothing is built past a refusal. Every long step of a
    // pass looks at it as it goes.
    bool isStopped() const;

    // The configuration's pool for this pass (the default pool without a
    // configuration).
    zuMemoryPool* getCreationMemoryPool() const;
    // The first segment / IS_DYNAMIC node met, without printing.
    static bool hasSegmentNode(zuNode* root);
    static bool hasDynamicNode(zuNode* root);

    zuRegistry* getRegistry() const { return _registry; }
    void setRegistry(zuRegistry* r) { _registry = r; }
    zuOptConfiguration* getConfiguration() const { return _configuration; }
    void setConfiguration(zuOptConfiguration* c) { _configuration = c; }
    zuOptInterface* getInterface() const { return _optInterface; }
    void setInterface(zuOptInterface* i) { _optInterface = i; }

    ZU_FIELD_HANDLE(RawRef, registry);
    ZU_FIELD_HANDLE(ObjectRef, configuration);

private:
    // False (with the message) at the first segment or IS_DYNAMIC node.
    bool hasSegmentOrDynamic(zuNode* root);
    // Runs `apply` with `load` as the run's load, then the one before.
    template <class Apply> bool runFor(Qel::Core::zuLoadContext* load, Apply apply);
    Qel::Core::zuLoadContext* _runLoad = nullptr; // of the run under way; not persistent

protected:
    // The optimization script; the caller keeps it alive for the run.
    zuRegistry* _registry;
    zuSmartPointer<zuOptConfiguration> _configuration;
};

// Runs the pass on the info's scene graph when the pass accepts it and puts
// the (possibly replaced) root back; false without applying otherwise.
bool defaultApplySceneInfo(zuSceneInfo* info, zuOptBase* pass);
// Runs the pass on the skinned graph of every skin of the database that the
// pass accepts, in skin order, and stores each (possibly replaced) root in
// its skin; refused skins and skins without a graph are left alone. True when every run was (also for
// a database without skins).
bool defaultApplyAnimationDatabase(Qel::Sg::zuAnimationDatabase* database, zuOptBase* pass);

// Sets the object's persistent fields from one section of the registry: per
// field the key named like the field, else (for a name starting with '_')
// the key without the underscore. Each value set is echoed through `out`'s
// printf, the echo line ended by a line break when a field was set; then
// each key whose text does not fit its field is named in a warning: a text
// that is not of the field's kind, a negative number for an unsigned
// field, a number that is none of an enumeration's values, or a number
// outside the field's range among `ranges`; a key among `ownKeys` is left to
// the object's own reading instead. Always true.
bool configureFromRegistry(zuObject* object, const zuRegistry* registry, zuInterfaced* out, int section,
                           std::span<const zuFieldRange> ranges = {},
                           std::span<const char* const> ownKeys = {});
// One key into one field; false when the key is missing or the field's kind
// is not read from scripts. A text that does not fit the field (or `range`,
// when given) leaves it as it was: the warning's text goes to `refused`, or
// is printed at once without one; the key counts as handled.
bool configureFieldFromRegistry(const zuRegistry* registry, zuInterfaced* out, const char* key, int section,
                                zuMetaField* field, zuObject* object,
                                std::vector<std::string>* refused = nullptr,
                                const zuFieldRange* range = nullptr);

} // namespace Qel::Opt
