// How the globe-viewer host window reaches the viewer's own window: found
// through the process this program started (never by a title), embedded in
// a panel and sized to it. Embedding works on X11 only; elsewhere the
// viewer keeps its own window. Tests install a fake.
#pragma once
#include <cstdint>

namespace vcl {
class TPanel;
} // namespace vcl

namespace census {

class ViewerWindowHost {
public:
    virtual ~ViewerWindowHost() = default;
    // The top-level window of our viewer process `pid`; 0 when there is none.
    virtual std::int64_t findWindow(std::int64_t pid) = 0;
    // Makes `panel` the parent of `window`; false when the display cannot.
    virtual bool embed(std::int64_t window, vcl::TPanel* panel) = 0;
    // Moves `window` to 0, 0 inside `panel` with the panel's size.
    virtual void fit(std::int64_t window, vcl::TPanel* panel) = 0;
};

// The host in use (the X11 one unless replaced).
ViewerWindowHost& viewerWindowHost();
// Replaces it; nullptr restores the X11 one. Not owned.
void setViewerWindowHost(ViewerWindowHost* host);

} // namespace census
