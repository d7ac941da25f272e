#pragma once
// Process services of the viewer host: threads, clock, frame counter,
// folders, main-thread test and the support pages opened in a browser.
#include <QString>
#include <QStringList>
#include <functional>

namespace nuvra {

class System {
public:
    using ThreadFunction = void (*)(void*);

    // Starts a detached thread running function(argument); false when it could not start.
    static bool spawn(ThreadFunction function, void* argument);
    // Milliseconds; 0 yields the processor.
    static void sleep(unsigned milliseconds);

    // Monotonic seconds. Tests may replace the clock (an empty function restores it).
    static double getTime();
    static void setClock(std::function<double()> clock);

    // The frame the viewer is drawing; the program (or a test) advances it.
    static unsigned getCurrentFrame();
    static void setCurrentFrame(unsigned frame);
    static unsigned advanceFrame();

    // Folders, without a trailing separator.
    static QString getInstallDirectory(); // where the host's libraries live
    static QString getCacheDirectory();
    static QString getResourceDirectory();
    static void setInstallDirectory(const QString& folder);
    static void setCacheDirectory(const QString& folder);
    static void setResourceDirectory(const QString& folder);

    // The main thread is the one that loaded the host library, unless the
    // program names another with setMainThread (called on that thread).
    static bool isMainThread();
    static void setMainThread();

    static const double sPlanetRadius; // metres

    // Support pages: base address + answer number.
    static QString getDefaultSupportAnswerUrl();
    static void setDefaultSupportAnswerUrl(const QString& base);
    static QString computeSupportUrl(const QString& base, int answer);

    // Opens the address in the user's browser. Every address is recorded;
    // the opening itself goes through a replaceable hook (tests record only).
    static bool LaunchExternalBrowser(const QString& address, bool newWindow, bool raise);
    static void setBrowserHook(std::function<bool(const QString&)> hook);
    static QStringList launchedUrls();
    static void clearLaunchedUrls();
};

} // namespace nuvra
