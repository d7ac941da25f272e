// An opt-in look at the screen for tests that drive the program from outside
// (through the X server): when VIRDANTEX_PROBE names a folder, the program
// watches for a file "request" there and answers with the file "state": the
// visible windows, their controls, menu items, list items and tabs, each
// with its name, class, text, global rectangle and state, and the widget
// that has the keyboard focus, and the mouse presses and double clicks the
// windows took in. Off unless the variable is set.
#include "probe.h"

#include "vcl/controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <zufiles/DraftWrite.h>

namespace vcl::qt {

namespace {

constexpr int kPollMilliseconds = 40;
// A sheet or list reports at most this many of its visible entries.
constexpr int kMaxEntries = 400;

// The mouse presses and double clicks the program's windows took in, so that
// a driver can tell a double click the program took as two clicks.
int windowPresses = 0;
int windowDoubleClicks = 0;

class ButtonCounter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (receiver->isWindowType()) {
            if (event->type() == QEvent::MouseButtonPress) ++windowPresses;
            if (event->type() == QEvent::MouseButtonDblClick) ++windowDoubleClicks;
        }
        return false;
    }
};

QString field(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QString());
    return s;
}

// One line: kind, window, name, class, text, x, y, width, height, visible,
// enabled, checked.
class Report {
public:
    void add(const char* kind, const QString& window, const QString& name, const QString& cls,
             const QString& text, QRect r, bool visible, bool enabled, bool checked = false)
    {
        out_ += QStringList{QString::fromLatin1(kind),
                            field(window),
                            field(name),
                            field(cls),
                            field(text),
                            QString::number(r.x()),
                            QString::number(r.y()),
                            QString::number(r.width()),
                            QString::number(r.height()),
                            QString::number(visible),
                            QString::number(enabled),
                            QString::number(checked)}
                    .join(QLatin1Char('\t'));
        out_ += QLatin1Char('\n');
    }
    QString text() const { return out_; }

private:
    QString out_;
};

QRect globalRect(const QWidget* w, QRect local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

QString textOf(const QWidget* w)
{
    if (w->isWindow()) return w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText().left(2000);
    // A widget that paints its control's caption itself (a panel).
    if (const QVariant v = w->property("vclControl"); v.isValid())
        return reinterpret_cast<const TControl*>(v.value<quintptr>())->Caption();
    return {};
}

bool checkedOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->isChecked();
    return false;
}

void addActions(Report& r, const QString& window, const QWidget* owner, const QList<QAction*>& actions,
                const std::function<QRect(QAction*)>& geometry)
{
    for (QAction* a : actions) {
        if (!a->isVisible() || a->isSeparator()) continue;
        r.add("action", window, owner->objectName(), QStringLiteral("QAction"), a->text(),
              globalRect(owner, geometry(a)), true, a->isEnabled(), a->isChecked());
    }
}

