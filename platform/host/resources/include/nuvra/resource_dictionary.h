#pragma once
// Texture dictionaries: a map from a resource identifier (a reference as a
// model writes it, and the URL of the model it belongs to) to the path or URL
// that stands in for it.
//
// Dictionary entry strings (the text of one entry, also used as the name of
// texture images so that the host can bind them later):
//
//   res:<reference>|<model URL>|<path>
//
// Each of the three fields is escaped: "%" as %25, "|" as %7C, and every
// byte below 0x20 and 0x7F as %XX (upper-case hexadecimal) of its UTF-8
// bytes; everything else stands as it is. An empty model URL means "any
// model". Decoding asks for the prefix, exactly three fields and valid
// escapes of valid UTF-8.
//
// Dictionary text ("textures.txt" of a ".kmz" archive and the like): one
// entry string per line ("\n" or "\r\n"); empty lines and lines starting
// with "#" are skipped, and so are lines that do not decode. When a line
// repeats an identifier, the first one stays.
#include <QString>
#include <map>
#include "nuvra/memory.h"

namespace nuvra {

struct ResourceId {
    QString reference; // as written in the model
    QString modelUrl;  // the model it belongs to; empty for any model

    friend bool operator==(const ResourceId& a, const ResourceId& b)
    {
        return a.reference == b.reference && a.modelUrl == b.modelUrl;
    }
    friend bool operator<(const ResourceId& a, const ResourceId& b)
    {
        if (a.reference != b.reference) return a.reference < b.reference;
        return a.modelUrl < b.modelUrl;
    }
};

class ResourceDictionary : public HostAllocated {
public:
    using Map = std::map<ResourceId, QString>;
    using const_iterator = Map::const_iterator;

    ResourceDictionary() = default;
    virtual ~ResourceDictionary();

    // Adds the entries of a dictionary text; answers how many were added.
    int loadFromString(const QString& text);
    // Adds one entry string; false when it does not decode or its
    // identifier is already present.
    bool insertEntryFromString(const QString& entry);
    // Adds an entry; false (and nothing changes) when the identifier is present.
    bool insert(const ResourceId& id, const QString& path);

    const_iterator find(const ResourceId& id) const { return entries.find(id); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    bool isEmpty() const { return entries.empty(); }
    int size() const { return int(entries.size()); }
    void clear() { entries.clear(); }

    static QString createDictionaryEntryString(const ResourceId& id, const QString& path);
    static bool decodeDictionaryEntryString(const QString& text, ResourceId& id, QString& path);

private:
    Map entries;
};

} // namespace nuvra
