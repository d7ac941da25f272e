/*
 * Records what plug-ins draw and set, and answers them with values a test has put in public
 * fields. One RecordingEngine object is the API, view, window, simulator host and camera at once,
 * so its getters return the object itself under another interface. drawFrame hands a canvas to the
 * registered renderers; when that is a RecordingCanvas, it appends one Call per operation, in
 * order.
 */
#pragma once
// A recording stand-in of the low-level engine for tests: the engine
// library built from stubs/vorn_stub.cpp hands out a RecordingEngine, and
// a test reaches it with RecordingEngine::from(api) to script the view and
// read back what plug-ins did. RecordingCanvas records HUD drawing.
#include "nuvra/vorn.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace nuvra::vorn {

class RecordingCanvas : public HUDCanvas {
public:
    // One record serves every kind, and fields a kind does not use stay empty, 0 or identity. A
    // line stores 4 numbers and 2 colours, a triangle 6 and 3, a text its x, y and rotation with 1
    // colour.
    struct Call {
        enum Kind { Line, Triangle, Text, Transform, LineStyle, ResetTransform } kind;
        std::vector<double> numbers; // coordinates, widths, rotation
        std::vector<std::uint32_t> colours;
        QString text;
        int flags = 0;
        Mat4d transform;
    };

    void drawLine(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1) override
    {
        calls.push_back({Call::Line, {x0, y0, x1, y1}, {c0, c1}, {}, 0, {}});
    }
    void drawTriangle(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1,
                      double x2, double y2, std::uint32_t c2) override
    {
        calls.push_back({Call::Triangle, {x0, y0, x1, y1, x2, y2}, {c0, c1, c2}, {}, 0, {}});
    }
    void drawText(double x, double y, std::uint32_t colour, const QString& text, int flags,
                  float rotationDegrees) override
    {
        calls.push_back({Call::Text, {x, y, rotationDegrees}, {colour}, text, flags, {}});
    }
    void setTransform(const Mat4d& transform) override
    {
        calls.push_back({Call::Transform, {}, {}, {}, 0, transform});
    }
    void setLineStyle(double width, bool smooth) override
    {
        // The flag is kept as a number: width 2 with smoothing on gives {2, 1}.
        calls.push_back({Call::LineStyle, {width, smooth ? 1.0 : 0.0}, {}, {}, 0, {}});
    }
    void resetTransform() override { calls.push_back({Call::ResetTransform, {}, {}, {}, 0, {}}); }

    int count(Call::Kind kind) const
    {
        return int(
            std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
    }

    std::vector<Call> calls;
};

class RecordingEngine : public API, public View, public AppWindow, public SimulatorHost, public Camera {
public:
    // The cast is unchecked, so api must really point to a RecordingEngine.
    static RecordingEngine* from(API* api) { return static_cast<RecordingEngine*>(api); }

    View* getView() override { return this; }
    AppWindow* getAppWindow() override { return this; }
    SimulatorHost* getSimulatorHost() override { return this; }

    // View
    bool addHUDRenderer(IHUDRenderer* r) override
    {
        // Null and an already registered renderer are refused, so each is drawn once a frame and
        // one removal is enough.
        if (!r || std::find(renderers.begin(), renderers.end(), r) != renderers.end()) return false;
        renderers.push_back(r);
        return true;
    }
    bool removeHUDRenderer(IHUDRenderer* r) override
    {
        auto it = std::find(renderers.begin(), renderers.end(), r);
        if (it == renderers.end()) return false;
        renderers.erase(it);
        return true;
    }
    double getTerrainHeight(double latitudeDegrees, double longitudeDegrees) override
    {
        // With no terrain function set the ground is at height 0; calling an empty std::function
        // would throw.
        return terrain ? terrain(latitudeDegrees, longitudeDegrees) : 0.0;
    }
    Camera* getCurrentCamera() override { return this; }
    float getFloatProperty() override { return floatProperty; }
    void setFloatProperty(double value) override { floatProperty = float(value); }
    int queryViewport(int& x, int& y, int& width, int& height) override
    {
        x = 0;
        y = 0;
        width = viewportWidth;
        height = viewportHeight;
        return 0;
    }

    // Camera
    void getMatrix(Mat4d& matrix) override { matrix = cameraMatrix; }

    // AppWindow
    QString getText() override { return windowText; }
    void setText(const QString& text) override { windowText = text; }
    void setFlag(bool on) override { windowFlag = on; }

    // SimulatorHost
    void setSimulator(nuvra::IVolantra* s) override { simulator = s; }
    nuvra::IVolantra* getSimulator() override { return simulator; }

    // Draws one frame of every HUD renderer onto the canvas.
    void drawFrame(HUDCanvas& canvas, double fieldOfView = 1.0)
    {
        HUDDrawContext context{&canvas, viewportWidth, viewportHeight, fieldOfView};
        // The loop runs over a copy because draw may add or remove renderers, which would
        // invalidate iterators into the member vector. One added during the frame is first drawn
        // in the next; one removed before its turn is still called, so it must still exist. All
        // share one context, so a change made by one reaches the next.
        for (IHUDRenderer* r : std::vector<IHUDRenderer*>(renderers)) r->draw(context);
    }

    // What tests script and read.
    std::vector<IHUDRenderer*> renderers;
    std::function<double(double, double)> terrain;
    Mat4d cameraMatrix;
    float floatProperty = 0;
    int viewportWidth = 800, viewportHeight = 600;
    QString windowText;
    bool windowFlag = false;
    nuvra::IVolantra* simulator = nullptr;
    int loads = 0; // loadAPI calls not yet matched by releaseAPI
};

} // namespace nuvra::vorn