void addEntries(Report& r, const QString& window, const QWidget* w)
{
    if (auto* list = qobject_cast<const QListWidget*>(w)) {
        const QRect shown = list->viewport()->rect();
        for (int i = 0, n = 0; i < list->count() && n < kMaxEntries; ++i) {
            const QRect rect = list->visualItemRect(list->item(i));
            if (!rect.intersects(shown)) continue;
            ++n;
            r.add("item", window, w->objectName() + QLatin1Char('#') + QString::number(i),
                  QStringLiteral("QListWidgetItem"), list->item(i)->text(),
                  globalRect(list->viewport(), rect.intersected(shown)), true, true,
                  list->item(i)->isSelected());
        }
    } else if (auto* table = qobject_cast<const QTableView*>(w); table && table->model()) {
        const QRect shown = table->viewport()->rect();
        const auto* m = table->model();
        int n = 0;
        for (int row = 0; row < m->rowCount() && n < kMaxEntries; ++row)
            for (int col = 0; col < m->columnCount() && n < kMaxEntries; ++col) {
                const QModelIndex index = m->index(row, col);
                const QRect rect = table->visualRect(index);
                if (!rect.intersects(shown)) continue;
                ++n;
                r.add("cell", window,
                      w->objectName() + QLatin1Char('#') + QString::number(row) + QLatin1Char(',') +
                          QString::number(col),
                      QStringLiteral("cell"), m->data(index).toString(),
                      globalRect(table->viewport(), rect.intersected(shown)), true, true,
                      table->selectionModel() && table->selectionModel()->isSelected(index));
            }
    } else if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            r.add("tab", window, w->objectName() + QLatin1Char('#') + QString::number(i),
                  QStringLiteral("tab"), tabs->tabText(i), globalRect(tabs, tabs->tabRect(i)), true,
                  tabs->isTabEnabled(i), tabs->currentIndex() == i);
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            r.add("option", window, w->objectName() + QLatin1Char('#') + QString::number(i),
                  QStringLiteral("option"), combo->itemText(i), QRect(), true, true,
                  combo->currentIndex() == i);
    } else if (auto* bar = qobject_cast<const QMenuBar*>(w)) {
        addActions(r, window, bar, bar->actions(), [bar](QAction* a) { return bar->actionGeometry(a); });
    } else if (auto* menu = qobject_cast<const QMenu*>(w)) {
        addActions(r, window, menu, menu->actions(), [menu](QAction* a) { return menu->actionGeometry(a); });
    }
}

void addWidget(Report& r, const QString& window, const QWidget* w)
{
    if (!w->isVisible()) return;
    r.add(w->isWindow() ? "window" : "control", window, w->objectName(),
          QString::fromLatin1(w->metaObject()->className()), textOf(w), globalRect(w, w->rect()), true,
          w->isEnabled(), checkedOf(w));
    addEntries(r, window, w);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) addWidget(r, window, cw);
}

// A top-level window's name: its object name, or its class when it has none
// (message boxes, file dialogs).
QString windowName(const QWidget* top)
{
    const QString name = top->objectName();
    return name.isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : name;
}

QString describeScreen()
{
    Report r;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        addWidget(r, windowName(top), top);
    }
    if (QWidget* active = QApplication::activeWindow())
        r.add("active", active->objectName(), active->objectName(),
              QString::fromLatin1(active->metaObject()->className()), active->windowTitle(),
              globalRect(active, active->rect()), true, true);
    r.add("mouse", QString(), QString(), QString(),
          QStringLiteral("%1 %2").arg(windowPresses).arg(windowDoubleClicks), QRect(), false, true);
    // The widget that takes the keys.
    if (QWidget* focus = QApplication::focusWidget())
        r.add("focus", windowName(focus->window()), focus->objectName(),
              QString::fromLatin1(focus->metaObject()->className()), textOf(focus),
              globalRect(focus, focus->rect()), true, focus->isEnabled());
    return r.text();
}

// Answers each request with the state of the screen.
class Probe : public QObject {
public:
    explicit Probe(const QString& folder) : QObject(qApp), folder_(folder)
    {
        qApp->installEventFilter(new ButtonCounter(this));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { poll(); });
        timer->start(kPollMilliseconds);
    }

private:
    void poll()
    {
        QFile request(folder_.filePath(QStringLiteral("request")));
        if (!request.open(QIODevice::ReadOnly)) return;
        const QByteArray sequence = request.readAll().trimmed();
        request.close();
        request.remove();
        // Whole or not at all: the reader never sees half a state.
        const QByteArray state = "seq\t" + sequence + '\n' + describeScreen().toUtf8();
        (void)zufiles::writeWholeFile(
            QFile::encodeName(folder_.filePath(QStringLiteral("state"))).toStdString(), state.constData(),
            std::size_t(state.size()));
    }

    QDir folder_;
};

} // namespace

void startProbe()
{
    static bool started = false;
    const QString folder = qEnvironmentVariable("VIRDANTEX_PROBE");
    if (started || folder.isEmpty()) return;
    started = true;
    new Probe(folder);
}

} // namespace vcl::qt
