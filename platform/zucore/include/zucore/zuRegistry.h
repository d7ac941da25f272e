// The settings registry: `.ini` files of sections and keys.
//
// Syntax: "[section]" lines; "key = value" lines (blanks around both are
// trimmed; a value may be quoted with "..." to keep blanks); lines starting
// with ';' or '#' are comments. Section and key names compare without regard
// to case. A key before any section goes into the section "" (index 0 is
// always that unnamed section). A later key of the same name replaces the
// earlier value. List values are separated by commas.
#pragma once

#include <zucore/zuString.h>

#include <atomic>
#include <string>
#include <vector>

namespace Qel::Core {

class zuStringRefList;

class zuRegistry {
public:
    // The predefined sections, created in every registry in this order, so
    // that they have fixed indices (settings of the engine libraries).
    enum PredefinedSection {
        kSectionNone = 0,       // ""
        kSectionCore = 1,       // "Core"
        kSectionMemory = 2,     // "Memory"
        kSectionFiles = 3,      // "Files"
        kSectionSceneGraph = 4, // "SceneGraph" (generateCompileGraphBounds, ...)
        kSectionOptimizer = 5,  // "Optimizer"
        kSectionImages = 6,     // "Images"
        kSectionRender = 7,     // "Render" (maxLightStateCount, use3PassGlossMap, ...)
        kPredefinedCount = 8
    };
    static const char* getPredefinedSectionName(int index);

    zuRegistry();
    // Reads a file and adds its sections (keys merge into existing ones).
    // `prefix` is put in front of every section name read. False when the
    // file cannot be read (the registry is unchanged then): a settings file
    // is a regular file of at most kSettingsFileKind's bytes, read by
    // zuReadNamedFile (zuFiles.h), and getLoadError() says why it was not.
    bool load(const char* path, const char* prefix = "");
    // Why the last load read no file ("Is a directory"); empty
    // when it read one.
    const std::string& getLoadError() const { return _loadError; }
    bool loadFromText(const char* text, const char* prefix = "");
    // Adds every section and key of `other` (its values win).
    void merge(const zuRegistry& other);
    // Writes the registry whole (zuWriteWholeFile); false when it could not.
    bool save(const char* path) const;
    void clear();

    int getSectionCount() const { return int(_sections.size()); }
    const char* getSectionName(int i) const;
    // Index of the section, or -1; with create, a new empty section.
    int findSection(const char* name, bool create = false);
    int findSection(const char* name) const;

    int getKeyCount(int section) const;
    const char* getKeyName(int section, int i) const;
    const char* getKeyValue(int section, int i) const;
    bool hasKey(int section, const char* key) const;
    // Whether the key was looked up (hasKey or getValue) since it was set,
    // so that a reader can name the keys nobody used.
    bool wasKeyRead(int section, int i) const;

    // The texts that getValue takes for each type; false (out unchanged)
    // for a text that does not fit it.
    static bool parseInt(const char* text, int& out);   // a whole number, "true" or "false"
    static bool parseBool(const char* text, bool& out); // true/yes/on, false/no/off or a whole number
    static bool parseNumber(const char* text, double& out);

    // Each answers whether the key exists; `out` gets the value, or the
    // default when the key is missing or its text does not fit the type.
    bool getValue(int section, const char* key, int& out, int def = 0, bool flag = false) const;
    bool getValue(int section, const char* key, bool& out, bool def = false, bool flag = false) const;
    bool getValue(int section, const char* key, float& out, float def = 0.f, bool flag = false) const;
    bool getValue(int section, const char* key, double& out, double def = 0.0, bool flag = false) const;
    bool getValue(int section, const char* key, zuStringObj& out, const char* def = "",
                  bool flag = false) const;
    bool getValue(int section, const char* key, zuStringRef& out, const char* def = "",
                  bool flag = false) const;
    bool getValue(int section, const char* key, std::string& out, const char* def = "",
                  bool flag = false) const;
    bool getValue(int section, const char* key, zuStringRefList* out, bool flag = false) const;
    // By section name.
    template <class T, class D> bool getValue(const char* section, const char* key, T& out, D def) const
    {
        return getValue(findSection(section), key, out, def);
    }

    void setValue(int section, const char* key, const char* value);
    void setValue(int section, const char* key, int value);
    bool removeKey(int section, const char* key);

private:
    struct Key {
        std::string name, value;
        // Set by lookups of a const registry, possibly from several threads.
        mutable std::atomic<bool> read{false};
        Key(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
        Key(const Key& other) : name(other.name), value(other.value), read(other.read.load()) {}
        Key& operator=(const Key& other)
        {
            name = other.name;
            value = other.value;
            read = other.read.load();
            return *this;
        }
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };
    const std::string* find(int section, const char* key) const;
    std::vector<Section> _sections;
    std::string _loadError;
};

} // namespace Qel::Core
