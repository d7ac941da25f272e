// A plug-in library for the repository tests: registers one class.
#include <zucore/zuCore.h>

namespace plug {

class tpPluginNode : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(tpPluginNode)
public:
    ZU_FIELD_HANDLE(Int, answer);
    int _answer;
};

ZU_CLASS(tpPluginNode, Qel::Core::zuNamedObject, Qel::Core::ZU_CONCRETE, ZU_FIELD(answer).setDefault(42))

void pluginRegister() { tpPluginNode::zezRegister(); }

} // namespace plug

extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    out.adopt(Qel::Core::zuLibrary::_instantiateFromPool(nullptr));
    out->setName("testplugin");
    out->setRegisterFunction(&plug::pluginRegister);
}
