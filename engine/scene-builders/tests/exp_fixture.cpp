/*
 * Makes translation matrices and a scene builder that is set as its own root before groups are
 * appended under it in the order given.
 */
#include "exp_fixture.h"

namespace exptest {

zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(x, y, z);
    return m;
}

zuSmartPointer<zuImpSceneGraphBuilder> rootWithGroups(const std::vector<std::string>& names)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    root->setRoot(root);
    for (const std::string& n : names) root->appendChild(make<zuImpGroupBuilder>(n.c_str()));
    return root;
}

} // namespace exptest
