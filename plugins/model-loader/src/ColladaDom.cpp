#include "collada/ColladaDom.h"

#include <cstring>
#include <dae/daeDocument.h>
#include <zucore/zuReference.h>

#include "collada/ImportNotices.h"

namespace collada {

ColladaDom::ColladaDom(ImportNotices* sink, Qel::Core::zuLoadContext* context)
    : notices(sink ? sink : &ImportNotices::loaderNotices()), io(notices, context)
{
    dae = std::make_unique<DAE>(nullptr, &io, "1.4.1");
    elements = std::make_unique<DomDatabase>(*dae);
    dae->setDatabase(elements.get());
    // The DAE gives the plug-in its top type but not its database.
    io.setDatabase(elements.get());
    resolver = std::make_unique<XMLResolver>(*dae, io);
}

ColladaDom::~ColladaDom()
{
    resolver.reset();
    // The documents' elements go while their DAE is there; what they took
    // goes back to the load's budget.
    elements->clear();
    io.giveBackDocuments();
    dae.reset();
    elements.reset();
}

daeElement* ColladaDom::load(const std::string& name, const char* bytes)
{
    RoutedReports routing(*notices);
    result = bytes ? io.readDocument(name, bytes, std::strlen(bytes)) : DAE_ERR_BACKEND_IO;
    if (result != DAE_OK) return nullptr;
    daeDocument* document = elements->documentAtLocation(Qel::Core::zuCanonicalLocation(name));
    return document ? document->getDomRoot() : nullptr;
}

} // namespace collada
