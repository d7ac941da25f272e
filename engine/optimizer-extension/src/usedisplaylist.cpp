/*
 * Hands the pass's two switches to the render-list flags of each non-null node it is given,
 * whether they are on or off, and recurses so that nodes below are reached too.
 */
#include <zuoptext/zuUseDisplayList.h>

namespace Qel::OptExtension {

bool zuUseDisplayList::preTraverse()
{
    _nodeType = Qel::Sg::zuGeometry::getClassMetaSafe();
    _exactType = false;
    return true;
}

zuUseDisplayList::GRAPH_TRAVERSAL zuUseDisplayList::dispatch(zuSmartPointer<zuNode>& node)
{
    if (node) {
        node->setFlags(zuNode::USE_RENDER_LIST, _enable);
        node->setFlags(zuNode::USE_RENDER_LIST_DELETE_ORIGINAL, _deleteOriginal);
    }
    return RECURSE_TREE;
}

ZU_CLASS(zuUseDisplayList, Qel::Opt::zuOptTraverseGraph, ZU_CONCRETE, ZU_FIELD(enable).setDefault(true),
         ZU_FIELD(deleteOriginal))

} // namespace Qel::OptExtension
