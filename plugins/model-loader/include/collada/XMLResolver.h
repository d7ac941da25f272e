#pragma once
// The loader's URI resolver: finds the element a COLLADA reference names,
// in its own document or in an external document fetched through the
// loader's plug-in. An external document is the reference as written
// resolved against the location of the referring document by the one rule
// of references (zuResolveReference: a web document's references stay on
// the web, a local one's inside its folder or archive), with a supported
// protocol and extension, at most kMostDocumentDepth references away from
// the first document (a chain of documents each naming the next, which a
// web server can make as long as it likes, ends there); each is read once,
// and a refused one is reported
// (an error of the DOM, once per reference) and stays unresolved. With the
// DOM's automatic loading off, a document not read yet is not followed and
// nothing is reported.
//
// While it lives, the resolver is the only one of its DAE (the DOM's own
// resolvers would read any file); the destructor puts them back.
#include <dae/daeURI.h>
#include <set>
#include <string>
#include <vector>

class DAE;

namespace collada {

class ExpatIOPlugin;

class XMLResolver : public daeURIResolver {
public:
    // URI states set by the resolver (the DOM's numbering).
    static constexpr int kStateLoaded = 1;
    static constexpr int kStateSuccess = 3;
    static constexpr int kStateIdNotFound = 6;
    static constexpr int kStateMissingContainer = 13;
    static constexpr int kStateExternalDocument = 14;
    // The most references between the first document of a load and a
    // document it reaches (as deep as engine object files may depend on
    // each other).
    static constexpr int kMostDocumentDepth = 32;

    XMLResolver(DAE& dae, ExpatIOPlugin& plugin);
    ~XMLResolver() override;
    XMLResolver(const XMLResolver&) = delete;
    XMLResolver& operator=(const XMLResolver&) = delete;

    daeElement* resolveElement(const daeURI& uri) override;
    daeString getName() override { return "XMLResolver"; }
    // The first four characters are "file" or "http".
    static bool isProtocolSupported(const char* protocol);
    // The first three characters are "xml", "XML", "DAE" or "dae".
    static bool isExtensionSupported(const char* extension);

    // The notice of a reference that stays unresolved (an error of the
    // DOM, code 0 to the observers; the element is left out, the model
    // loads): the reference as the document writes it, the referring
    // document, and why (`documentRead`: its document was read, and holds
    // no element of the reference's id; `whyRefused`, when the rules of
    // references refused the document it names: words that follow "it").
    static std::string unresolvedText(const daeURI& uri, int state, bool documentRead,
                                      const std::string& whyRefused = {});

private:
    // The document a reference to another document names, read when it is
    // not yet; null when it is refused (why in `whyRefused`) or cannot be
    // read. `followed` is false when the DOM's automatic loading of
    // documents is off and the document is not read yet: the reference is
    // not followed.
    daeDocument* externalDocument(const daeURI& uri, daeDocument* referring, bool& followed,
                                  std::string& whyRefused);
    // Sets the state and reports the reference, once per reference, as the
    // DOM's error.
    void failed(const daeURI& uri, int state, bool documentRead, const std::string& whyRefused = {});

    DAE& dae;
    ExpatIOPlugin& plugin;
    std::vector<daeURIResolver*> others; // the DAE's resolvers, put back at the end
    std::set<std::string> reported;      // references reported unresolved, each once
};

} // namespace collada
