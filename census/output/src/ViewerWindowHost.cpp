/*
 * Finds a process's top window and shows it inside a panel by wrapping it in a Qt window
 * container. embed must come before fit, since fit looks the container up by window handle and
 * does nothing for an unknown one. Callers reach the host through viewerWindowHost(), which
 * prefers a replacement set by setViewerWindowHost.
 */
#include "output/ViewerWindowHost.h"

#include <vcl/extctrls.h>
#include <win/viewer.h>

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

namespace census {

namespace {

// The viewer's window inside a panel's widget, through a window container.
class X11ViewerWindowHost : public ViewerWindowHost {
public:
    std::int64_t findWindow(std::int64_t pid) override
    {
        return static_cast<std::int64_t>(win::findProcessWindow(pid));
    }
    bool embed(std::int64_t window, vcl::TPanel* panel) override
    {
        QWidget* parent = panel ? panel->Widget() : nullptr;
        if (!window || !parent || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
        QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window));
        if (!foreign) return false;
        QWidget* container = QWidget::createWindowContainer(foreign, parent);
        // Stored before the fit call below, which finds the container through this map.
        containers_[window] = container;
        container->show();
        fit(window, panel);
        return true;
    }
    void fit(std::int64_t window, vcl::TPanel* panel) override
    {
        const auto it = containers_.find(window);
        if (it == containers_.end() || !it->second || !panel) return;
        it->second->setGeometry(0, 0, panel->Width(), panel->Height());
    }

private:
    // QPointer turns null when the parent widget deletes the container, and fit tests for that.
    std::map<std::int64_t, QPointer<QWidget>> containers_;
};

ViewerWindowHost* replaced = nullptr;

} // namespace

ViewerWindowHost& viewerWindowHost()
{
    static X11ViewerWindowHost x11;
    return replaced ? *replaced : x11;
}

void setViewerWindowHost(ViewerWindowHost* host) { replaced = host; }

} // namespace census
