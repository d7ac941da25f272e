#include "menus.h"

#include "backend.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vcl::qt {

namespace {

// A choice on screen runs the item's Click as a message: the handler may
// rebuild the menu whose action is still signalling.
void connectChoice(QAction* a, TMenuItem* item)
{
    QObject::connect(a, &QAction::triggered, a, [item](bool) {
        Application->Post([item] { item->Click(); });
        Application->ProcessMessages();
    });
}

// The pop-up menu open on screen (one at a time).
QPointer<QMenu> gPopup;

} // namespace

void fillMenu(QMenu* menu, const TMenuItem& from)
{
    QActionGroup* group = nullptr;
    int groupIndex = -1;
    for (int i = 0; i < from.Count(); ++i) {
        TMenuItem* item = from.Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(item->Caption());
            sub->setEnabled(item->Enabled());
            fillMenu(sub, *item);
            continue;
        }
        QAction* a = menu->addAction(item->Caption());
        a->setEnabled(item->Enabled());
        a->setCheckable(item->Checked() || item->RadioItem() || item->AutoCheck);
        a->setChecked(item->Checked());
        a->setStatusTip(item->Hint);
        if (item->RadioItem()) {
            if (!group || groupIndex != item->GroupIndex()) {
                group = new QActionGroup(menu);
                groupIndex = item->GroupIndex();
            }
            group->addAction(a);
        }
        connectChoice(a, item);
    }
}

void fillMenuBar(QMenuBar* bar, const TMainMenu& menu)
{
    bar->clear();
    const TMenuItem& items = *menu.Items();
    for (int i = 0; i < items.Count(); ++i) {
        TMenuItem* item = items.Items(i);
        if (!item->Visible() || item->IsLine()) continue;
        if (item->Count() == 0) {
            QAction* a = bar->addAction(item->Caption());
            a->setEnabled(item->Enabled());
            connectChoice(a, item);
            continue;
        }
        QMenu* m = bar->addMenu(item->Caption());
        m->setEnabled(item->Enabled());
        fillMenu(m, *item);
    }
}

} // namespace vcl::qt

namespace vcl::backend {

void popup(TPopupMenu& menu, int x, int y)
{
    delete qt::gPopup.data();
    qt::gPopup = new QMenu();
    qt::gPopup->setAttribute(Qt::WA_DeleteOnClose);
    qt::fillMenu(qt::gPopup, *menu.Items());
    qt::gPopup->popup(QPoint(x, y));
}

} // namespace vcl::backend
