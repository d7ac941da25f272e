// The hidden toolbar command that shows the globe viewer this program
// started inside the host window `Form70`.
#include "common/MapViewState.h"
#include "output/GlobeViewer.h"
#include "output/Unit70.h"
#include "output/ViewerWindowHost.h"
#include "shell/StarterMap.h"

#include <win/viewer.h>

namespace census {

namespace {

// The time a viewer just started gets to show its window.
constexpr int kViewerWindowWaitMs = 4000;

} // namespace

void SpeedButton51Click(TForm1& form, vcl::TObject*)
{
    // Only a viewer that this program started is hosted; none is started
    // here, as no file names what it would show.
    if (!win::viewerProcess().isRunning()) return;
    ViewerWindow = viewerWindowHost().findWindow(win::viewerProcess().pid());
    if (ViewerWindow == 0) {
        form.delay(kViewerWindowWaitMs);
        if (!win::viewerProcess().isRunning()) return;
        ViewerWindow = viewerWindowHost().findWindow(win::viewerProcess().pid());
    }
    if (ViewerWindow == 0) return;
    viewerWindowHost().embed(ViewerWindow, Form70->Panel1);
    viewerWindowHost().fit(ViewerWindow, Form70->Panel1);
    Form70->Show();
}

} // namespace census
