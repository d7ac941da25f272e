// A plug-in for the framework tests, built in variants:
//   PLUGIN_NAME        its name, also the prefix of its component ids
//   TWO_COMPONENTS     registers "<name>.First" and "<name>.Second"
//   CREATOR_REFUSES    its component offers IOther, not ISample
//   NO_OPEN_LIBRARY    exports no OpenLibrary
#include "brundle/plugin.h"
#include "sample.h"

using namespace nuvra::component;

namespace {

int liveObjects = 0;
CloseLogFunction closeLog = nullptr;

struct Sample : ISample, IOther, nuvra::HostAllocated {
    explicit Sample(QString text) : text(std::move(text)) { ++liveObjects; }
    ~Sample() override { --liveObjects; }
    QString hello() override { return text; }
    QString text;
};

#ifdef CREATOR_REFUSES
using Offered = IOther;
#else
using Offered = ISample;
#endif

template <int N> struct Trait {
    using Interface = Offered;
    static const QString& id()
    {
        static const QString text = QStringLiteral(PLUGIN_NAME) + (N == 1 ? ".First" : ".Second");
        return text;
    }
    static const char* interfaceName() { return N == 1 ? "ISample" : "ISampleToo"; }
    static Interface* create() { return new Sample(id()); }
};

} // namespace

BRUNDLE_REGISTER_COMPONENT(Trait<1>)
#ifdef TWO_COMPONENTS
BRUNDLE_REGISTER_COMPONENT(Trait<2>)
#endif

extern "C" __attribute__((visibility("default"))) void setCloseLog(CloseLogFunction log) { closeLog = log; }
extern "C" __attribute__((visibility("default"))) int liveSampleObjects() { return liveObjects; }

#ifndef NO_OPEN_LIBRARY
extern "C" __attribute__((visibility("default"))) ILibrary* OpenLibrary()
{
    Library* library = Library::GetSingleton();
    library->addRef();
    return library;
}
#endif

extern "C" __attribute__((visibility("default"))) void CloseLibrary()
{
    if (closeLog) closeLog(PLUGIN_NAME);
    if (Library* library = Library::sLibrary) library->release();
}
