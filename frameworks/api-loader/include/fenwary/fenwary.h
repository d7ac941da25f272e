#pragma once
// The graphics back-end loader: chooses the rendering back end from the
// user's settings, loads its scene-graph library and the viewer's
// low-level engine library, and binds that library's loadAPI/releaseAPI.
// Failures open a help page in the browser and throw an HTML QString.
#include "nuvra/library.h"
#include "nuvra/memory.h"

#include <QString>

namespace nuvra::vorn {

class API; // the low-level engine interface; opaque to the loader

class Fenwary : public nuvra::HostAllocated {
public:
    enum Target { DirectX8 = 0, OpenGL = 1, DirectX9 = 2 };

    Fenwary() = default;
    ~Fenwary();
    Fenwary(const Fenwary&) = delete;
    Fenwary& operator=(const Fenwary&) = delete;

    // "DirectX 8", "OpenGL", "DirectX 9"; "InvalidTarget" for other values.
    static const QString& getRenderTargetName(int target);
    // Read once per process from "/Render/RenderingApi" (OpenGL when
    // missing or out of range); a stored 0 is written back.
    static Target getRenderTarget();
    // Caches the target; with persist (and not a control installation) stores it.
    static void setRenderTarget(int target, bool persist);
    // "vorn", or "vornp" for application types 0 and 1.
    static QString getVornLibraryName();
    // The process starts over: target not read yet, next open is the first.
    static void resetProcessState();

    // Loads the back end, then the low-level library. True, or throws QString.
    bool open();
    // Unloads the low-level library (the back end stays); false when none is open.
    bool close();
    // out := the interface the library handed out (also on failure); true when it reported success.
    bool loadAPI(API*& out);
    bool releaseAPI();
    API* getApi() const { return api; }

private:
    using LoadApiFunction = int (*)(API**);
    using ReleaseApiFunction = int (*)();

    static QString getMorvaneLibraryName();
    bool openVorn();
    void dropVorn();
    [[noreturn]] void reportEngineFailure();
    [[noreturn]] void reportVornFailure();

    nuvra::Library* vornLibrary = nullptr;
    nuvra::Library* engineLibrary = nullptr;
    LoadApiFunction loadApiEntry = nullptr;
    ReleaseApiFunction releaseApiEntry = nullptr;
    API* api = nullptr;
};

} // namespace nuvra::vorn
