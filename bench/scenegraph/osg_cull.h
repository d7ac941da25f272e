// One OpenSceneGraph cull traversal as the benchmarks' references run it:
// a cull visitor over a state graph and render stage, with a projection and
// an absolute view matrix, near and far planes left as given.
#pragma once

#include <osg/Node>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

namespace osgbench {

struct CullSetup {
    osg::ref_ptr<osgUtil::CullVisitor> cv = new osgUtil::CullVisitor;
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph;
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage;
    osg::ref_ptr<osg::Viewport> viewport;
    osg::ref_ptr<osg::RefMatrix> projection;
    osg::ref_ptr<osg::RefMatrix> view;
    osg::ref_ptr<osg::StateSet> global = new osg::StateSet;

    CullSetup(const osg::Matrix& projectionMatrix, const osg::Matrix& viewMatrix, int cullingMode, int width,
              int height)
        : viewport(new osg::Viewport(0, 0, width, height)), projection(new osg::RefMatrix(projectionMatrix)),
          view(new osg::RefMatrix(viewMatrix))
    {
        cv->setCullingMode(cullingMode);
        cv->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        stage->setViewport(viewport);
    }
    // Empties the last frame's bins and culls `root` into them (not sorted).
    void cull(osg::Node* root)
    {
        cv->reset();
        graph->clean();
        stage->reset();
        cv->setStateGraph(graph);
        cv->setRenderStage(stage);
        cv->pushStateSet(global);
        cv->pushViewport(viewport);
        cv->pushProjectionMatrix(projection);
        cv->pushModelViewMatrix(view, osg::Transform::ABSOLUTE_RF);
        root->accept(*cv);
        cv->popModelViewMatrix();
        cv->popProjectionMatrix();
        cv->popViewport();
        cv->popStateSet();
    }
};

} // namespace osgbench
