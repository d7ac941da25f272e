#include "nuvra/library.h"
#include "nuvra/vorn_recording.h"

#include <gtest/gtest.h>

using namespace nuvra::vorn;

namespace {

// Draws a line and a text in the middle of the view.
struct Cross : IHUDRenderer {
    void draw(HUDDrawContext& c) override
    {
        // Kept so the test can check that the viewport width reached the renderer.
        seenWidth = c.viewportWidth;
        c.canvas->setLineStyle(2.0, true);
        c.canvas->drawLine(-0.1, 0, 0xff00ff00u, 0.1, 0, 0xff00ff00u);
        c.canvas->drawText(0, 0.2, 0xffffffffu, "HDG", 1, 0.f);
    }
    int seenWidth = 0;
};

} // namespace

TEST(VornStandIn, HandsOutARecordingEngineThatPluginsCanDriveAndTestsRead)
{
    nuvra::Library lib(TEST_LIBRARY_DIR "/libvorn.so");
    ASSERT_TRUE(lib.load(false));
    auto loadAPI = reinterpret_cast<int (*)(API**)>(lib.resolve("loadAPI"));
    auto releaseAPI = reinterpret_cast<int (*)()>(lib.resolve("releaseAPI"));
    ASSERT_TRUE(loadAPI && releaseAPI);

    API* api = nullptr;
    ASSERT_EQ(loadAPI(&api), 0);
    // Gets back the recording engine behind the interface, which exposes its fields to the test.
    RecordingEngine* engine = RecordingEngine::from(api);
    EXPECT_EQ(engine->loads, 1);

    engine->terrain = [](double lat, double lon) { return (lat + lon) / 1e6; };
    EXPECT_DOUBLE_EQ(api->getView()->getTerrainHeight(10, 20), 30 / 1e6);
    int x, y, w, h;
    EXPECT_EQ(api->getView()->queryViewport(x, y, w, h), 0);
    EXPECT_EQ(w, 800);

    Cross cross;
    EXPECT_TRUE(api->getView()->addHUDRenderer(&cross));
    // A second registration is refused, so one frame draws the cross once.
    EXPECT_FALSE(api->getView()->addHUDRenderer(&cross));
    RecordingCanvas canvas;
    engine->drawFrame(canvas);
    EXPECT_EQ(cross.seenWidth, 800);
    // Style, line and text, in that order, which puts the text at index 2.
    ASSERT_EQ(canvas.calls.size(), 3u);
    EXPECT_EQ(canvas.count(RecordingCanvas::Call::Line), 1);
    EXPECT_EQ(canvas.calls[2].text, "HDG");
    EXPECT_TRUE(api->getView()->removeHUDRenderer(&cross));
    EXPECT_TRUE(engine->renderers.empty());

    api->getAppWindow()->setText("Flight");
    EXPECT_EQ(engine->windowText, "Flight");
    EXPECT_EQ(releaseAPI(), 0);
    EXPECT_NE(releaseAPI(), 0) << "nothing left to give back";
}
