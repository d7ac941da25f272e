// viewer-host: a small stand-in for the globe viewer's host program. It
// loads the rendering back end and the low-level engine library, creates
// a module from each manifest in a folder, runs a few frames and shuts
// everything down in the viewer's order.
//
//   viewer-host [--install DIR] [--manifests DIR] [--settings FILE] [--frames N]
#include "fenwary/fenwary.h"
#include "nuvra/system.h"
#include "nuvra/timer.h"
#include "nuvra/version.h"
#include "tessarin/context.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

using namespace nuvra::module;
using nuvra::System;

namespace {

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void complain(const QString& text) { std::fprintf(stderr, "viewer-host: %s\n", qPrintable(text)); }

QString idOf(const ManageEvent& e)
{
    return e.handle && e.handle->getManifest() ? e.handle->getManifest()->getModuleId() : QString();
}

// Reports what the manager tells its observers.
struct Reporter : IManageObserver {
    void onManage(ManageEvent& e) override { say("managed " + idOf(e)); }
    void onUnmanage(ManageEvent& e) override { say("unmanaging " + idOf(e)); }
    void onManagerEvent(ManageEvent&) override {}
    void onUnmanageAll(ManageEvent&) override { say("unmanaging all modules"); }
    void onManageFailed(ManageEvent& e) override { say("failed to start " + idOf(e)); }
};

struct Options {
    QString install, manifests, settings;
    int frames = 3;
};

bool parse(const QStringList& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size()) return false;
        const QString& value = args[++i];
        if (a == "--install")
            o.install = value;
        else if (a == "--manifests")
            o.manifests = value;
        else if (a == "--settings")
            o.settings = value;
        else if (a == "--frames") {
            bool ok = false;
            o.frames = value.toInt(&ok);
            if (!ok || o.frames < 0) return false;
        } else
            return false;
    }
    return true;
}

QString plainText(QString html) { return html.remove(QRegularExpression("<[^>]*>")).trimmed(); }

void pump()
{
    QCoreApplication::processEvents();
    nuvra::Timer::processPending();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    System::setMainThread();
    Options options;
    if (!parse(app.arguments(), options)) {
        complain("usage: viewer-host [--install DIR] [--manifests DIR] [--settings FILE] [--frames N]");
        return 2;
    }
    if (!options.install.isEmpty()) System::setInstallDirectory(QDir(options.install).absolutePath());
    if (!options.settings.isEmpty()) VersionInfo::setUserSettingsFile(options.settings);
    QString manifests =
        options.manifests.isEmpty() ? System::getInstallDirectory() + "/modules" : options.manifests;

    // Work queued for the main thread runs from the event loop.
    nuvra::Timer::setWakeHook([&app] {
        QMetaObject::invokeMethod(
            &app, [] { nuvra::Timer::processPending(); }, Qt::QueuedConnection);
    });

    ModuleContext* context = nullptr;
    try {
        context = ModuleContext::GetSingleton();
    } catch (const QString& message) {
        complain(plainText(message));
        return 1;
    }
    say("render target " +
        nuvra::vorn::Fenwary::getRenderTargetName(nuvra::vorn::Fenwary::getRenderTarget()));

    Reporter reporter;
    IModuleManager* manager = context->getManager();
    manager->addObserver(&reporter);

    int failures = 0;
    QDir folder(manifests);
    if (!folder.exists()) {
        complain("no manifest folder " + manifests);
        ++failures;
    }
    for (const QString& name : folder.entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        IModuleHandle* handle = context->getFactory()->createHandle(folder.filePath(name));
        if (!handle) {
            complain("no module from manifest " + name);
            ++failures;
            continue;
        }
        try {
            if (!manager->manage(handle)) {
                delete handle; // never managed: ours to delete
                ++failures;
            }
        } catch (const QString& message) {
            complain(plainText(message));
            delete handle;
            ++failures;
        }
    }
    pump();

    for (int i = 0; i < options.frames; ++i) {
        System::advanceFrame();
        pump();
    }
    say(QString("ran %1 frames with %2 modules").arg(options.frames).arg(manager->getCount()));

    // Shut-down: modules last managed first, then the module framework
    // (modules and manifests, then the plug-in libraries), then the
    // low-level interface and the back-end loader.
    context->unmanageAll();
    pump();
    manager->removeObserver(&reporter);
    ModuleContext::DeleteSingleton();
    nuvra::Timer::setWakeHook({});
    say("shut down");
    return failures ? 1 : 0;
}
