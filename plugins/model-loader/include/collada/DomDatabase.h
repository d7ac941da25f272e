#pragma once
// The element database of one conversion's DOM: its documents by name, and
// its elements by id and by type. A parse places every element of a
// document once and looks nothing up until it is done, so the database
// keeps no index while elements are placed: the first lookup after a
// change walks the trees of the documents that came since the last lookup
// (each in document order) and adds their ids to the index, so that a load
// that reads document after document does not index the earlier ones again
// (a change to an indexed document makes the index again); lookups by type
// walk the trees. Nothing is allocated per element placed, and freeing the
// documents frees no index entries.
//
// The deprecated counting and listing by name, type and document answer as
// the DOM's own database does for the elements the trees hold.
#include <dae.h>
#include <dae/daeDatabase.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace collada {

class DomDatabase : public daeDatabase {
public:
    explicit DomDatabase(DAE& dae);
    // Frees the documents left: their elements need the DAE, which must
    // still be alive.
    ~DomDatabase() override;
    DomDatabase(const DomDatabase&) = delete;
    DomDatabase& operator=(const DomDatabase&) = delete;

    daeInt setMeta(daeMetaElement* topMeta) override;

    daeInt insertDocument(daeString name, daeElement* dom, daeDocument** document = nullptr,
                          bool zaeRootDocument = false, const std::string& extractedFileURI = "") override;
    daeInt insertDocument(daeString name, daeDocument** document = nullptr) override;
    daeInt createDocument(daeString name, daeElement* dom, daeDocument** document = nullptr,
                          bool zaeRootDocument = false, const std::string& extractedFileURI = "") override;
    daeInt createDocument(daeString name, daeDocument** document = nullptr) override;
    daeInt insertDocument(daeDocument* document) override;
    daeInt removeDocument(daeDocument* document) override;
    daeUInt getDocumentCount() override;
    daeDocument* getDocument(daeUInt index) override;
    // The document whose URI is the name made absolute without its
    // fragment (the name as it is with skipUriNormalization).
    daeDocument* getDocument(daeString name, bool skipUriNormalization = false) override;
    daeString getDocumentName(daeUInt index) override;
    daeBool isDocumentLoaded(daeString name) override;

    daeInt insertElement(daeDocument* document, daeElement* element) override;
    daeInt removeElement(daeDocument* document, daeElement* element) override;
    daeInt changeElementID(daeElement* element, daeString newID) override;
    daeInt changeElementSID(daeElement* element, daeString newSID) override;
    // Frees every document.
    daeInt clear() override;

    // The elements whose id is `id`, documents in the order they came,
    // each in document order.
    std::vector<daeElement*> idLookup(const std::string& id) override;
    void typeLookup(daeInt typeID, std::vector<daeElement*>& matchingElements,
                    daeDocument* doc = nullptr) override;
    // Elements are not looked up by sid here (nor in the DOM's database):
    // the list comes back empty.
    void sidLookup(const std::string& sid, std::vector<daeElement*>& matchingElements,
                   daeDocument* doc = nullptr) override;

    daeUInt getTypeCount() override;
    daeString getTypeName(daeUInt index) override;
    daeUInt getElementCount(daeString name = nullptr, daeString type = nullptr,
                            daeString file = nullptr) override;
    daeInt getElement(daeElement** pElement, daeInt index, daeString name = nullptr, daeString type = nullptr,
                      daeString file = nullptr) override;

    // The location (path or URL, as the loader fetches it) each document
    // was read from: references in a document are resolved against it, not
    // against the DOM's form of its name. Empty for a document without one.
    void setDocumentLocation(const daeDocument* document, const std::string& location);
    std::string documentLocation(const daeDocument* document) const;
    daeDocument* documentAtLocation(const std::string& location) const;
    // The references between the load's first document and the document
    // (0 for one read for no reference).
    void setReferenceDepth(const daeDocument* document, int depth);
    int referenceDepth(const daeDocument* document) const;
    // The location of the document that holds the element, through the
    // database of its DAE when that is a DomDatabase.
    static std::string locationOf(daeElement* element);

private:
    // The elements of the document (every document without one), each
    // tree in document order.
    std::vector<daeElement*> elementsOf(daeDocument* document) const;
    // The elements that match the deprecated query (null keys match all):
    // an id (name), else a type name; in one document (file) or all. With
    // no key, the elements by type name, each type in document order.
    // False when the file names no document.
    bool matching(daeString name, daeString type, daeString file, std::vector<daeElement*>& out);
    const std::unordered_map<std::string, std::vector<daeElement*>>& ids();
    // Indexes and cached lookups are stale after a change of the document
    // (null: of any document).
    void changed(const daeDocument* document);
    void forgetLocation(const daeDocument* document);

    std::vector<daeDocument*> documents;
    std::unordered_map<const daeDocument*, std::string> locations;
    std::unordered_map<const daeDocument*, int> depths;
    // The documents read from each location, in no order.
    std::unordered_map<std::string, std::vector<const daeDocument*>> atLocation;
    daeMetaElement* topMeta = nullptr;
    // The ids of the first indexedUpTo documents (indexedDocuments).
    std::unordered_map<std::string, std::vector<daeElement*>> idIndex;
    std::size_t indexedUpTo = 0;
    std::unordered_set<const daeDocument*> indexedDocuments;
    std::vector<daeString> typeNames; // of getTypeName (the DOM's own strings)
};

} // namespace collada
