// A host program built against an installed engine: builds a two-node graph
// with the scene-graph library and, given a file the model loader wrote (a
// disk cache file), reads it the way the top README says.
#include <nuvra/morvaneext/texture_attr.h>
#include <zucore/zuDirectory.h>
#include <zusg/zuSg.h>

#include <cstdio>

namespace {

int buildGroup()
{
    using Qel::Core::zuAdopt;
    using Qel::Sg::zuGroup;
    auto root = zuAdopt(zuGroup::_instantiate());
    auto child = zuAdopt(zuGroup::_instantiate());
    root->appendChild(child.get());
    std::printf("install-check: a group of %d child\n", root->getChildCount());
    return root->getChildCount() == 1 ? 0 : 1;
}

// The scene the file holds: its nodes' presence and its textures, those
// bound to the host's texture resources counted apart.
int readLoaderFile(const char* path)
{
    using Qel::Sg::zuSceneInfo;
    auto file = Qel::Core::zuAdopt(Qel::Core::zuZUBFile::_instantiate());
    if (file->read(path, zuSceneInfo::getClassMetaSafe()) != 1) {
        std::printf("install-check: %s does not read: %s\n", path, file->getLastError());
        return 1;
    }
    if (!file->wasReadWhole()) {
        std::printf("install-check: %s did not read whole\n", path);
        return 1;
    }
    Qel::Core::zuInfoList* infos = file->getInfoList();
    for (int i = 0; infos && i < infos->getCount(); ++i) {
        zuSceneInfo* scene = zuSceneInfo::dynamicCast(infos->get(i));
        if (!scene || !scene->getSceneGraph()) continue;
        Qel::Attrs::zuTextureList* textures = scene->getTextures();
        const int count = textures ? textures->getCount() : 0;
        int hosts = 0;
        for (int k = 0; k < count; ++k)
            hosts += nuvra::morvaneext::TNTextureAttr::dynamicCast(textures->get(k)) != nullptr;
        std::printf("install-check: a scene of %d textures, %d of the host\n", count, hosts);
        return 0;
    }
    std::printf("install-check: %s holds no scene\n", path);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything a file of the engine or of the model loader may hold.
    Qel::Sg::zuZezRegisterForZUBFiles();
    nuvra::tnmorvaneext_zezRegister();
    int failures = buildGroup();
    for (int i = 1; i < argc; ++i) failures += readLoaderFile(argv[i]);
    return failures == 0 ? 0 : 1;
}
