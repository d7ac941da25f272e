// A plug-in library for the item registry's tests: one item class,
// "zuTestPlugin" for exactly zuSwitch, with the function "hello".
#include <zuopt/zuOpt.h>

#include <zucore/zuPlugin.h>

#include <string>

namespace Qel::Opt {

class zuTestPluginItem : public zuItemBase {
    ZU_DECLARE_CLASS(zuTestPluginItem)
public:
    zuMetaObject* getInterfacedType() override { return Qel::Sg::zuSwitch::getClassMetaSafe(); }
    bool getRecursiveInterface() override { return false; }
    zuStringRef getInterfaceName() override { return "zuTestPlugin"; }
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override
    {
        const zuInterfaceDeclaration functions[] = {{"hello", &zuTestPluginItem::hello}};
        // The second argument is the length of the array above. Another entry in the array needs
        // it raised as well, since a pointer to the array carries no length.
        return getFunctionsFromArray(functions, 1);
    }
    // "greeting" = "hello " and the container's name.
    virtual zuSmartPointer<zuParameterSet> hello(zuParameterSet*)
    {
        zuParameterSetWrapper out;
        out->setFieldValue("greeting", ("hello " + std::string(_container->getName())).c_str());
        out.succeed();
        return out.getValue();
    }

    // The handle, the ZU_FIELD entry in ZU_CLASS below and the member _container go by the same
    // field name, so rename all three together.
    ZU_FIELD_HANDLE(ObjectRef, container);
    zuSmartPointer<Qel::Sg::zuNode> _container;
};

ZU_CLASS(zuTestPluginItem, zuItemBase, ZU_CONCRETE, ZU_FIELD(container))

} // namespace Qel::Opt

// With C linkage the function's name is exported unmangled, so that a loader can look it up as
// plain "createLibraryObject".
extern "C" void createLibraryObject(Qel::Core::zuSmartPointer<Qel::Core::zuLibrary>& out)
{
    Qel::Core::zuLibrary* library = Qel::Core::zuLibrary::_instantiateFromPool(nullptr);
    // Only the address of the register function is stored here; this function does not register
    // the class itself.
    library->setRegisterFunction(&Qel::Opt::zuTestPluginItem::zezRegister);
    out.adopt(library);
}
