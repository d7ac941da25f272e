// Engine object files (ZUB) through the engine core, with every class that
// the files programs write hold registered as the programs that read them
// register it: the scene graph's, the optimizer's and the host's texture
// attribute (the loader's cache files, zuopt's outputs), and the passes of
// the optimizer's extension library, which both programs load. Each file is read
// as the model loader reads one: for a load of its own (zuLoadContext)
// within a small bound, named as a file in a folder; every ZUB file its
// references name is the input itself (so that a file naming "d/a.zub" and
// "d/b.zub" is a lattice of files as deep as the reader lets files nest),
// every image is one of the size its name says (fuzz_load.h).
#include "fuzz/entries.h"

#include "engine_core.h"
#include "fuzz_load.h"
#include "heap_watch.h"

#include <nuvra/morvaneext/texture_attr.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>
#include <zuopt/zuOpt.h>
#include <zusg/zuSg.h>
#ifdef FUZZ_ZUB_HAS_OPT_EXTENSION
#include <zuoptext/zuOptExtension.h>
#endif

#include <string>
#include <vector>

namespace vfuzz {

namespace {

using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;

// A ZUB file's checksum, and the fewest bytes the reader looks into: magic,
// version, a word and the checksum.
constexpr size_t kZubChecksumBytes = 4;
constexpr size_t kSmallestZub = 16;
// The triangles of one geometry looked at, at most.
constexpr int kTrianglesLookedAt = 1 << 16;

void prepareSceneFiles()
{
    prepareEngineCore();
    static const bool registered = [] {
        Qel::Sg::zuZezRegisterForZUBFiles();
        Qel::libZUOpt_zezRegister();
        nuvra::tnmorvaneext_zezRegister();
#ifdef FUZZ_ZUB_HAS_OPT_EXTENSION
        Qel::zuOptExtensionLibrary_zezRegister();
#endif
        return true;
    }();
    (void)registered;
}

// What a program reads of a model it keeps once the file went: each node's
// parents and whether they hold it, each geometry's triangles and extent.
void useKeptObject(zuObject* o, void*)
{
    if (auto* node = Qel::Sg::zuNode::dynamicCast(o)) {
        for (int i = 0; i < node->getParentCount(); ++i)
            if (Qel::Sg::zuGroup* parent = Qel::Sg::zuGroup::dynamicCast(node->getParent(i)))
                (void)parent->getChild(node);
    }
    if (auto* geometry = Qel::Attrs::zuGeometryAttr::dynamicCast(o)) {
        int corners[3];
        for (int t = 0, n = std::min(geometry->getTriangleCount(), kTrianglesLookedAt); t < n; ++t)
            (void)geometry->getTriangle(t, corners);
        Qel::Math::zuVec3f least, most;
        (void)geometry->getMinMax(least, most);
    }
}

// The bytes of what a file's references reach.
class ServedReferences final : public Qel::Core::zuReferenceReader {
public:
    explicit ServedReferences(const std::string& file) : _file(file) {}
    bool read(const Qel::Core::zuReferenceTarget& target, std::string& bytes, std::string&) override
    {
        const std::string& name = target.member.empty() ? target.path : target.member;
        const bool isZub = name.size() > 4 && name.compare(name.size() - 4, 4, ".zub") == 0;
        bytes = isZub ? _file : servedImage(name);
        return true;
    }

private:
    const std::string& _file;
};

Outcome readSealed(const std::string& sealed, HeapWatch& watch)
{
    Qel::Core::zuLoadContext load(kLoadBoundBytes, "the fuzz load's bound");
    watch.watchRefusal(
        [](const void* budget) { return static_cast<const Qel::Core::zuLoadBudget*>(budget)->refused(); },
        &load.budget());
    load.setOrigin("/fuzz/model.zub");
    const Qel::Core::zuLoadContext::Use counting(&load);
    ServedReferences references(sealed);
    // The roots are kept and the file lets go of the rest, as the programs
    // that read such files do.
    std::vector<zuSmartPointer<zuObject>> kept;
    {
        zuSmartPointer<Qel::Core::zuZUBFile> file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        file->setFileName(load.originLocation().c_str());
        file->setReferenceReader(&references);
        if (file->readFromMemory(sealed.data(), sealed.size(), nullptr, &load) != 1) {
            const std::string error = file->getLastError();
            load.forgetReads();
            watch.watchRefusal(nullptr, nullptr);
            return Outcome::refused(error.empty() ? engineReportOr("file refused without an error") : error);
        }
        for (int i = 0; i < file->getRootCount(); ++i) kept.emplace_back(file->getRoot(i));
    }
    for (const zuSmartPointer<zuObject>& root : kept)
        Qel::Core::zuDirectory::forEachReachable(root, &useKeptObject, nullptr);
    // A graph kept from a file may hold cycles the file could not take
    // apart: its holder lets it go as the core asks for such graphs.
    for (const zuSmartPointer<zuObject>& root : kept) Qel::Core::zuDirectory::releaseGraph(root);
    load.forgetReads();
    watch.watchRefusal(nullptr, nullptr);
    return Outcome::ok();
}

} // namespace

Outcome readZub(std::string_view bytes)
{
    prepareSceneFiles();
    // A ZUB file ends with the checksum of every byte before it: a changed
    // byte anywhere would stop at it, so the last bytes are made that
    // checksum and the changes reach the checks behind it. An input too
    // short to hold a header and a checksum goes as it is.
    std::string sealed(bytes);
    if (sealed.size() >= kSmallestZub) {
        sealed.resize(sealed.size() - kZubChecksumBytes);
        Qel::Core::zuZUBFile::sealWrittenMemory(sealed);
    }
    HeapWatch watch(kLoadMostGrowthBytes);
    const LoadClock clock;
    Outcome outcome = readSealed(sealed, watch);
    if (watch.exceeded()) return Outcome::faulty(watch.exceededText());
    if (watch.grewAfterRefusal()) return Outcome::faulty(watch.grewAfterRefusalText());
    if (clock.exceeded()) return Outcome::faulty(clock.exceededText());
    return outcome;
}

} // namespace vfuzz
