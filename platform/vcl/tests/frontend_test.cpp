// The Qt front end against the model: input on the mirrors reaches the
// objects as the class library delivers it, and model changes show on screen.
#include "vcl/qt/widgetmirror.h"
#include "vcl/placement.h"
#include "vcl/vcl.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>

#include "disk_room.h"

#include <memory>
#include <optional>

using namespace vcl;

namespace vcl::qt {
std::unique_ptr<TPromptService> makeQtPrompts();
} // namespace vcl::qt

namespace {

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplication();
        prompts = useScriptedPrompts();
        Application->Initialize();
        ASSERT_TRUE(Application->FrontEnd());
        Application->CreateForm(form);
        form->SetBounds(40, 30, 500, 400);
    }
    void TearDown() override { ResetApplication(); }
    TForm* form = nullptr;
    TScriptedPrompts* prompts = nullptr;
};

template <class W> W* mirror(TControl* c)
{
    auto* w = qobject_cast<W*>(c->Widget());
    EXPECT_NE(w, nullptr) << c->Name.toStdString();
    return w;
}

// Gathers the parts of a widget that are painted while it lives.
class PaintedRegion : public QObject {
public:
    PaintedRegion(QWidget* w, QRegion& into) : QObject(w), into_(into) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) into_ += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QRegion& into_;
};

} // namespace

TEST_F(FrontEnd, TypingIntoAnEditFiresKeyPressAndChange)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 200, 21);
    QString keys;
    int changes = 0;
    edit->OnKeyPress = [&](TObject*, char16_t& k) {
        keys += QChar(k);
        if (k == u'1') k = 0;                     // digits refused
        if (k == u'c') k = QChar(0xE7).unicode(); // c becomes ç
    };
    edit->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    auto* le = mirror<QLineEdit>(edit);
    le->setFocus();
    QTest::keyClicks(le, "a1c");
    EXPECT_EQ(keys, "a1c");
    EXPECT_EQ(edit->Text(), QString::fromUtf8("aç"));
    EXPECT_EQ(le->text(), QString::fromUtf8("aç"));
    EXPECT_EQ(changes, 2);
    QTest::keyClick(le, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "a");
    EXPECT_EQ(keys.back(), QChar(8));
    EXPECT_EQ(changes, 3);

    edit->SetText(QString::fromUtf8("Belém"));
    EXPECT_EQ(le->text(), QString::fromUtf8("Belém"));
    edit->SetReadOnly(true);
    QTest::keyClicks(le, "zz");
    EXPECT_EQ(edit->Text(), QString::fromUtf8("Belém"));
}

TEST_F(FrontEnd, ClicksOnGroupedSpeedButtonsMoveDown)
{
    std::vector<TSpeedButton*> buttons;
    QStringList clicks;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TSpeedButton(form);
        b->SetParent(form);
        b->SetBounds(10 + 30 * i, 50, 25, 25);
        b->SetGroupIndex(3);
        b->Name = QStringLiteral("B%1").arg(i);
        b->OnClick = [&clicks, b](TObject*) { clicks << b->Name; };
        buttons.push_back(b);
    }
    buttons[0]->SetDown(true);
    form->Show();
    QTest::mouseClick(mirror<QToolButton>(buttons[2]), Qt::LeftButton);
    EXPECT_TRUE(buttons[2]->Down());
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(mirror<QToolButton>(buttons[2])->isChecked());
    EXPECT_FALSE(mirror<QToolButton>(buttons[0])->isChecked());
    // A down button stays down when clicked again (no AllowAllUp).
    QTest::mouseClick(mirror<QToolButton>(buttons[2]), Qt::LeftButton);
    EXPECT_TRUE(buttons[2]->Down());
    EXPECT_TRUE(mirror<QToolButton>(buttons[2])->isChecked());
    buttons[1]->SetEnabled(false);
    QTest::mouseClick(mirror<QToolButton>(buttons[1]), Qt::LeftButton);
    EXPECT_EQ(clicks, (QStringList{"B2", "B2"}));
    EXPECT_EQ(mirror<QToolButton>(buttons[1])->geometry(), QRect(40, 50, 25, 25));
}

TEST_F(FrontEnd, AMenuChoiceRunsItsHandler)
{
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&Arquivo");
    auto* save = new TMenuItem(form);
    save->SetCaption("&Salvar");
    auto* off = new TMenuItem(form);
    off->SetCaption("Imprimir");
    off->SetEnabled(false);
    file->Add(save);
    file->Add(off);
    menu->Items()->Add(file);
    form->SetMenu(menu);
    int saved = 0;
    save->OnClick = [&](TObject*) { ++saved; };
    form->Show();

    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* sub = bar->actions()[0]->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_FALSE(sub->actions()[1]->isEnabled());
    sub->actions()[0]->trigger();
    EXPECT_EQ(saved, 0); // the choice runs as a message of its own
    QApplication::processEvents();
    EXPECT_EQ(saved, 1);

    // Items added at run time show up.
    auto* later = new TMenuItem(form);
    later->SetCaption("Sair");
    file->Add(later);
    sub = bar->actions()[0]->menu();
    EXPECT_EQ(sub->actions().size(), 3);
}

