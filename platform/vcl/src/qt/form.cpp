// The form's mirror: a window with a menu bar above the client area, in
// which the controls' mirrors are placed. The window follows the form's
// border style: no border makes it frameless; a single, dialog or tool
// window border keeps its size fixed.
#include "menus.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/placement.h"
#include "vcl/stdctrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace vcl::qt {

namespace {

// Whether a window of this border style keeps the size the form gives it.
bool fixedSize(TFormBorderStyle style)
{
    return style == bsSingle || style == bsDialog || style == bsToolWindow;
}

// Shows the form's canvas under what its OnPaint draws.
class ClientArea : public QWidget {
public:
    ClientArea(TForm& form, QWidget* parent) : QWidget(parent), form_(form) { setAutoFillBackground(true); }
    void paintEvent(QPaintEvent* e) override
    {
        QWidget::paintEvent(e);
        if (const QImage* canvas = form_.CanvasImage(); canvas && !canvas->isNull()) {
            QPainter p(this);
            p.drawImage(0, 0, *canvas);
        }
        if (form_.OnPaint) form_.guarded([this] { form_.OnPaint(&form_); });
    }

private:
    TForm& form_;
};

class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& form) : QWidget(nullptr), form_(form)
    {
        setAttribute(Qt::WA_QuitOnClose, false);
        // The program's hints show over any of its windows, not only the
        // active one.
        setAttribute(Qt::WA_AlwaysShowToolTips, true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar = makeMenuBar(this);
        bar->setNativeMenuBar(false);
        bar->setFixedHeight(MenuBarHeight);
        bar->hide();
        layout->addWidget(bar);
        client = new ClientArea(form, this);
        layout->addWidget(client, 1);
    }

    // Enter and Esc that no control took press the form's default and
    // cancel buttons (or close it).
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const bool escape = e->key() == Qt::Key_Escape;
        if ((enter || escape) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool answered = false;
            form_.guarded([&] { answered = form_.DialogKey(enter ? 13 : 27); });
            if (answered) return;
        }
        QWidget::keyPressEvent(e);
    }
    // Tab and Shift+Tab go through the form's controls in its tab order.
    // Qt also asks for the next widget when it hides the one with the focus
    // (a control hidden or destroyed): that move stays Qt's own.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !focus->isVisible() || !isVisible()) return QWidget::focusNextPrevChild(next);
        auto* current = dynamic_cast<TWinControl*>(controlOf(focus));
        if (current && current->ParentForm() != &form_) current = nullptr;
        TWinControl* found = nullptr;
        form_.guarded([&] {
            found = form_.FindNextControl(current, next);
            if (found) found->SetFocus();
        });
        return found != nullptr || QWidget::focusNextPrevChild(next);
    }
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        form_.guarded([this] { form_.Close(); });
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange && !form_.Syncing()) {
            // Minimized or restored by the user on screen.
            const TWindowState st = isMinimized() ? wsMinimized : isMaximized() ? wsMaximized : wsNormal;
            if (st != form_.WindowState()) form_.guarded([&] { form_.SetWindowState(st); });
        }
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && form_.Visible() && !form_.Syncing())
            form_.guarded([this] { form_.ScreenActivated(); });
    }
    // A window placed only by the program goes back where the form has it
    // when the user drags or resizes it by its frame.
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (ClientAreaHitTest(&form_) && isVisible()) keepPlace();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (ClientAreaHitTest(&form_) && isVisible()) {
            keepPlace();
            return;
        }
        if (form_.Syncing() || !isVisible()) return;
        const int h = e->size().height() - (bar->isVisible() ? MenuBarHeight : 0);
        if (e->size().width() != form_.ClientWidth() || h != form_.ClientHeight())
            form_.guarded([&] { form_.SetClientSize(e->size().width(), h); });
    }

    // Where the form puts the window: its client area and the menu bar.
    QRect formPlace() const
    {
        const int barHeight = form_.Menu() ? MenuBarHeight : 0;
        return {form_.ClientOrigin().x, form_.ClientOrigin().y - barHeight, form_.ClientWidth(),
                form_.ClientHeight() + barHeight};
    }

    QMenuBar* bar;
    ClientArea* client;

