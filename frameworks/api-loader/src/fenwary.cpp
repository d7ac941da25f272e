/*
 * Loads two libraries, the engine library and the vorn library, and hands out the interface the
 * vorn library provides. open loads the engine from the folder of the current render target, then
 * binds two entry points of the vorn library, which loadAPI and releaseAPI call until they are
 * cleared again. The render target and the first-open flag are shared by all objects of the
 * process, while the libraries belong to each object. When either library cannot be used, open
 * throws a QString message, in some cases after sending the browser to a support page.
 */
#include "fenwary/fenwary.h"

#include "nuvra/perf.h"
#include "nuvra/system.h"
#include "nuvra/version.h"

#include <QCoreApplication>
#include <memory>

namespace nuvra::vorn {

namespace {

// Support pages (answer numbers on the support site).
constexpr int kDirectXAnswer = 2641;
constexpr int kModuleAnswer = 3180;

// -1 means that no target has been set or read yet; getRenderTarget goes to the settings only in
// that state.
int cachedTarget = -1;
bool firstOpen = true;

// Indexed by target; the extra entry 3 is the name for targets outside 0 to 2.
const QString kTargetNames[] = {QStringLiteral("DirectX 8"), QStringLiteral("OpenGL"),
                                QStringLiteral("DirectX 9"), QStringLiteral("InvalidTarget")};
// Has no entry for an invalid target, so an index must pass validTarget first.
const QString kTargetFolders[] = {QStringLiteral("morvane\\dx\\"), QStringLiteral("morvane\\ogl\\"),
                                  QStringLiteral("morvane\\dx9\\")};
const QString kSettingKey = QStringLiteral("/Render/RenderingApi");

bool validTarget(int t) { return t >= 0 && t <= 2; }

QString tr(const char* text, const char* comment)
{
    return QCoreApplication::translate("Fenwary", text, comment);
}

} // namespace

Fenwary::~Fenwary()
{
    dropVorn();
    delete engineLibrary;
}

const QString& Fenwary::getRenderTargetName(int target)
{
    return kTargetNames[validTarget(target) ? target : 3];
}

Fenwary::Target Fenwary::getRenderTarget()
{
    if (cachedTarget != -1) return Target(cachedTarget);
    int stored;
    {
        // This block owns the settings object and destroys it before setRenderTarget below may
        // open its own.
        std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
        bool ok = false;
        stored = settings->value(kSettingKey, int(OpenGL)).toInt(&ok);
        if (!ok) stored = OpenGL;
    }
    // A missing value, text such as "abc" and a number such as 7 all end as OpenGL: the first by
    // the default, the second because toInt fails, the third here.
    int target = validTarget(stored) ? stored : int(OpenGL);
    // Only a stored 0 is written back; a fallback to OpenGL leaves the setting as it was.
    if (target == DirectX8) setRenderTarget(DirectX8, true);
    cachedTarget = target;
    return Target(target);
}

void Fenwary::setRenderTarget(int target, bool persist)
{
    cachedTarget = target;
    // In control installations the new target lasts for this process only.
    if (persist && !VersionInfo::isControlType()) {
        std::unique_ptr<QSettings> settings(VersionInfo::createUserAppSettings());
        settings->setValue(kSettingKey, target);
    }
}

QString Fenwary::getVornLibraryName()
{
    int type = VersionInfo::getAppType();
    return (type == 0 || type == 1) ? QStringLiteral("vornp") : QStringLiteral("vorn");
}

void Fenwary::resetProcessState()
{
    cachedTarget = -1;
    firstOpen = true;
}

QString Fenwary::getMorvaneLibraryName()
{
    int target = getRenderTarget();
    QString folder = validTarget(target) ? kTargetFolders[target] : QString();
    return folder + QStringLiteral("libZUSg");
}

bool Fenwary::open()
{
    PerfOptions& timers = PerfInfo::perfOptions;
    if (firstOpen) timers.engineLibraryLoad.start();
    delete engineLibrary;
    engineLibrary = new nuvra::Library(getMorvaneLibraryName());
    engineLibrary->load(false);
    if (firstOpen) timers.engineLibraryLoad.stop();
    if (!engineLibrary->isLoaded()) reportEngineFailure();

    if (firstOpen) timers.vornLibraryLoad.start();
    if (!openVorn()) {
        // reportVornFailure throws, so the stop after this block is not reached and the timer has
        // to be stopped here.
        if (firstOpen) timers.vornLibraryLoad.stop();
        reportVornFailure();
    }
    if (firstOpen) timers.vornLibraryLoad.stop();
    // Reached only on success: after an open that threw, the next one is timed as well.
    firstOpen = false;
    return true;
}

bool Fenwary::openVorn()
{
    dropVorn();
    vornLibrary = new nuvra::Library(getVornLibraryName());
    if (vornLibrary->load(false)) {
        loadApiEntry = reinterpret_cast<LoadApiFunction>(vornLibrary->resolve("loadAPI"));
        releaseApiEntry = reinterpret_cast<ReleaseApiFunction>(vornLibrary->resolve("releaseAPI"));
        if (loadApiEntry && releaseApiEntry) return true;
    }
    // Half a binding would let callers take an interface they cannot give back.
    dropVorn();
    return false;
}

void Fenwary::dropVorn()
{
    if (vornLibrary) {
        vornLibrary->unload();
        delete vornLibrary;
        vornLibrary = nullptr;
    }
    // Both pointers lead into the library's code and must not outlive it.
    loadApiEntry = nullptr;
    releaseApiEntry = nullptr;
}

void Fenwary::reportEngineFailure()
{
    if (cachedTarget == -1) throw QStringLiteral("Render Target Not Set");
    const char* runtime = cachedTarget == DirectX8   ? "d3d8.dll"
                          : cachedTarget == DirectX9 ? "d3d9.dll"
                                                     : nullptr;
    if (runtime) {
        // Probing the runtime separates a missing DirectX from an engine library that fails for
        // another reason. For DirectX 9 with d3d9.dll present, the message further down names
        // morvane\dx9\libZUSg and no page is opened.
        nuvra::Library probe(QString::fromLatin1(runtime));
        if (!probe.load(false)) {
            QString address = System::computeSupportUrl(System::getDefaultSupportAnswerUrl(), kDirectXAnswer);
            System::LaunchExternalBrowser(address, true, false);
            throw tr("<html><p>Trivok Nuvra can not run without DirectX version 9. Please download DirectX "
                     "version 9 from the Microsoft web site using the link below (it should be "
                     "automatically opened in a browser for you):</p></html>",
                     "This message is displayed when the version of DirectX installed on the user's "
                     "machine is too old.") +
                address + QStringLiteral("\n");
        }
    }
    throw tr("<html>Could not initialize rendering library:</html>",
             "This message is displayed when the 3D rendering DLLcould not be loaded.  The name of "
             "the DLL (library) is shown below this message") +
        getMorvaneLibraryName();
}

void Fenwary::reportVornFailure()
{
    QString address = System::computeSupportUrl(System::getDefaultSupportAnswerUrl(), kModuleAnswer);
    System::LaunchExternalBrowser(address, true, false);
    // Both values go into one arg call, so a percent sequence inside the address is not taken for
    // a placeholder.
    throw tr("<html>Trivok Nuvra was unable to load the module \"%1\". The most common reason for this "
             "error is an out of date graphics driver.  Please see the help topic at the web site "
             "listed below for more information on how to fix this problem (it should be "
             "automatically opened in a browser for you): %2</html>",
             "This error message is displayed when a DLL fails to load.  %1 is the name of the DLL.  "
             "%2 is a URL.")
        .arg(getVornLibraryName(), address);
}

bool Fenwary::close()
{
    // Only the vorn library is dropped here; the engine library object stays until the next open
    // or the destructor.
    if (!vornLibrary) return false;
    bool ok = vornLibrary->unload();
    delete vornLibrary;
    vornLibrary = nullptr;
    loadApiEntry = nullptr;
    releaseApiEntry = nullptr;
    return ok;
}

bool Fenwary::loadAPI(API*& out)
{
    out = nullptr;
    if (!loadApiEntry) return false;
    // The pointer is passed on even when the entry returns non-zero, so callers have to check the
    // result and not just the pointer.
    int result = loadApiEntry(&api);
    out = api;
    return result == 0;
}

bool Fenwary::releaseAPI()
{
    if (!releaseApiEntry) return false;
    // Cleared before the call, so the pointer is gone even when the entry reports failure.
    api = nullptr;
    return releaseApiEntry() == 0;
}

} // namespace nuvra::vorn