// The menu bar keeps the screen's menu font whatever font the form's
// controls use, so a form with a large font still shows its entries.
TEST_F(FrontEnd, AMenuBarShowsItsEntriesUnderALargeFormFont)
{
    auto* menu = new TMainMenu(form);
    for (const char* caption : {"Consulta", "Demo", "Ajuda"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    form->SetMenu(menu);
    form->Font()->SetSize(20);
    form->Show();
    QApplication::processEvents();

    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    for (QAction* a : bar->actions()) {
        const QRect place = bar->actionGeometry(a);
        EXPECT_TRUE(place.isValid() && bar->rect().contains(place))
            << a->text().toStdString() << " at " << place.x() << "," << place.y() << " " << place.width()
            << "x" << place.height() << " outside the bar's height " << bar->height();
    }
    for (auto* more : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(more->isVisible()) << "the bar shows its overflow mark";
}

TEST_F(FrontEnd, ModelChangesShowOnScreen)
{
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(5, 6, 50, 13);
    label->SetAutoSize(false);
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 100, 150, 120);
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(200, 100, 250, 150);
    form->SetCaption(QString::fromUtf8("Seleção"));
    form->Show();

    label->SetCaption(QString::fromUtf8("Município"));
    EXPECT_EQ(mirror<QLabel>(label)->text(), QString::fromUtf8("Município"));
    label->Hide();
    EXPECT_TRUE(mirror<QLabel>(label)->isHidden());
    label->SetBounds(7, 8, 60, 14);
    EXPECT_EQ(label->Widget()->geometry(), QRect(7, 8, 60, 14));

    list->Items()->Add("Acre");
    list->Items()->Add("Bahia");
    auto* lw = mirror<QListWidget>(list);
    EXPECT_EQ(lw->count(), 2);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, {}, lw->visualItemRect(lw->item(1)).center());
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    list->SetItemIndex(0);
    EXPECT_EQ(lw->currentRow(), 0);
    EXPECT_EQ(clicks, 1);

    grid->Cells[1][1] = "42";
    const QModelIndex i = static_cast<QAbstractItemView*>(grid->Widget())->model()->index(1, 1);
    EXPECT_EQ(i.data().toString(), "42");
    EXPECT_EQ(form->Widget()->windowTitle(), QString::fromUtf8("Seleção"));
    // The client area sits at the form's position plus its frame.
    EXPECT_EQ(form->Widget()->geometry().topLeft(), QPoint(40 + 4, 30 + 4 + 19));
}

// A handler that advances a gauge while it runs: each new percentage is drawn
// before the handler goes on, without the event loop.
TEST_F(FrontEnd, AGaugeDrawsEachNewPercentAtOnce)
{
    auto* gauge = new TGauge(form);
    gauge->SetParent(form);
    gauge->SetBounds(10, 10, 200, 16);
    gauge->SetMaxValue(1000);
    form->Show();
    QApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    gauge->Widget()->installEventFilter(&counter);
    struct Step {
        int progress;
        bool drawnAtOnce;
    };
    const Step steps[] = {{5, false}, {10, true}, {15, false}, {500, true}, {1000, true}};
    for (const Step& s : steps) {
        const int before = counter.paints;
        gauge->SetProgress(s.progress);
        EXPECT_EQ(counter.paints > before, s.drawnAtOnce) << "progress " << s.progress;
    }
    QApplication::processEvents();
}

// The wheel over a grid scrolls it, and the program hears of it.
TEST_F(FrontEnd, AGridScrolledByTheWheelTellsTheProgram)
{
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 200, 120);
    grid->SetRowCount(100);
    int moves = 0;
    grid->OnTopLeftChanged = [&](TObject*) { ++moves; };
    form->Show();
    QApplication::processEvents();
    auto* view = static_cast<QAbstractItemView*>(grid->Widget());
    const QPoint at = view->viewport()->rect().center();
    QWheelEvent down(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_GT(grid->TopRow(), grid->FixedRows());
    EXPECT_EQ(moves, 1);
}

// A double click on the row that the grid's foot cuts is a double click on
// that row: the grid brings the row whole into view only once no second
// press can follow, so the rows do not move under the pointer in between.
TEST_F(FrontEnd, ADoubleClickOnAPartlyShownRowIsADoubleClickOnThatRow)
{
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 200, 140);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetColCount(1);
    grid->SetRowCount(50);
    grid->SetOptions(goRowSelect);
    for (int r = 0; r < 50; ++r) grid->Cells[0][r] = QStringLiteral("row %1").arg(r);
    int doubleClicked = -1;
    grid->OnDblClick = [&](TObject*) { doubleClicked = grid->Row(); };
    form->Show();
    QApplication::processEvents();
    auto* view = mirror<QAbstractItemView>(grid);
    const int foot = view->viewport()->height();
    int cut = -1;
    for (int r = 0; r < 50 && cut < 0; ++r) {
        const QRect rect = view->visualRect(view->model()->index(r, 0));
        if (rect.top() < foot && rect.bottom() >= foot) cut = r;
    }
    ASSERT_GT(cut, 0) << "no row cut by the grid's foot";
    const QPoint at = view->visualRect(view->model()->index(cut, 0)).topLeft() + QPoint(8, 3);
    QWidget* top = view->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(top, at));
    EXPECT_EQ(doubleClicked, cut);
    EXPECT_EQ(grid->Row(), cut);
    // Then it comes whole into view.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->visualRect(view->model()->index(cut, 0)).bottom() < foot; }, 3000));
}

