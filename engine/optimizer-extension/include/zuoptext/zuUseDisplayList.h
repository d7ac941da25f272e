// The display-list pass: marks every geometry node (and derived) for
// rendering through a render list, optionally deleting the original data.
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuUseDisplayList : public Qel::Opt::zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuUseDisplayList)
public:
    using zuOptTraverseGraph::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    bool configure(int) override { return true; }
    // Sets USE_RENDER_LIST to `_enable` and USE_RENDER_LIST_DELETE_ORIGINAL
    // to `_deleteOriginal`.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    // Dispatches on zuGeometry nodes and derived ones.
    bool preTraverse() override;

    bool getEnable() const { return _enable; }
    void setEnable(bool on) { _enable = on; }
    bool getDeleteOriginal() const { return _deleteOriginal; }
    void setDeleteOriginal(bool on) { _deleteOriginal = on; }

    ZU_FIELD_HANDLE(Bool, enable);
    ZU_FIELD_HANDLE(Bool, deleteOriginal);

protected:
    bool _enable;
    bool _deleteOriginal;
};

} // namespace Qel::OptExtension
