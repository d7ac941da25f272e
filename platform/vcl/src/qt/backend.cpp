// The Qt front end's global parts: attaching to the widget application,
// font substitutes, the application's activation, prompts and printing.
#include "backend.h"

#include "probe.h"
#include "prompts.h"

#include "vcl/forms.h"

#include <QApplication>
#include <QFont>
#include <QPrinter>

namespace vcl::backend {

bool available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void attach()
{
    // The Windows fonts the forms name, drawn with the installed families.
    for (const char* name : {"MS Sans Serif", "Small Fonts", "Arial", "Tahoma", "System", "Courier New",
                             "courier new", "Times New Roman"}) {
        const QString n = QString::fromLatin1(name);
        QFont::insertSubstitution(n, substituteFamily(n));
    }
    // Switching to another program and back: the application's own events.
    static bool connected = false;
    if (!connected)
        connected = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                                     [](Qt::ApplicationState st) {
                                         try {
                                             if (st == Qt::ApplicationActive)
                                                 Application->Activate();
                                             else if (st == Qt::ApplicationInactive)
                                                 Application->Deactivate();
                                         } catch (const std::exception& e) {
                                             Application->HandleException(e);
                                         }
                                     });
    // Nobody can answer a dialog on the offscreen platform (tests): prompts
    // stay with the scripted responder there.
    if (!promptServiceChosen() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        setPromptService(qt::makeQtPrompts());
        forgetPromptServiceChoice(); // the program or a test may still choose another
    }
    qt::startProbe();
}

void print(const QString& title, int copies, bool landscape, const std::vector<QImage>& pages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setCopyCount(copies);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    paintPages(printer, pages);
}

} // namespace vcl::backend