// A row the program makes current and scrolls to (a name list moved by
// typing) is the one drawn at the grid's top, highlighted.
TEST_F(FrontEnd, ARowTheProgramScrollsToIsDrawnAtTheTopHighlighted)
{
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 200, 120);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetColCount(2);
    grid->SetRowCount(500);
    for (int r = 0; r < 500; ++r) grid->Cells[0][r] = QStringLiteral("row %1").arg(r);
    form->Show();
    QApplication::processEvents();
    grid->SetRow(300);
    grid->SetTopRow(300);
    QApplication::processEvents();
    auto* view = mirror<QAbstractItemView>(grid);
    EXPECT_EQ(view->indexAt(QPoint(5, 2)).row(), 300);
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(300, 0)));
}

// A list entry the program makes current and scrolls to is the one drawn at
// the list's top.
TEST_F(FrontEnd, AnEntryTheProgramScrollsToIsDrawnAtTheListsTop)
{
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 200, 120);
    for (int i = 0; i < 500; ++i) list->Items()->Add(QStringLiteral("entry %1").arg(i));
    form->Show();
    QApplication::processEvents();
    auto* view = mirror<QListWidget>(list);
    // What the list draws again from now on.
    QRegion redrawn;
    PaintedRegion watch(view->viewport(), redrawn);
    list->SetItemIndex(300);
    list->SetTopIndex(300);
    QApplication::processEvents();
    ASSERT_NE(view->itemAt(QPoint(5, 2)), nullptr);
    EXPECT_EQ(view->row(view->itemAt(QPoint(5, 2))), 300);
    EXPECT_EQ(list->TopIndex(), 300);
    // Every entry now in view is drawn again, not only the current one.
    const QRect below = view->visualItemRect(view->item(303));
    EXPECT_TRUE(redrawn.contains(below)) << "the entries below the top keep what was drawn there before";
}

// A list grid with no fixed part whose second column holds hidden codes: the
// current cell starts in the first column, so the names show from their
// first letter.
TEST_F(FrontEnd, AGridWithoutFixedPartShowsItsFirstColumnFromTheLeft)
{
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(8, 24, 190, 236);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetColCount(2);
    grid->SetRowCount(12000);
    grid->SetColWidths(0, 186);
    grid->SetColWidths(1, -1);
    grid->Cells[0][0] = "Porto Alegre";
    grid->Cells[1][0] = "4314902";
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(grid->LeftCol(), 0);
    EXPECT_EQ(grid->TopRow(), 0);
    form->Show();
    QApplication::processEvents();
    auto* view = mirror<QAbstractItemView>(grid);
    EXPECT_EQ(view->currentIndex().column(), 0);
    EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).left(), 0);
}

TEST_F(FrontEnd, ComboChoiceAndImageMouse)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(csDropDownList);
    combo->Items()->setStringList({"Norte", "Nordeste"});
    QStringList events;
    combo->OnClick = [&](TObject*) { events << "click"; };
    combo->OnChange = [&](TObject*) { events << "change"; };
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(100, 100, 80, 60);
    image->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        events << QStringLiteral("down %1 %2,%3").arg(b == mbLeft ? "left" : "other").arg(x).arg(y);
    };
    image->OnClick = [&](TObject*) { events << "image click"; };
    form->Show();
    auto* cb = mirror<QComboBox>(combo);
    emit cb->activated(1);
    EXPECT_EQ(combo->Text(), "Nordeste");
    QTest::mouseClick(image->Widget(), Qt::LeftButton, {}, QPoint(12, 34));
    EXPECT_EQ(events, (QStringList{"click", "change", "down left 12,34", "image click"}));
}

