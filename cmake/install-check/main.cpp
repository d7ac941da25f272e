// Builds a two-node graph with the installed scene-graph library.
#include <zusg/zuSg.h>

#include <cstdio>

int main()
{
    using Qel::Core::zuAdopt;
    using Qel::Sg::zuGroup;
    Qel::libZUSg_zezRegister();
    auto root = zuAdopt(zuGroup::_instantiate());
    auto child = zuAdopt(zuGroup::_instantiate());
    root->appendChild(child.get());
    std::printf("install-check: a group of %d child\n", root->getChildCount());
    return root->getChildCount() == 1 ? 0 : 1;
}
