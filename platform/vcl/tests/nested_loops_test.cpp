// Handlers that run a nested message loop: a menu choice runs after the
// menu's event has returned, menus shown before are deleted later (never
// under their own events), and a form released inside a handler goes only
// once the handler has returned.
#include "vcl/vcl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace vcl;

namespace {

class NestedLoops : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        useScriptedPrompts();
        Application->Initialize();
        ASSERT_TRUE(Application->FrontEnd());
        Application->CreateForm(form);
        form->SetBounds(40, 30, 500, 400);
        form->Show();
    }
    void TearDown() override
    {
        ResetApplication();
        settle();
    }

    // Every queued call and queued deletion, as the program's outermost loop
    // runs them.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A pop-up menu with one sub-menu holding `caption`.
    TPopupMenu* popupWith(const QString& caption, TMenuItem** leaf)
    {
        auto* popup = new TPopupMenu(form);
        auto* group = new TMenuItem(form);
        group->SetCaption(QStringLiteral("Faixas"));
        *leaf = new TMenuItem(form);
        (*leaf)->SetCaption(caption);
        group->Add(*leaf);
        popup->Items()->Add(group);
        return popup;
    }

    static QMenu* shownPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    // Opens the pop-up's first sub-menu and clicks its first entry with the
    // mouse, as a user does.
    static void clickFirstEntryOfSubMenu(QMenu* popup)
    {
        QAction* group = popup->actions().at(0);
        QMenu* sub = group->menu();
        ASSERT_NE(sub, nullptr);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(group).center());
        for (int i = 0; i < 200 && !sub->isVisible(); ++i) QTest::qWait(10);
        ASSERT_TRUE(sub->isVisible());
        clickEntry(sub, 0);
    }

    static void clickEntry(QMenu* menu, int index)
    {
        const QPoint at = menu->actionGeometry(menu->actions().at(index)).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    }

    TForm* form = nullptr;
};

TEST_F(NestedLoops, AMenuChoiceRunsAfterTheMenusEventHasReturned)
{
    TMenuItem* three = nullptr;
    TPopupMenu* popup = popupWith(QStringLiteral("3"), &three);
    int clicks = 0;
    QPointer<QMenu> shown;
    three->OnClick = [&](TObject*) {
        ++clicks;
        // A handler that waits: its nested loop may run every queued
        // deletion without touching a menu still handling its click.
        Application->ProcessMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    popup->Popup(100, 100);
    shown = shownPopup();
    ASSERT_TRUE(shown);
    clickFirstEntryOfSubMenu(shown);
    EXPECT_EQ(clicks, 0) << "the choice ran inside the menu's mouse release";
    settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(shown.isNull()) << "a closed pop-up menu stays";
}

TEST_F(NestedLoops, AChoiceThatOpensThePopUpAgainDeletesTheOldMenuLater)
{
    TMenuItem* again = nullptr;
    TPopupMenu* popup = popupWith(QStringLiteral("De novo"), &again);
    QPointer<QMenu> first;
    again->OnClick = [&](TObject*) { popup->Popup(120, 120); };
    popup->Popup(100, 100);
    first = shownPopup();
    ASSERT_TRUE(first);
    clickFirstEntryOfSubMenu(first);
    settle();
    QPointer<QMenu> second = shownPopup();
    EXPECT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(first.isNull());
    // A pop-up replaced while open is not deleted under the caller.
    popup->Popup(140, 140);
    EXPECT_FALSE(second.isNull());
    settle();
    EXPECT_TRUE(second.isNull());
}

TEST_F(NestedLoops, AChoiceWhoseItemIsGoneRunsNothing)
{
    TMenuItem* gone = nullptr;
    TPopupMenu* popup = popupWith(QStringLiteral("Some"), &gone);
    int clicks = 0;
    gone->OnClick = [&](TObject*) { ++clicks; };
    popup->Popup(100, 100);
    QMenu* shown = shownPopup();
    ASSERT_NE(shown, nullptr);
    clickFirstEntryOfSubMenu(shown);
    delete gone;
    settle();
    EXPECT_EQ(clicks, 0);
}

TEST_F(NestedLoops, TheMenuBarShownAgainDeletesItsOldMenusLater)
{
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption(QStringLiteral("Arquivo"));
    auto* toggle = new TMenuItem(form);
    toggle->SetCaption(QStringLiteral("Alterna"));
    auto* other = new TMenuItem(form);
    other->SetCaption(QStringLiteral("Outro"));
    file->Add(toggle);
    file->Add(other);
    menu->Items()->Add(file);
    form->SetMenu(menu);
    // Each choice changes the menu, so the bar is filled again while the
    // choice's own menu is the one shown.
    int clicks = 0;
    toggle->OnClick = [&](TObject*) {
        ++clicks;
        other->SetEnabled(!other->Enabled());
    };
    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 5; ++i) {
        QMenu* sub = bar->actions().at(0)->menu();
        ASSERT_NE(sub, nullptr);
        sub->popup(QPoint(10, 10));
        clickEntry(sub, 0);
        settle();
    }
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(bar->actions().at(0)->menu()->actions().at(1)->isEnabled(), other->Enabled());
}

TEST_F(NestedLoops, AFormReleasedInsideAHandlerGoesWhenTheHandlerReturns)
{
    TForm* dialog = nullptr;
    Application->CreateForm(dialog);
    dialog->Show();
    QPointer<QWidget> window = dialog->Widget();
    ASSERT_TRUE(window);
    bool aliveAfterNestedLoop = false;
    // A handler run by the program's loop (a timer stands for a click) that
    // releases its form and then waits.
    QTimer::singleShot(0, [&] {
        dialog->Release();
        Application->ProcessMessages();
        aliveAfterNestedLoop = !window.isNull();
    });
    Application->HandleMessage();
    for (int i = 0; i < 3 && !aliveAfterNestedLoop && window; ++i) Application->HandleMessage();
    EXPECT_TRUE(aliveAfterNestedLoop) << "the form was deleted under the handler";
    Application->ProcessMessages();
    EXPECT_TRUE(window.isNull());
}

} // namespace