TEST_F(FrontEnd, MouseInputBelongsToTheControlUnderIt)
{
    form->SetClientSize(300, 200);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(50, 40, 200, 100);
    auto* label = new TLabel(form);
    label->SetParent(panel);
    label->SetBounds(10, 10, 80, 13);
    label->SetAutoSize(false);
    label->SetCaption("Legenda");
    QStringList events;
    form->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        events << QStringLiteral("form move %1,%2").arg(x).arg(y);
    };
    panel->OnClick = [&](TObject*) { events << "panel click"; };
    label->OnClick = [&](TObject*) { events << "label click"; };
    form->Show();
    QTest::mouseClick(label->Widget(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, {}, QPoint(150, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), QPointF(7, 9), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form->ClientWidget(), &move);
    EXPECT_EQ(events, (QStringList{"label click", "panel click", "form move 7,9"}));
}

// A move over a button is the button's alone: the panel under it hears
// nothing, so a hint the button writes is not cleared by the panel's move.
TEST_F(FrontEnd, AMoveOverAButtonIsNotThePanelsMove)
{
    form->SetClientSize(300, 200);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 40);
    auto* button = new TSpeedButton(form);
    button->SetParent(panel);
    button->SetBounds(10, 5, 25, 25);
    QStringList events;
    panel->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        events << QStringLiteral("panel move %1,%2").arg(x).arg(y);
    };
    button->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        events << QStringLiteral("button move %1,%2").arg(x).arg(y);
    };
    form->Show();
    QTest::mouseMove(button->Widget(), QPoint(4, 6));
    QTest::mouseMove(panel->Widget(), QPoint(200, 20));
    EXPECT_EQ(events, (QStringList{"button move 4,6", "panel move 200,20"}));
}

TEST_F(FrontEnd, AUserDragFromAListDropsOnAnother)
{
    auto* from = new TListBox(form);
    from->SetParent(form);
    from->SetBounds(10, 10, 100, 100);
    from->DragMode = dmAutomatic;
    from->Items()->setStringList({"Urbana", "Rural"});
    auto* to = new TListBox(form);
    to->SetParent(form);
    to->SetBounds(200, 10, 100, 100);
    to->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = source == from;
    };
    to->OnDragDrop = [&](TObject*, TObject* source, int, int) {
        to->Items()->Add(static_cast<TListBox*>(source)->Items()->Strings(from->ItemIndex()));
    };
    form->Show();
    auto* lw = mirror<QListWidget>(from);
    QWidget* vp = lw->viewport();
    const QPoint start = lw->visualItemRect(lw->item(1)).center();
    QTest::mousePress(vp, Qt::LeftButton, {}, start);
    ASSERT_EQ(from->ItemIndex(), 1);
    const QPoint targetGlobal = to->Widget()->mapToGlobal(QPoint(20, 20));
    for (QPoint p : {start + QPoint(10, 0), vp->mapFromGlobal(targetGlobal)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    EXPECT_TRUE(from->Dragging());
    const QPoint end = vp->mapFromGlobal(targetGlobal);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(end), QPointF(targetGlobal), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
    EXPECT_FALSE(from->Dragging());
    EXPECT_EQ(to->Items()->toStringList(), QStringList{"Rural"});
}

TEST_F(FrontEnd, EnterAndEscPressTheDefaultAndCancelButtons)
{
    TForm* dlg = nullptr;
    Application->CreateForm(dlg);
    auto* edit = new TEdit(dlg);
    edit->SetParent(dlg);
    auto* ok = new TButton(dlg);
    ok->SetParent(dlg);
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = new TButton(dlg);
    cancel->SetParent(dlg);
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    form->Show();
    for (auto [key, result] : {std::pair{Qt::Key_Return, mrOk}, std::pair{Qt::Key_Escape, mrCancel}}) {
        const Qt::Key k = key;
        QTimer::singleShot(0, [&, k] {
            edit->SetFocus();
            QTest::keyClick(edit->Widget(), k);
        });
        EXPECT_EQ(dlg->ShowModal(), result);
    }
}

// A modal form runs its own loop until a click answers it; the test's
// driver answers it from inside that loop once the form shows, and a driver
// that leaves it open hands it to the user.
// A box of a program that shows no window of its own yet (a start that is
// refused) stays above the windows of other programs, where the user sees
// it; a box over the program's own windows is an ordinary one.
TEST_F(FrontEnd, ABoxOfAProgramWithoutAWindowStaysOnTop)
{
    setPromptService(vcl::qt::makeQtPrompts());
    std::optional<bool> onTop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->done(QMessageBox::Ok);
        }
    });
    look.start(20);
    ShowMessage(QStringLiteral("sem janela"));
    ASSERT_TRUE(onTop);
    EXPECT_TRUE(*onTop);
    form->Show();
    onTop.reset();
    ShowMessage(QStringLiteral("com janela"));
    ASSERT_TRUE(onTop);
    EXPECT_FALSE(*onTop);
}

