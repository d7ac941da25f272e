#include "menus.h"

#include "backend.h"

#include "vcl/forms.h"
#include "vcl/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vcl::qt {

namespace {

// How many events of our menus and menu bars are being handled right now,
// and the calls that wait until none is.
int gMenuEvents = 0;
std::vector<std::function<void()>> gAfterMenuEvents;

void postWaiting();

// Runs `call` as a message of its own, once no menu event is on the stack:
// a menu must never be deleted, nor a choice's handler (which may run a
// nested message loop) started, while the menu is handling the click.
void afterMenuEvents(std::function<void()> call)
{
    gAfterMenuEvents.push_back(std::move(call));
    if (gMenuEvents == 0) postWaiting();
}

void postWaiting()
{
    std::vector<std::function<void()>> calls;
    calls.swap(gAfterMenuEvents);
    for (auto& call : calls)
        QTimer::singleShot(0, QCoreApplication::instance(), [call = std::move(call)] {
            // A nested loop inside a menu event may reach this message: it
            // waits again for that event to return.
            if (gMenuEvents > 0) {
                gAfterMenuEvents.push_back(call);
                return;
            }
            call();
        });
}

// Counts the events a menu widget handles; the waiting calls go when the
// outermost one returns.
template <class Base> class CountedMenu : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent* e) override
    {
        ++gMenuEvents;
        struct Leave {
            ~Leave()
            {
                if (--gMenuEvents == 0 && !gAfterMenuEvents.empty()) postWaiting();
            }
        } leave;
        return Base::event(e);
    }
};

using ChoiceMenu = CountedMenu<QMenu>;
using ChoiceMenuBar = CountedMenu<QMenuBar>;

// A menu or action that is no longer shown is deleted once its events have
// returned, by a queued deleteLater (never by a nested loop inside them).
void retire(QObject* o)
{
    if (auto* w = qobject_cast<QWidget*>(o)) w->hide();
    afterMenuEvents([gone = QPointer<QObject>(o)] {
        if (gone) gone->deleteLater();
    });
}

// The item's Click, with its errors shown as the class library shows them.
void runClick(const std::weak_ptr<const TMenuItem>& alive)
{
    const std::shared_ptr<const TMenuItem> item = alive.lock();
    if (!item) return; // the item went while the choice waited
    try {
        if (!Application->CommandAllowed(const_cast<TMenuItem*>(item.get()))) return;
        const_cast<TMenuItem*>(item.get())->Click();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

// A choice on screen runs the item's Click as a message of its own, after
// the menu's event has returned.
void connectChoice(QAction* a, TMenuItem* item)
{
    QObject::connect(a, &QAction::triggered, a,
                     [alive = item->Alive()](bool) { afterMenuEvents([alive] { runClick(alive); }); });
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
            auto* sub = new ChoiceMenu(item->Caption(), menu);
            menu->addMenu(sub);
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

QMenuBar* makeMenuBar(QWidget* parent)
{
    auto* bar = new ChoiceMenuBar(parent);
    // The bar shows its entries in the screen's menu font, whatever font the
    // form gives its controls: a larger one would not fit the bar's fixed
    // height and would hide every entry behind the overflow mark.
    QFont menuFont = QApplication::font("QMenuBar");
    menuFont.setResolveMask(QFont::AllPropertiesResolved);
    bar->setFont(menuFont);
    return bar;
}

void fillMenuBar(QMenuBar* bar, const TMainMenu& menu)
{
    // The entries shown so far go once their events have returned.
    for (QAction* a : bar->actions()) {
        bar->removeAction(a);
        if (QMenu* m = a->menu(); m && m->parent() == bar)
            retire(m);
        else if (a->parent() == bar)
            retire(a);
    }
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
        auto* m = new ChoiceMenu(item->Caption(), bar);
        bar->addMenu(m);
        m->setEnabled(item->Enabled());
        fillMenu(m, *item);
    }
}

} // namespace vcl::qt

namespace vcl::backend {

void popup(TPopupMenu& menu, int x, int y)
{
    // The menu shown before goes later, as does this one once it closes.
    if (qt::gPopup) qt::retire(qt::gPopup.data());
    auto* shown = new qt::ChoiceMenu();
    qt::gPopup = shown;
    QObject::connect(shown, &QMenu::aboutToHide, shown, [shown] { qt::retire(shown); });
    qt::fillMenu(shown, *menu.Items());
    shown->popup(QPoint(x, y));
}

} // namespace vcl::backend
