#pragma once
// The viewer's low-level engine interface, as the plug-ins see it. The
// engine library exports loadAPI(API**) and releaseAPI(), 0 meaning success.
#include "nuvra/math.h"

#include <QString>
#include <cstdint>

namespace nuvra {
class IVolantra; // the flight simulator the engine drives (declared by the simulator's side)
}

namespace nuvra::vorn {

// Placement bits of HUDCanvas::drawText: how the text is aligned at the
// point, across (left, right, center) and up and down (top, bottom, middle).
namespace text_placement {
constexpr int LEFT = 1;
constexpr int RIGHT = 2;
constexpr int TOP = 4;
constexpr int BOTTOM = 8;
constexpr int CENTER = 16;
constexpr int MIDDLE = 8192;
} // namespace text_placement

// Draws over the view in HUD coordinates (x and y from -1 to +1, y up)
// under the current transform. Colours are 32-bit with alpha in bits 24-31.
class HUDCanvas {
public:
    virtual ~HUDCanvas() = default;
    virtual void drawLine(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1) = 0;
    virtual void drawTriangle(double x0, double y0, std::uint32_t c0, double x1, double y1, std::uint32_t c1,
                              double x2, double y2, std::uint32_t c2) = 0;
    virtual void drawText(double x, double y, std::uint32_t colour, const QString& text, int flags,
                          float rotationDegrees) = 0;
    virtual void setTransform(const Mat4d& transform) = 0;
    virtual void setLineStyle(double width, bool smooth) = 0;
    virtual void resetTransform() = 0;
};

struct HUDDrawContext {
    HUDCanvas* canvas = nullptr;
    int viewportWidth = 0;  // pixels
    int viewportHeight = 0; // pixels
    double fieldOfView = 0; // across the viewport's width, radians
};

// Something the engine draws over the view each frame.
class IHUDRenderer {
public:
    virtual void draw(HUDDrawContext& context) = 0;
    virtual ~IHUDRenderer() = default;
};

class Camera {
public:
    virtual ~Camera() = default;
    // Row-vector convention, translation in row 3.
    virtual void getMatrix(Mat4d& matrix) = 0;
};

class View {
public:
    virtual ~View() = default;
    virtual bool addHUDRenderer(IHUDRenderer* renderer) = 0;
    virtual bool removeHUDRenderer(IHUDRenderer* renderer) = 0;
    // Terrain height under a latitude and longitude in degrees, in planet radii.
    virtual double getTerrainHeight(double latitudeDegrees, double longitudeDegrees) = 0;
    virtual Camera* getCurrentCamera() = 0;
    // The minimum eye distance of the view.
    virtual float getFloatProperty() = 0;
    virtual void setFloatProperty(double value) = 0;
    // Origin and size of the viewport in pixels; 0 on success.
    virtual int queryViewport(int& x, int& y, int& width, int& height) = 0;
};

class AppWindow {
public:
    virtual ~AppWindow() = default;
    virtual QString getText() = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setFlag(bool on) = 0;
};

class SimulatorHost {
public:
    virtual ~SimulatorHost() = default;
    // The simulator the engine drives each frame; null clears it.
    virtual void setSimulator(nuvra::IVolantra* simulator) = 0;
    virtual nuvra::IVolantra* getSimulator() = 0;
};

class API {
public:
    virtual ~API() = default;
    virtual View* getView() = 0;
    virtual AppWindow* getAppWindow() = 0;
    virtual SimulatorHost* getSimulatorHost() = 0;
};

} // namespace nuvra::vorn
