#pragma once
// One COLLADA conversion's document object model: a DAE of the 1.4.1
// schema that reads through the loader's expat plug-in, keeps its elements
// in the loader's database and resolves references through the loader's
// resolver, for the load of the context given (zuLoadContext: what it
// parses counts against the load's budget, and the documents it reads for
// references are fetched through the load).
#include <dae.h>
#include <memory>
#include <string>

#include "collada/DomDatabase.h"
#include "collada/ExpatIOPlugin.h"
#include "collada/XMLResolver.h"

namespace collada {

class ImportNotices;

class ColladaDom {
public:
    // The document of the load `context` (zuLoadContext.h): what the parse
    // takes counts against its budget, and its cancel stops the parse;
    // outside loads (zuOutsideLoads) neither.
    ColladaDom(ImportNotices* notices, Qel::Core::zuLoadContext* context);
    ~ColladaDom();
    ColladaDom(const ColladaDom&) = delete;
    ColladaDom& operator=(const ColladaDom&) = delete;

    // Parses the zero-terminated bytes as the document read from `name` (a
    // path or URL, against which its references are resolved); its root
    // element, or null (`lastResult` tells why). The DOM's reports of the
    // parse become failure notices.
    daeElement* load(const std::string& name, const char* bytes);
    daeDatabase* database() { return elements.get(); }
    DAE& object() { return *dae; }
    ExpatIOPlugin& plugin() { return io; }
    daeInt lastResult() const { return result; }

private:
    ImportNotices* notices;
    ExpatIOPlugin io;
    std::unique_ptr<DAE> dae;
    std::unique_ptr<DomDatabase> elements;
    std::unique_ptr<XMLResolver> resolver;
    daeInt result = DAE_OK;
};

} // namespace collada
