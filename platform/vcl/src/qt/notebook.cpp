// The tabbed notebook's mirror: a tab bar above the client area that holds
// the pages' mirrors.
#include "mirror.h"
#include "mirrors.h"

#include "vcl/extctrls.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace vcl::qt {

namespace {

class NotebookWidget : public QWidget {
public:
    // Qt's parent-child ownership deletes the tab bar and the client area along with this widget,
    // so the raw pointers below need no cleanup.
    explicit NotebookWidget(QWidget* parent) : QWidget(parent)
    {
        tabs = new QTabBar(this);
        tabs->setDrawBase(true);
        client = new QWidget(this);
        client->setAutoFillBackground(true);
    }
    void resizeEvent(QResizeEvent*) override
    {
        constexpr int tab = TTabbedNotebook::TabHeight, border = TTabbedNotebook::BorderWidth;
        tabs->setGeometry(0, 0, width(), tab);
        // The client area sits below the tab strip with one border on each side, so its width
        // loses two borders and its height loses the strip and two borders.
        client->setGeometry(border, tab + border, width() - 2 * border, height() - tab - 2 * border);
    }
    QTabBar* tabs;
    QWidget* client;
};

class NotebookMirror : public ControlMirror {
public:
    NotebookMirror(TTabbedNotebook& notebook, QWidget* parent)
        : ControlMirror(notebook, new NotebookWidget(parent)), notebook_(notebook)
    {
        auto* w = book();
        // tabBarClicked comes from the user's mouse and not from setCurrentIndex, so refresh()
        // cannot come back here as a page change.
        QObject::connect(w->tabs, &QTabBar::tabBarClicked, w,
                         [this](int i) { notebook_.guarded([&] { notebook_.UserSelectPage(i); }); });
    }

    QWidget* clientWidget() const override
    {
        NotebookWidget* w = book();
        return w ? w->client : nullptr;
    }

protected:
    void refresh() override
    {
        QTabBar* tabs = book()->tabs;
        const QSignalBlocker block(tabs);
        // Surplus tabs go from the end, then the remaining ones are renamed in place and missing
        // ones appended: with 3 tabs and 5 pages, tabs 0 to 2 are renamed and 3 and 4 added.
        const TStrings& pages = *notebook_.Pages();
        while (tabs->count() > pages.Count()) tabs->removeTab(tabs->count() - 1);
        for (int i = 0; i < pages.Count(); ++i) {
            if (i >= tabs->count())
                tabs->addTab(pages.Strings(i));
            else
                tabs->setTabText(i, pages.Strings(i));
        }
        // Set last, since adding or removing tabs can move the current index.
        tabs->setCurrentIndex(notebook_.PageIndex());
    }

private:
    NotebookWidget* book() const { return static_cast<NotebookWidget*>(widget()); }
    TTabbedNotebook& notebook_;
};

} // namespace

const MirrorFactory notebookMirror = makeMirror<NotebookMirror, TTabbedNotebook>;

} // namespace vcl::qt