TEST_F(FrontEnd, ModalFormsRunTheirOwnLoop)
{
    TForm* dlg = nullptr;
    Application->CreateForm(dlg);
    auto* ok = new TButton(dlg);
    ok->SetParent(dlg);
    ok->ModalResult = mrOk;
    form->Show();
    QTimer::singleShot(0, [&] { QTest::mouseClick(ok->Widget(), Qt::LeftButton); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_FALSE(dlg->Widget()->isVisible());
    EXPECT_TRUE(form->Active());

    int driven = 0;
    bool shownWhenDriven = false;
    Application->ModalDriver = [&](TForm* f) {
        ++driven;
        shownWhenDriven = f == dlg && dlg->Widget() && dlg->Widget()->isVisible();
        QTest::mouseClick(ok->Widget(), Qt::LeftButton);
    };
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(driven, 1);
    EXPECT_TRUE(shownWhenDriven);

    Application->ModalDriver = [&](TForm*) { ++driven; };
    QTimer::singleShot(0, [&] { QTest::mouseClick(ok->Widget(), Qt::LeftButton); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(driven, 2);
    Application->ModalDriver = nullptr;
}

TEST_F(FrontEnd, CanvasDrawsAndPicturesRoundTrip)
{
    QTemporaryDir dir;
    auto* image = new TImage(form);
    image->SetBounds(0, 0, 40, 30);
    TCanvas* c = image->Canvas();
    c->Brush.Color = clRed;
    c->FillRect(Rect(0, 0, 40, 30));
    c->Brush.Color = clYellow;
    c->Pen.Color = clBlack;
    c->Rectangle(10, 10, 20, 20);
    EXPECT_EQ(c->Pixel(10, 10), clBlack); // outline
    EXPECT_EQ(c->Pixel(19, 19), clBlack);
    EXPECT_EQ(c->Pixel(15, 15), clYellow); // filled
    EXPECT_EQ(c->Pixel(20, 20), clRed);    // right/bottom exclusive
    c->Font.SetName("Arial");
    c->Font.SetSize(8);
    EXPECT_GT(c->TextWidth(QString::fromUtf8("Ação")), 10);
    EXPECT_GT(c->TextHeight("A"), 6);
    c->Brush.Color = clWhite;
    c->Font.SetColor(clBlack);
    c->TextOut(1, 1, "M");
    bool dark = false;
    for (int y = 1; y < 12; ++y)
        for (int x = 1; x < 10; ++x) dark |= c->Pixel(x, y) != clWhite && c->Pixel(x, y) != clRed;
    EXPECT_TRUE(dark);

    image->Picture()->SaveToFile(dir.filePath("mapa.bmp"));
    TPicture bmp;
    bmp.LoadFromFile(dir.filePath("MAPA.BMP"));
    EXPECT_EQ(bmp.Width(), 40);
    EXPECT_EQ(bmp.Bitmap()->Canvas()->Pixel(15, 15), clYellow);

    TJPEGImage jpg;
    jpg.Assign(*image->Picture()->Graphic());
    jpg.CompressionQuality = 100;
    jpg.SaveToFile(dir.filePath("mapa.jpg"));
    TPicture back;
    back.LoadFromFile(dir.filePath("mapa.jpg"));
    EXPECT_NE(dynamic_cast<TJPEGImage*>(back.Graphic()), nullptr);
    const QColor px = back.Graphic()->image().pixelColor(2, 25);
    EXPECT_GT(px.red(), 200);
    EXPECT_LT(px.green(), 60);
    auto* jpegImage = new TImage(form);
    jpegImage->Picture()->Assign(back);
    EXPECT_THROW(jpegImage->Canvas(), EInvalidOperation);

    QFile broken(dir.filePath("ruim.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    EXPECT_THROW(back.LoadFromFile(dir.filePath("ruim.jpg")), EInvalidGraphic);
    EXPECT_THROW(back.LoadFromFile(dir.filePath("nada.bmp")), EFOpenError);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(back.Graphic()), nullptr); // the old picture stays
}

TEST_F(FrontEnd, FormImageHoldsTheChildControls)
{
    form->SetClientSize(120, 80);
    form->SetColor(clWhite);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(20, 10, 40, 30);
    panel->SetColor(clBlue);
    panel->SetBevelOuter(bvNone);
    const QImage img = form->GetFormImage();
    EXPECT_EQ(img.size(), QSize(120, 80));
    EXPECT_EQ(fromQColor(img.pixelColor(30, 20)), clBlue);
    EXPECT_EQ(fromQColor(img.pixelColor(5, 5)), clWhite);
}

TEST_F(FrontEnd, PrintJobsGoOutPageByPage)
{
    TPrinter* printer = Printer();
    std::vector<QImage> pages;
    QString title;
    printer->OnJob = [&](const QString& t, const std::vector<QImage>& p) {
        title = t;
        pages = p;
    };
    EXPECT_THROW(printer->EndDoc(), EPrinter);
    printer->Title = QString::fromUtf8("Descrição do setor");
    printer->BeginDoc();
    EXPECT_THROW(printer->BeginDoc(), EPrinter);
    TCanvas* c = printer->Canvas();
    c->Font.SetName("Courier New");
    c->Font.SetSize(10);
    const int line = c->TextHeight("A");
    EXPECT_NEAR(line, 10 * 300 / 72, 12); // sized for the printer, not the screen
    c->TextOut(100, 100, QString::fromUtf8("Situação: urbana"));
    printer->NewPage();
    c->TextOut(100, 100, "2");
    EXPECT_EQ(printer->PageNumber(), 2);
    printer->EndDoc();
    EXPECT_FALSE(printer->Printing());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(title, QString::fromUtf8("Descrição do setor"));
    EXPECT_EQ(pages[0].size(), QSize(printer->PageWidth(), printer->PageHeight()));

    // A form prints as its image, scaled by printer over screen resolution.
    form->SetClientSize(96, 48);
    form->SetColor(clNavy);
    form->Print();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(fromQColor(pages[0].pixelColor(290, 140)), clNavy);
    EXPECT_EQ(fromQColor(pages[0].pixelColor(310, 160)), clWhite);

    QTemporaryDir dir;
    printer->OnJob = nullptr;
    printer->FileName = dir.filePath("mapa.pdf");
    printer->BeginDoc();
    printer->Canvas()->TextOut(10, 10, "x");
    printer->EndDoc();
    QFile pdf(dir.filePath("mapa.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    printer->FileName.clear();
}

// A print to a file is made whole before it takes the file's name: one that
// cannot be written leaves the file that was there, says which and why, and
// a writer the program sets gets the whole file.
TEST_F(FrontEnd, APrintToAFileIsWrittenWholeOrNotAtAll)
{
    TPrinter* printer = Printer();
    QTemporaryDir dir;
    const QString target = dir.filePath("mapa.pdf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("o mapa anterior");
    }
    printer->FileName = target;
    auto printPage = [&] {
        printer->BeginDoc();
        printer->Canvas()->TextOut(10, 10, "x");
        printer->EndDoc();
    };
    {
        const wintest::DiskRoom room(1024);
        try {
            printPage();
            ADD_FAILURE() << "a file past the disk's room was taken as written";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(e.Message().contains(target)) << e.Message().toStdString();
        }
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("o mapa anterior"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("mapa.pdf")});

    QString written;
    QByteArray bytes;
    SetPrintFileWriter([&](const QString& file, const QByteArray& pdf) {
        written = file;
        bytes = pdf;
    });
    printPage();
    SetPrintFileWriter(nullptr);
    printer->FileName.clear();
    EXPECT_EQ(written, target);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
}

TEST_F(FrontEnd, WindowsFollowTheirBorderStyle)
{
    struct Case {
        TFormBorderStyle style;
        const char* name;
        bool frameless, fixed;
    };
    // In this order every change between fixed and sizeable happens once.
    const Case cases[] = {{bsSingle, "single", false, true},
                          {bsSizeable, "sizeable", false, false},
                          {bsNone, "none", true, false},
                          {bsDialog, "dialog", false, true},
                          {bsSizeToolWin, "size tool", false, false},
                          {bsToolWindow, "tool", false, true}};
    form->Show();
    QWidget* w = form->Widget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SetBorderStyle(c.style);
        form->SetClientSize(300, 200);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(bool(w->windowFlags() & Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(w->size(), QSize(300, 200));
        if (c.fixed) {
            EXPECT_EQ(w->minimumSize(), QSize(300, 200));
            EXPECT_EQ(w->maximumSize(), QSize(300, 200));
            EXPECT_EQ(w->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        } else {
            EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            EXPECT_NE(w->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
    }
    // A fixed window still takes the size the program gives it.
    form->SetClientSize(320, 240);
    EXPECT_EQ(w->size(), QSize(320, 240));
    EXPECT_EQ(w->maximumSize(), QSize(320, 240));
}

// A window that answers every non-client hit test with its client area goes
// back to its place when the user drags or resizes it by its frame; the
// program still places it, and another window is left where the user puts it.
TEST_F(FrontEnd, AWindowPlacedByTheProgramOnlyRefusesTheUsersMoves)
{
    form->SetBounds(40, 50, 300, 200);
    form->Show();
    QWidget* w = form->Widget();
    const QRect placed = w->geometry();
    for (const bool fixedPlace : {true, false}) {
        SCOPED_TRACE(fixedPlace ? "placed by the program" : "free");
        SetClientAreaHitTest(form, fixedPlace);
        w->setGeometry(placed);
        w->move(placed.topLeft() + QPoint(70, 30)); // the window manager's drag
        QApplication::processEvents();
        EXPECT_EQ(w->geometry().topLeft() == placed.topLeft(), fixedPlace);
        if (fixedPlace) {
            w->resize(placed.size() + QSize(50, 50));
            QApplication::processEvents();
            EXPECT_EQ(w->geometry(), placed);
        }
    }
    SetClientAreaHitTest(form, true);
    form->SetBounds(60, 70, 300, 200);
    QApplication::processEvents();
    EXPECT_EQ(w->geometry().topLeft(), QPoint(form->ClientOrigin().x, form->ClientOrigin().y));
}

namespace {
// A control of another folder and one derived from it.
class TDial : public TWinControl {
public:
    using TWinControl::TWinControl;
    int Value = 0;
};
class TBigDial : public TDial {
public:
    using TDial::TDial;
};
} // namespace

TEST_F(FrontEnd, ControlsOfOtherFoldersGetTheWidgetOfTheirRow)
{
    qt::addWidgetMirror<TDial>(
        [](TDial&, QWidget* parent) -> QWidget* { return new QLabel(parent); },
        [](TDial& d, QWidget* w) { static_cast<QLabel*>(w)->setText(QString::number(d.Value)); });
    auto* dial = new TBigDial(form);
    dial->SetParent(form);
    dial->SetBounds(5, 6, 70, 20);
    QStringList events;
    dial->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        events << QStringLiteral("down %1,%2").arg(x).arg(y);
    };
    dial->OnClick = [&](TObject*) { events << "click"; };
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    form->Show();

    auto* label = mirror<QLabel>(dial);
    EXPECT_EQ(label->geometry(), QRect(5, 6, 70, 20)); // placed by the front end
    dial->Value = 42;
    dial->Changed();
    EXPECT_EQ(label->text(), "42");
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(events, (QStringList{"down 3,4", "click"}));
    EXPECT_NE(mirror<QLineEdit>(edit), nullptr); // the layer's own kinds keep their mirrors

    // The mirror leaves its parent with the control and goes with it.
    QPointer<QWidget> shown = label;
    dial->SetParent(nullptr);
    EXPECT_TRUE(shown->isHidden());
    EXPECT_EQ(shown->parentWidget(), nullptr);
    delete dial;
    EXPECT_TRUE(shown.isNull());
}

TEST(FrontEndPrompts, OffscreenRunsKeepTheScriptedResponder)
{
    ResetApplication();
    Application->Initialize(); // no service chosen before
    ShowMessage("sem tela");   // must not wait for a dialog nobody sees
    auto* scripted = dynamic_cast<TScriptedPrompts*>(&promptService());
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->LastText(), "sem tela");
    ResetApplication();
}

TEST_F(FrontEnd, CursorsMapToScreenCursors)
{
    EXPECT_EQ(Screen->toQCursor(crHourGlass).shape(), Qt::WaitCursor);
    EXPECT_EQ(Screen->toQCursor(crHelp).shape(), Qt::WhatsThisCursor);
    Screen->SetCursors(-28, QCursor(Qt::CrossCursor));
    EXPECT_EQ(Screen->toQCursor(-28).shape(), Qt::CrossCursor);
    EXPECT_EQ(Screen->Cursors(-29), nullptr);
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

int main(int argc, char** argv)
{
    // Test discovery runs this program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Keys as on a desktop dialog: Tab goes through the controls in the order
// they stand (a memo and a grid pass it on); Enter in a memo makes a new
// line, in a list it reaches the list's KeyPress and then the default
// button; the arrows move a grid's row; Esc reaches the cancel button even
// from an edit whose KeyPress refuses every other key.
TEST_F(FrontEnd, TabEnterAndEscGoThroughTheFormAsOnADesktop)
{
    form->Show();
    auto place = [&](TWinControl* c, const char* name, int left, int top, int w, int h) {
        c->Name = name;
        c->SetParent(form);
        c->SetBounds(left, top, w, h);
    };
    // Made in another order than they stand.
    auto* ok = new TButton(form);
    place(ok, "Ok", 10, 300, 75, 25);
    ok->Default = true;
    auto* cancel = new TButton(form);
    place(cancel, "Cancel", 100, 300, 75, 25);
    cancel->Cancel = true;
    auto* memo = new TMemo(form);
    place(memo, "Memo", 10, 200, 200, 60);
    auto* grid = new TStringGrid(form);
    place(grid, "Grid", 10, 100, 200, 90);
    auto* list = new TListBox(form);
    place(list, "List", 220, 40, 150, 50);
    auto* edit = new TEdit(form);
    place(edit, "Edit", 10, 40, 200, 21);
    list->Items()->setStringList({"um", "dois"});
    QStringList events;
    grid->SetRowCount(4);
    grid->SetRow(1);
    grid->OnClick = [&](TObject*) { events << "Grid.Click"; };
    ok->OnClick = [&](TObject*) { events << "Ok"; };
    cancel->OnClick = [&](TObject*) { events << "Cancel"; };
    list->OnKeyPress = [&](TObject*, char16_t& k) {
        events << QStringLiteral("List.KeyPress %1").arg(int(k));
    };
    edit->OnKeyPress = [](TObject*, char16_t& k) { k = 0; };
    QWidget* window = form->Widget()->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    edit->SetFocus();
    QApplication::processEvents();
    auto focused = [&]() -> TControl* {
        QApplication::processEvents();
        return form->ActiveControl();
    };
    ASSERT_EQ(focused(), edit);

    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << (focused() ? focused()->Name : QStringLiteral("-"));
    }
    EXPECT_EQ(order, (QStringList{"List", "Grid", "Memo", "Ok", "Cancel", "Edit"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), cancel);

    memo->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(memo->Text().contains(QStringLiteral("\r\n"))) << memo->Text().toStdString();
    EXPECT_EQ(events, QStringList{});
    list->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(events, (QStringList{"List.KeyPress 13", "Ok"}));
    // The arrows move the grid's row as a click on it does.
    events.clear();
    grid->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(events, QStringList{"Grid.Click"});
    events.clear();
    edit->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(events, QStringList{"Cancel"});
}

// Tab into a list that has no chosen row puts the focus frame on its first
// row; Enter then acts on that row: the list's KeyPress finds it chosen, as
// a user who sees the frame expects. A row the arrows moved the frame to
// (with Ctrl, choosing nothing) is the one Enter takes.
TEST_F(FrontEnd, EnterInAListActsOnTheRowOfTheFocusFrame)
{
    form->Show();
    auto* edit = new TEdit(form);
    edit->Name = "Edit";
    edit->SetParent(form);
    edit->SetBounds(10, 10, 100, 21);
    auto* list = new TListBox(form);
    list->Name = "List";
    list->SetParent(form);
    list->SetBounds(10, 40, 150, 80);
    list->Items()->setStringList({"Acre", "Alagoas", "Amapá"});
    QList<int> chosenAtEnter;
    list->OnKeyPress = [&](TObject*, char16_t& k) {
        if (k == 13) chosenAtEnter << list->ItemIndex();
    };
    QWidget* window = form->Widget()->window();
    QApplication::setActiveWindow(window);
    edit->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(form->ActiveControl(), list);
    auto* view = mirror<QListWidget>(list);
    ASSERT_EQ(view->currentRow(), 0) << "no focus frame on the first row";
    ASSERT_EQ(list->ItemIndex(), -1);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(chosenAtEnter, QList<int>{0});
    EXPECT_EQ(list->ItemIndex(), 0);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(view->currentRow(), 2);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(chosenAtEnter, (QList<int>{0, 2}));
}

// Qt moves the focus on its own when it hides the widget that has it (a
// control hidden or destroyed): that move does not activate the form, as
// a Tab through the form's order would.
TEST_F(FrontEnd, HidingTheFocusedControlActivatesNoForm)
{
    form->Show();
    auto* first = new TEdit(form);
    first->SetParent(form);
    first->SetBounds(10, 10, 100, 21);
    auto* second = new TEdit(form);
    second->SetParent(form);
    second->SetBounds(10, 40, 100, 21);
    QWidget* window = form->Widget()->window();
    QApplication::setActiveWindow(window);
    first->SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->Widget()->hasFocus());
    // Another form is the program's active one meanwhile.
    TForm* other = nullptr;
    Application->CreateForm(other);
    other->Show();
    int activations = 0;
    form->OnActivate = [&](TObject*) { ++activations; };
    first->Hide();
    QApplication::processEvents();
    EXPECT_EQ(activations, 0);
}
