/*
 * Resolves the URI references of COLLADA documents to DOM elements, in place of the resolvers the
 * DAE had before, which are set aside for as long as this object lives. A reference into its own
 * document is looked up there; a reference elsewhere is first turned into a location relative to
 * the referring document. That document comes from the database if it is already there, and is
 * otherwise read through the plug-in within a limited number of steps from the model's document.
 * Each outcome is stored as the URI's state, and a failure is reported once per URI text.
 */
#include "collada/XMLResolver.h"

#include <cctype>
#include <cstring>
#include <dae.h>
#include <dae/daeDatabase.h>
#include <dae/daeDocument.h>

#include <zucore/zuReference.h>

#include "collada/DomDatabase.h"
#include "collada/DomErrorRouting.h"
#include "collada/ExpatIOPlugin.h"

namespace collada {
namespace {

// "a.dae#roof" gives "a.dae", and "#roof" gives an empty string.
std::string withoutFragment(const std::string& uri)
{
    const std::size_t hash = uri.find('#');
    return hash == std::string::npos ? uri : uri.substr(0, hash);
}

// The text with its %XX escapes decoded: ids as the document writes them
// (the plug-in escapes what the DOM's URI parser refuses).
std::string unescaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is copied as it stands. The
        // casts are needed because isxdigit is undefined for negative char values.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Each escape is decoded once: "%2541" gives "%41", not "A", because the loop goes on
            // after the two digits.
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Expects a bare file name: in a whole path, a dot in a folder name could be taken for the start
// of the extension.
std::string extensionOf(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

// The file name of a path or URL (its query left out).
std::string fileNameOf(const std::string& location)
{
    const std::string path = location.substr(0, location.find('?'));
    return path.substr(path.rfind('/') + 1);
}

// A reference to an element of the document that holds it: a fragment
// alone ("#id"), or nothing.
bool namesItsOwnDocument(const std::string& reference) { return reference.empty() || reference[0] == '#'; }

} // namespace

// Takes over the DAE's resolver list: the present entries are remembered in their order and this
// object becomes the only one.
XMLResolver::XMLResolver(DAE& dae, ExpatIOPlugin& plugin) : daeURIResolver(dae), dae(dae), plugin(plugin)
{
    daeTArray<daeURIResolver*>& list = dae.getURIResolvers().list();
    for (size_t i = 0; i < list.getCount(); ++i) others.push_back(list[i]);
    list.clear();
    list.append(this);
}

// Puts the remembered resolvers back in their order, so the DAE must outlive this object. Clearing
// first also removes this object's own entry.
XMLResolver::~XMLResolver()
{
    daeTArray<daeURIResolver*>& list = dae.getURIResolvers().list();
    list.clear();
    for (daeURIResolver* r : others) list.append(r);
}

bool XMLResolver::isProtocolSupported(const char* protocol)
{
    // Compares prefixes only, so "https" passes as "http". Upper-case protocols do not.
    return protocol && (std::strncmp(protocol, "file", 4) == 0 || std::strncmp(protocol, "http", 4) == 0);
}

bool XMLResolver::isExtensionSupported(const char* extension)
{
    if (!extension) return false;
    // Only the first three characters count, and only these four spellings: "daeX" passes, "Dae"
    // does not.
    for (const char* accepted : {"xml", "XML", "DAE", "dae"})
        if (std::strncmp(extension, accepted, 3) == 0) return true;
    return false;
}

void XMLResolver::failed(const daeURI& uri, int state, bool documentRead, const std::string& whyRefused)
{
    // Set before the check for repeats, so a repeated reference carries its failure too, though it
    // adds no second message.
    const_cast<daeURI&>(uri).setState(daeURI::ResolveState(state));
    if (!reported.insert(uri.str()).second) return;
    domError(unresolvedText(uri, state, documentRead, whyRefused).c_str());
}

std::string XMLResolver::unresolvedText(const daeURI& uri, int state, bool documentRead,
                                        const std::string& whyRefused)
{
    // The reference as the document writes it, and the document.
    const std::string reference =
        Qel::Core::zuShownLocation(unescaped(uri.originalStr().empty() ? uri.str() : uri.originalStr()));
    const daeElement* container = uri.getContainer();
    const daeDocument* document = container ? container->getDocument() : nullptr;
    // Null when the reference has no container or the DAE uses another kind of database; the
    // document's own URI then serves as the location.
    auto* database =
        container ? dynamic_cast<DomDatabase*>(const_cast<daeElement*>(container)->getDAE()->getDatabase())
                  : nullptr;
    std::string where = database ? database->documentLocation(document) : std::string();
    if (where.empty() && document && document->getDocumentURI()) {
        const std::string text = document->getDocumentURI()->str();
        where = cdom::uriToNativePath(text);
        // A URI that gives no native path is shown as it is.
        if (where.empty()) where = text;
    }
    if (where.empty() || state == kStateMissingContainer)
        return "The reference " + reference + " names no document; it is left out.";
    if (!documentRead && !whyRefused.empty())
        return "The reference " + reference + " in " + where + " is refused: it " + whyRefused +
               "; it is left out.";
    if (!documentRead)
        return "The reference " + reference + " in " + where +
               " names a document that is not read; it is left out.";
    return "The reference " + reference + " in " + where + " names no element; it is left out.";
}

// Returns null in two different ways. With `followed` false, automatic loading is off and nothing
// went wrong; with `followed` true it is a failure, and whyRefused holds the reason if there is a
// particular one.
daeDocument* XMLResolver::externalDocument(const daeURI& uri, daeDocument* referring, bool& followed,
                                           std::string& whyRefused)
{
    followed = true;
    auto* db = dynamic_cast<DomDatabase*>(dae.getDatabase());
    if (!db || !referring) return nullptr;
    const Qel::Core::zuReferenceTarget target =
        Qel::Core::zuResolveReference(db->documentLocation(referring), withoutFragment(uri.originalStr()));
    if (target.isRefused()) {
        whyRefused = target.whyRefused;
        return nullptr;
    }
    // Asked before the loading switch, so a document already read is found even with automatic
    // loading off.
    if (daeDocument* known = db->documentAtLocation(target.location)) return known;
    // Without automatic loading the reference is not followed.
    followed = daeURIResolver::getAutoLoadExternalDocuments();
    if (!followed) return nullptr;
    // A document at depth kMostDocumentDepth is still read, but its own references reach only
    // documents already in the database.
    const int depth = db->referenceDepth(referring) + 1;
    if (depth > kMostDocumentDepth) {
        whyRefused = "is more than " + std::to_string(kMostDocumentDepth) +
                     " references away from the model's document";
        return nullptr;
    }
    // The read comes last, so a location with an unsupported extension is not fetched.
    if (!isProtocolSupported(target.isWeb() ? "http" : "file") ||
        !isExtensionSupported(extensionOf(fileNameOf(target.location)).c_str()) ||
        plugin.readExternal(target) != DAE_OK)
        return nullptr;
    // The plug-in returns only a status, so the document is found by its location. Its depth is
    // stored for its own references to count on from: read from a document at depth 2, it gets 3.
    daeDocument* read = db->documentAtLocation(target.location);
    db->setReferenceDepth(read, depth);
    return read;
}

daeElement* XMLResolver::resolveElement(const daeURI& uri)
{
    daeDatabase* db = dae.getDatabase();
    if (!db) return nullptr;
    daeElement* container = uri.getContainer();
    daeDocument* referring = container ? container->getDocument() : nullptr;
    daeDocument* document = nullptr;
    // Decided by the text as written, since the resolved URI of "#id" also names a document.
    if (namesItsOwnDocument(uri.originalStr())) {
        document = referring;
        if (!document) {
            failed(uri, kStateMissingContainer, false);
            return nullptr;
        }
    } else {
        bool followed = true;
        std::string whyRefused;
        document = externalDocument(uri, referring, followed, whyRefused);
        if (!document && !followed) {
            // Not followed: no document is read, and nothing is said.
            const_cast<daeURI&>(uri).setState(daeURI::ResolveState(kStateExternalDocument));
            return nullptr;
        }
        if (!document) {
            failed(uri, kStateIdNotFound, false, whyRefused);
            return nullptr;
        }
    }
    daeElement* element = document ? db->idLookup(uri.id(), document) : nullptr;
    // The id is tried as it stands first, then decoded: "a%20b" is looked up again as "a b".
    if (!element && document && uri.id().find('%') != std::string::npos)
        element = db->idLookup(unescaped(uri.id()), document);
    if (!element) {
        failed(uri, kStateIdNotFound, true);
        return nullptr;
    }
    const_cast<daeURI&>(uri).setState(daeURI::uri_success);
    return element;
}

} // namespace collada
