// The radio group's mirror: a group frame holding one radio button per item.
#include "mirror.h"
#include "mirrors.h"
#include "painting.h"

#include "vcl/stdctrls.h"

#include <QFontMetrics>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace vcl::qt {

namespace {

class RadioGroupMirror : public ControlMirror {
public:
    RadioGroupMirror(TRadioGroup& group, QWidget* parent)
        : ControlMirror(group, new GroupFrame(group, parent)), group_(group)
    {}

protected:
    void refresh() override
    {
        QWidget* g = widget();
        // The frame reads the caption and font while painting, so a repaint is enough to show
        // their changes.
        g->update();
        const bool newItems = shownItems_.replace(group_.Items()->toStringList());
        // Buttons are rebuilt only for a new item list or column count; a refresh that just moves
        // the selection keeps the existing ones.
        if (newItems || group_.Columns() != shownColumns_) {
            placeButtons(g, group_.Items()->toStringList());
            shownColumns_ = group_.Columns();
        }
        const auto buttons = g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
        // Buttons were created in item order, so position i here is item i. An ItemIndex of -1
        // clears them all.
        for (int i = 0; i < buttons.size(); ++i) {
            const QSignalBlocker block(buttons[i]);
            buttons[i]->setChecked(i == group_.ItemIndex());
        }
        // The focus given to the group goes to its chosen button.
        if (!buttons.isEmpty())
            g->setFocusProxy(buttons[std::clamp(group_.ItemIndex(), 0, int(buttons.size()) - 1)]);
    }

private:
    // Buttons share the room below the caption evenly, as the class library
    // lays them out.
    void placeButtons(QWidget* g, const QStringList& items)
    {
        // Deleted at once and not later, so that the search in refresh() finds only the new
        // buttons.
        qDeleteAll(g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly));
        const int n = int(items.size()), columns = group_.Columns();
        // Rounds up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows. The minimum of 1 keeps the
        // row height division valid for an empty list.
        const int rows = std::max(1, (n + columns - 1) / columns);
        const int top = QFontMetrics(group_.Font()->toQFont()).height(), left = 8;
        const int colWidth = std::max(1, (group_.Width() - 2 * left) / columns);
        const int rowHeight = std::max(1, (group_.Height() - top - 4) / rows);
        for (int i = 0; i < n; ++i) {
            auto* r = new QRadioButton(QString(items[i]).remove(QLatin1Char('&')), g);
            // An auto-exclusive button that is checked cannot be unchecked by code, so the group
            // would be unable to show no selection; refresh() keeps the buttons exclusive instead.
            r->setAutoExclusive(false);
            const int h = std::min(rowHeight, 17);
            // Items run down each column first: with 3 rows, item 4 lands in column 1, row 1. A
            // button is at most 17 high and centred in its row, so a row of 25 puts it 4 pixels
            // down.
            r->setGeometry(left + (i / rows) * colWidth, top + (i % rows) * rowHeight + (rowHeight - h) / 2,
                           colWidth, h);
            r->show();
            QObject::connect(r, &QRadioButton::clicked, g, [this, i](bool) {
                group_.guarded([&] { group_.UserSelect(i); });
                group_.Changed();
            });
        }
    }

    TRadioGroup& group_;
    ShownItems shownItems_;
    int shownColumns_ = 0;
};

} // namespace

const MirrorFactory radioGroupMirror = makeMirror<RadioGroupMirror, TRadioGroup>;

} // namespace vcl::qt