private:
    // Once the window manager's move or resize is over, the window is put
    // back (a queued call: the manager's own event is still being handled).
    // A window manager that insists on its own place wins after a few
    // tries, so that the two never trade places for ever.
    void keepPlace()
    {
        if (form_.Syncing() || placing_ || isMinimized() || isMaximized()) return;
        if (geometry() == formPlace()) {
            tries_ = 0;
            return;
        }
        if (tries_ >= kPlaceTries) return;
        placing_ = true;
        QTimer::singleShot(0, this, [this] {
            placing_ = false;
            if (!isVisible() || geometry() == formPlace()) return;
            ++tries_;
            setGeometry(formPlace());
        });
    }

    static constexpr int kPlaceTries = 3;
    TForm& form_;
    bool placing_ = false;
    int tries_ = 0;
};

class FormMirror : public ControlMirror, public FormView {
public:
    FormMirror(TForm& form, QWidget*) : ControlMirror(form, new FormWidget(form)), form_(form) {}

    QWidget* clientWidget() const override
    {
        FormWidget* w = window();
        return w ? w->client : nullptr;
    }
    // A form's mouse coordinates are those of its client area.
    QWidget* inputWidget() const override { return clientWidget(); }

    void showWindow() override
    {
        FormWidget* w = window();
        if (form_.WindowState() == wsMinimized)
            w->showMinimized();
        else if (form_.WindowState() == wsMaximized)
            w->showMaximized();
        else
            w->show();
        w->raise();
        w->activateWindow();
    }
    void hideWindow() override { window()->hide(); }
    void minimize() override { window()->showMinimized(); }
    void restore() override { window()->showNormal(); }
    QImage grabClient() override
    {
        QWidget* c = clientWidget();
        c->resize(form_.ClientWidth(), form_.ClientHeight());
        return c->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void repaint() override
    {
        if (QWidget* c = clientWidget()) c->update();
    }

protected:
    void refresh() override
    {
        FormWidget* w = window();
        w->setWindowTitle(form_.Caption());
        applyWindowFlags(w);
        if (TMainMenu* menu = form_.Menu()) {
            fillMenuBar(w->bar, *menu);
            w->bar->show();
        } else {
            w->bar->hide();
        }
        w->client->setPalette(w->palette());
        const QRect frame = w->formPlace();
        applySizeLimits(w, frame.size());
        w->setGeometry(frame);
        if (w->isVisible()) {
            if (form_.WindowState() == wsMinimized && !w->isMinimized())
                w->showMinimized();
            else if (form_.WindowState() == wsNormal && (w->isMinimized() || w->isMaximized()))
                w->showNormal();
        }
    }

private:
    // Stay-on-top and frameless as the form's style and border say; a shown
    // window is shown again after its flags change.
    void applyWindowFlags(FormWidget* w)
    {
        Qt::WindowFlags flags = w->windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, form_.FormStyle() == fsStayOnTop);
        flags.setFlag(Qt::FramelessWindowHint, form_.BorderStyle() == bsNone);
        if (flags == w->windowFlags()) return;
        const bool shown = w->isVisible();
        w->setWindowFlags(flags);
        if (shown) w->show();
    }
    // A fixed border holds the window at the form's size; a sizeable one
    // lets the user resize it again.
    void applySizeLimits(FormWidget* w, QSize size)
    {
        const bool fixed = fixedSize(form_.BorderStyle()) || ClientAreaHitTest(&form_);
        if (fixed) {
            w->setFixedSize(size);
            w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else if (fixed_) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        fixed_ = fixed;
    }

    FormWidget* window() const { return static_cast<FormWidget*>(widget()); }
    TForm& form_;
    bool fixed_ = false;
};

} // namespace

const MirrorFactory formMirror = makeMirror<FormMirror, TForm>;

} // namespace vcl::qt
