/*
 * Hosts the window of the separate viewer process inside Panel1 and closes the form when there is
 * nothing to host. The handle ViewerWindow is shared state, with 0 for no window: clicking or
 * entering the panel looks it up again, while activation and deactivation only test its present
 * value. Resizing refits the hosted window to the panel, and closing the form ends the viewer.
 */
#include "output/Unit70.h"

#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "output/ViewerWindowHost.h"

#include <win/viewer.h>

namespace census {

TForm70* Form70 = nullptr;

namespace {

// The time our viewer has to end before it is killed.
constexpr int kViewerCloseGraceMs = 1500;

} // namespace

TForm70::TForm70(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form70");
    SetCaption(QStringLiteral("Trivok Nuvra"));
    SetWidth(937);
    SetHeight(697);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, ClientWidth(), ClientHeight());
    Panel1->SetAlign(vcl::alClient);
    Panel1->OnClick = [this](vcl::TObject* s) { Panel1Click(s); };
    Panel1->OnEnter = [this](vcl::TObject* s) { Panel1Enter(s); };
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnDeactivate = [this](vcl::TObject* s) { FormDeactivate(s); };
    OnResize = [this](vcl::TObject* s) { FormResize(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

void TForm70::FormCreate(vcl::TObject*) { CentreOnScreen(this); }

void TForm70::closeWhenEmpty()
{
    // The Visible test keeps a form that is already hidden from being closed again.
    if (ViewerWindow == 0 && Visible()) Close();
}

// Overwrites ViewerWindow in either case, so once the viewer has ended the handle drops to 0 and
// the form closes at once.
void TForm70::lookUpViewer()
{
    // Only the viewer this program started: its process's own window.
    ViewerWindow =
        win::viewerProcess().isRunning() ? viewerWindowHost().findWindow(win::viewerProcess().pid()) : 0;
    closeWhenEmpty();
}

void TForm70::FormActivate(vcl::TObject*) { closeWhenEmpty(); }

void TForm70::FormDeactivate(vcl::TObject*) { closeWhenEmpty(); }

void TForm70::Panel1Click(vcl::TObject*) { lookUpViewer(); }

void TForm70::Panel1Enter(vcl::TObject*) { lookUpViewer(); }

void TForm70::FormResize(vcl::TObject*)
{
    if (ViewerWindow != 0) viewerWindowHost().fit(ViewerWindow, Panel1);
}

void TForm70::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    // Ends our viewer (never another program's window).
    if (ViewerWindow != 0) win::viewerProcess().close(kViewerCloseGraceMs);
}

} // namespace census
