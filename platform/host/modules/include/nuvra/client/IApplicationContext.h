#pragma once
// The host's application module ("AppModule"): its menus and the main
// window, which a plug-in can take over while it runs a mode of its own.

namespace nuvra::client {

class IApplicationContext {
public:
    virtual ~IApplicationContext() = default;
    // Item 0: the flight simulator's menu entry is available; item 1: it is enabled.
    virtual void setMenuState(int item, bool on) = 0;
    virtual void takeOver() = 0;
    virtual void release() = 0;
};

} // namespace nuvra::client
