#include <zuopt/zuDefaultManager.h>
#include <zuopt/zuMacroOpt.h>

#include <zucore/zuRegistry.h>

namespace Qel::Opt {

namespace {
// Nested runs now in progress on this thread (a script that runs itself).
thread_local int gMacroDepth = 0;
} // namespace

void zuMacroOpt::userConstruct()
{
    zuOptBase::userConstruct();
    _fileRegistry = new zuRegistry();
}

void zuMacroOpt::userDestruct()
{
    delete _fileRegistry;
    _fileRegistry = nullptr;
    zuOptBase::userDestruct();
}

bool zuMacroOpt::configure(int)
{
    if (_fileName.isEmpty()) {
        printf("File name not set\n");
        return false;
    }
    if (!_fileRegistry) _fileRegistry = new zuRegistry();
    _fileRegistry->clear();
    if (!_fileRegistry->load(_fileName.c_str(), "")) {
        printf("Could not load optimization script\n");
        return false;
    }
    if (static_cast<const zuRegistry*>(_fileRegistry)->findSection(zuOptManager::scriptSectionName) < 0) {
        printf("Invalid optimization script\n");
        return false;
    }
    return true;
}

bool zuMacroOpt::apply(zuSmartPointer<zuNode>& root)
{
    if (!root) return true;
    return runNestedScript([&](zuOptManager* opt) { return opt->apply(root, runLoad()); });
}

bool zuMacroOpt::runNestedScript(const std::function<bool(zuOptManager*)>& run)
{
    if (gMacroDepth >= kMaxNestingDepth) {
        printf("Optimization scripts nested deeper than %d levels: \"%s\" not run\n", kMaxNestingDepth,
               _fileName.c_str());
        return false;
    }
    zuSmartPointer<zuDefaultManager> manager = Qel::Core::zuAdopt(zuDefaultManager::_instantiate());
    manager->setupFromInterfaced(this);
    zuOptManager* opt = manager->getOptManager();
    opt->setRegistry(_fileRegistry);
    ++gMacroDepth;
    bool result = run(opt);
    --gMacroDepth;
    return result;
}

ZU_CLASS(zuMacroOpt, zuOptBase, ZU_CONCRETE, ZU_FIELD(fileName))

} // namespace Qel::Opt
