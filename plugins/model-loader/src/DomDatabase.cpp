/*
 * Holds the loaded documents in order of insertion, owns them, and answers queries about their
 * elements by walking the element trees. Lookups by id are the exception: they use an index that
 * ids() extends lazily, one document at a time. Inserting or removing a document or element, or
 * changing an id, goes through changed(), which decides whether that index may stay. Locations and
 * reference depths are kept beside the documents under the document's pointer, so they must be
 * dropped before the document is deleted.
 */
#include "collada/DomDatabase.h"

#include <algorithm>
#include <cstring>
#include <dae/daeDocument.h>
#include <dae/daeElement.h>
#include <dae/daeErrorHandler.h>
#include <dae/daeMetaElement.h>
#include <dae/daeRawResolver.h>
#include <dae/daeSIDResolver.h>
#include <dae/daeURI.h>

#include "collada/DomChildren.h"

namespace collada {
namespace {

// Appends the tree below `root` (itself first), in document order.
void appendTree(daeElement* root, std::vector<daeElement*>& out)
{
    if (!root) return;
    // An explicit stack instead of recursion, so that a deeply nested document can't exhaust the
    // call stack.
    std::vector<daeElement*> pending{root};
    while (!pending.empty()) {
        daeElement* element = pending.back();
        pending.pop_back();
        out.push_back(element);
        // The children go on the stack last first, so that the first comes
        // off first.
        const std::size_t first = pending.size();
        appendChildElements(element, pending);
        // Only the children just added are turned round; siblings of earlier levels stay below
        // them. For a root R with children A and B, where A holds A1, the stack becomes B, A, and
        // the output is R, A, A1, B.
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    }
}

// A null text equals nothing, not even another null, so elements without an id never match.
bool sameText(daeString a, daeString b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

DomDatabase::DomDatabase(DAE& dae) : daeDatabase(dae) {}

DomDatabase::~DomDatabase()
{
    for (daeDocument* document : documents) delete document;
}

// The type given here is the one createDocument() makes a root element of when the caller brings
// none.
daeInt DomDatabase::setMeta(daeMetaElement* meta)
{
    topMeta = meta;
    return DAE_OK;
}

// ---- documents --------------------------------------------------------------------------------

daeInt DomDatabase::insertDocument(daeString name, daeElement* dom, daeDocument** document,
                                   bool zaeRootDocument, const std::string& extractedFileURI)
{
    return createDocument(name, dom, document, zaeRootDocument, extractedFileURI);
}

daeInt DomDatabase::insertDocument(daeString name, daeDocument** document)
{
    return createDocument(name, document);
}

daeInt DomDatabase::createDocument(daeString name, daeElement* dom, daeDocument** document,
                                   bool zaeRootDocument, const std::string& extractedFileURI)
{
    if (document) *document = nullptr;
    if (!name || !dom) return DAE_ERR_INVALID_CALL;
    // Checked before anything is allocated, so a name already taken leaves the list and the index
    // as they were.
    if (isDocumentLoaded(name)) return DAE_ERR_COLLECTION_ALREADY_EXISTS;
    auto* made = new daeDocument(dae, zaeRootDocument, extractedFileURI);
    made->getDocumentURI()->setURI(name);
    made->setDomRoot(dom);
    documents.push_back(made);
    // The new document is not in the index yet, so the index survives and the next id lookup adds
    // this document's ids to it.
    changed(made);
    if (document) *document = made;
    return DAE_OK;
}

daeInt DomDatabase::createDocument(daeString name, daeDocument** document)
{
    if (!topMeta) {
        if (document) *document = nullptr;
        return DAE_ERR_INVALID_CALL;
    }
    // The reference keeps the new root alive until a document holds it; if the name is refused,
    // the root goes with the reference.
    daeElementRef root = topMeta->create();
    if (!root) {
        if (document) *document = nullptr;
        return DAE_ERR_INVALID_CALL;
    }
    return createDocument(name, root, document);
}

daeInt DomDatabase::insertDocument(daeDocument* document)
{
    if (!document) return DAE_ERR_INVALID_CALL;
    // From here on the database owns the document and deletes it, on removal, in clear() or in the
    // destructor.
    documents.push_back(document);
    changed(document);
    return DAE_OK;
}

daeInt DomDatabase::removeDocument(daeDocument* document)
{
    const auto found = std::find(documents.begin(), documents.end(), document);
    if (found == documents.end()) return DAE_ERR_COLLECTION_DOES_NOT_EXIST;
    documents.erase(found);
    // Both maps are keyed by the pointer. An entry left behind could be taken for that of a later
    // document allocated at the same address.
    forgetLocation(document);
    depths.erase(document);
    // The index holds bare element pointers and counts documents by place. Removal frees the
    // former and shifts the latter, so the whole index goes before the document does.
    changed(nullptr);
    delete document;
    return DAE_OK;
}

void DomDatabase::setDocumentLocation(const daeDocument* document, const std::string& location)
{
    if (!document) return;
    // Leaves the list of the old location first; otherwise a document given a second location
    // would be found under both.
    forgetLocation(document);
    locations[document] = location;
    // An empty location is remembered for the document but not listed, so documents without one
    // are never found as sharing a place.
    if (!location.empty()) atLocation[location].push_back(document);
}

void DomDatabase::forgetLocation(const daeDocument* document)
{
    const auto found = locations.find(document);
    if (found == locations.end()) return;
    const auto holders = atLocation.find(found->second);
    if (holders != atLocation.end()) {
        std::vector<const daeDocument*>& list = holders->second;
        list.erase(std::remove(list.begin(), list.end(), document), list.end());
        if (list.empty()) atLocation.erase(holders);
    }
    locations.erase(found);
}

std::string DomDatabase::documentLocation(const daeDocument* document) const
{
    const auto found = locations.find(document);
    return found == locations.end() ? std::string() : found->second;
}

void DomDatabase::setReferenceDepth(const daeDocument* document, int depth)
{
    if (document) depths[document] = depth;
}

int DomDatabase::referenceDepth(const daeDocument* document) const
{
    const auto found = depths.find(document);
    return found == depths.end() ? 0 : found->second;
}

daeDocument* DomDatabase::documentAtLocation(const std::string& location) const
{
    const auto found = location.empty() ? atLocation.end() : atLocation.find(location);
    if (found == atLocation.end()) return nullptr;
    if (found->second.size() == 1) return const_cast<daeDocument*>(found->second.front());
    // The document that came first of those read from there.
    const daeDocument* first = nullptr;
    // Starts one past the last place, which is also the place std::find gives a document not in
    // the list, so such a holder is never chosen. With documents A, B, C and holders C, B, the
    // place goes from 3 to 2 to 1, and B is returned.
    std::size_t firstPlace = documents.size();
    for (const daeDocument* document : found->second) {
        const auto place =
            std::size_t(std::find(documents.begin(), documents.end(), document) - documents.begin());
        if (place < firstPlace) {
            firstPlace = place;
            first = document;
        }
    }
    return first ? documents[firstPlace] : nullptr;
}

// Gives an empty text for a null element, one outside a document, or one whose DAE uses another
// kind of database.
std::string DomDatabase::locationOf(daeElement* element)
{
    daeDocument* document = element ? element->getDocument() : nullptr;
    DAE* dae = element ? element->getDAE() : nullptr;
    auto* database = dae ? dynamic_cast<DomDatabase*>(dae->getDatabase()) : nullptr;
    return database ? database->documentLocation(document) : std::string();
}

daeUInt DomDatabase::getDocumentCount() { return daeUInt(documents.size()); }

daeDocument* DomDatabase::getDocument(daeUInt index)
{
    return index < documents.size() ? documents[index] : nullptr;
}

daeDocument* DomDatabase::getDocument(daeString name, bool skipUriNormalization)
{
    if (!name) return nullptr;
    // Document URIs are compared as normalized text, so the name is normalized the same way unless
    // the caller says it already is.
    const std::string wanted = skipUriNormalization ? std::string(name) : daeURI(dae, name, true).str();
    for (daeDocument* document : documents)
        if (document->getDocumentURI()->str() == wanted) return document;
    return nullptr;
}

daeString DomDatabase::getDocumentName(daeUInt index)
{
    daeDocument* document = getDocument(index);
    return document ? document->getDocumentURI()->getURI() : nullptr;
}

daeBool DomDatabase::isDocumentLoaded(daeString name) { return getDocument(name) != nullptr; }

daeInt DomDatabase::clear()
{
    std::vector<daeDocument*> freed;
    // The list is emptied before the documents are deleted, so nothing reached during their
    // destruction can find a half-freed document through it.
    freed.swap(documents);
    locations.clear();
    atLocation.clear();
    depths.clear();
    changed(nullptr);
    for (daeDocument* document : freed) delete document;
    // The raw resolver caches pointers to elements, which the deletions above may have freed.
    dae.getRawRefCache().clear();
    return DAE_OK;
}

// ---- elements ---------------------------------------------------------------------------------

void DomDatabase::changed(const daeDocument* document)
{
    // A document not indexed yet changes nothing indexed; any other change
    // (or one of no known document) makes the index be made again.
    if (!document || indexedDocuments.count(document) > 0) {
        idIndex.clear();
        indexedDocuments.clear();
        // Sends ids() back to the first document. With four documents, a change in an indexed one
        // makes the next lookup walk all four, while a newly inserted fifth costs only its own
        // walk.
        indexedUpTo = 0;
    }
    // Sid references resolved before may name other elements now.
    dae.getSidRefCache().clear();
}

daeInt DomDatabase::insertElement(daeDocument* document, daeElement* element)
{
    if (!element) return DAE_ERR_INVALID_CALL;
    changed(document);
    return DAE_OK;
}

daeInt DomDatabase::removeElement(daeDocument* document, daeElement* element)
{
    if (!element) return DAE_ERR_INVALID_CALL;
    changed(document);
    return DAE_OK;
}

// The new id isn't needed: the index is only dropped here, and ids() reads each id from its
// element when it is made again.
daeInt DomDatabase::changeElementID(daeElement* element, daeString)
{
    if (!element) return DAE_ERR_INVALID_CALL;
    changed(element->getDocument());
    return DAE_OK;
}

daeInt DomDatabase::changeElementSID(daeElement*, daeString) { return DAE_OK; }

// Null means all documents, one after another in insertion order; a document the database does not
// hold gives an empty list.
std::vector<daeElement*> DomDatabase::elementsOf(daeDocument* document) const
{
    std::vector<daeElement*> out;
    for (daeDocument* each : documents)
        if (!document || each == document) appendTree(each->getDomRoot(), out);
    return out;
}

const std::unordered_map<std::string, std::vector<daeElement*>>& DomDatabase::ids()
{
    // The documents that came since the index was made are added after
    // those it holds, so that a lookup costs what the new documents hold,
    // not every document again.
    for (; indexedUpTo < documents.size(); ++indexedUpTo) {
        daeDocument* document = documents[indexedUpTo];
        std::vector<daeElement*> elements;
        appendTree(document->getDomRoot(), elements);
        // Elements sharing an id are all kept, in document order within a file and insertion order
        // across files. Those without an id are left out.
        for (daeElement* element : elements)
            if (daeString id = element->getID()) idIndex[id].push_back(element);
        indexedDocuments.insert(document);
    }
    return idIndex;
}

// Returns a copy, so the caller's list outlasts a change that clears the index; the elements in it
// are still not owned.
std::vector<daeElement*> DomDatabase::idLookup(const std::string& id)
{
    const auto& index = ids();
    const auto found = index.find(id);
    return found == index.end() ? std::vector<daeElement*>() : found->second;
}

// There is no index of types, so each call walks the whole tree of the document, or of all of them
// when `doc` is null.
void DomDatabase::typeLookup(daeInt typeID, std::vector<daeElement*>& matchingElements, daeDocument* doc)
{
    matchingElements.clear();
    for (daeElement* element : elementsOf(doc))
        if (element->typeID() == typeID) matchingElements.push_back(element);
}

void DomDatabase::sidLookup(const std::string&, std::vector<daeElement*>& matchingElements, daeDocument*)
{
    matchingElements.clear();
}

// ---- deprecated queries -----------------------------------------------------------------------

daeUInt DomDatabase::getTypeCount()
{
    typeNames.clear();
    for (daeElement* element : elementsOf(nullptr)) typeNames.push_back(element->getTypeName());
    // Sorted so that equal names become neighbours, as std::unique needs. Elements of types node,
    // geometry, node leave geometry, node and a count of 2.
    std::sort(typeNames.begin(), typeNames.end(),
              [](daeString a, daeString b) { return std::strcmp(a, b) < 0; });
    typeNames.erase(std::unique(typeNames.begin(), typeNames.end(), sameText), typeNames.end());
    return daeUInt(typeNames.size());
}

daeString DomDatabase::getTypeName(daeUInt index)
{
    // The names are gathered afresh on each call, so the index counts in the sorted list of the
    // present elements, and a loop over all names walks the trees once per name.
    getTypeCount();
    return index < typeNames.size() ? typeNames[index] : nullptr;
}

// The id in `name` wins over `type`, which is ignored when both are given. False means only that
// `file` is not loaded; a query that finds nothing returns true with an empty list.
bool DomDatabase::matching(daeString name, daeString type, daeString file, std::vector<daeElement*>& out)
{
    out.clear();
    daeDocument* document = nullptr;
    if (file) {
        document = getDocument(daeURI(dae, file, true).getURI());
        if (!document) return false;
    }
    std::vector<daeElement*> all = elementsOf(document);
    if (name) {
        for (daeElement* element : all)
            if (sameText(element->getID(), name)) out.push_back(element);
    } else if (type) {
        for (daeElement* element : all)
            if (sameText(element->getTypeName(), type)) out.push_back(element);
    } else {
        out = std::move(all);
        // A stable sort keeps elements of one type in document order, so an index names the same
        // element from call to call while the documents are unchanged.
        std::stable_sort(out.begin(), out.end(), [](daeElement* a, daeElement* b) {
            return std::strcmp(a->getTypeName(), b->getTypeName()) < 0;
        });
    }
    return true;
}

daeUInt DomDatabase::getElementCount(daeString name, daeString type, daeString file)
{
    std::vector<daeElement*> found;
    return matching(name, type, file, found) ? daeUInt(found.size()) : 0;
}

// Runs the whole query for each index. An unloaded file and an index past the matches give
// different error codes, and `*pElement` is null in both cases.
daeInt DomDatabase::getElement(daeElement** pElement, daeInt index, daeString name, daeString type,
                               daeString file)
{
    if (pElement) *pElement = nullptr;
    if (!pElement || index < 0) return DAE_ERR_QUERY_NO_MATCH;
    std::vector<daeElement*> found;
    if (!matching(name, type, file, found)) return DAE_ERR_COLLECTION_DOES_NOT_EXIST;
    if (std::size_t(index) >= found.size()) return DAE_ERR_QUERY_NO_MATCH;
    *pElement = found[std::size_t(index)];
    return DAE_OK;
}

} // namespace collada
