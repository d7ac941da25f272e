// The combo box's mirror: a QComboBox, editable unless the control is a
// drop-down list.
#include "keyfilter.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace vcl::qt {

namespace {

class ComboBoxMirror : public ControlMirror {
public:
    ComboBoxMirror(TComboBox& combo, QWidget* parent)
        : ControlMirror(combo, new QComboBox(parent)), combo_(combo)
    {
        auto* c = box();
        // Otherwise Enter in the edit field would add the typed text to the widget's list, which
        // would then differ from the control's Items.
        c->setInsertPolicy(QComboBox::NoInsert);
        // Qt emits activated for the user's choice only, not for setCurrentIndex, and also when
        // the same item is chosen again.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c,
                         [this](int i) { combo_.guarded([&] { combo_.UserSelect(i); }); });
    }

protected:
    void refresh() override
    {
        QComboBox* c = box();
        const QSignalBlocker block(c);
        const TComboBoxStyle style = combo_.Style();
        const bool editable = style == csDropDown || style == csSimple;
        // A new QComboBox is not editable, so the first refresh of an editable style comes through
        // here. Each switch to editable creates a new line edit, which is why its signal is
        // connected here and not in the constructor.
        if (c->isEditable() != editable) {
            c->setEditable(editable);
            if (editable) {
                c->installEventFilter(
                    new KeyPressFilter(combo_, c, [c](QChar ch) { c->lineEdit()->insert(QString(ch)); }));
                QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c,
                                 [this](const QString& t) { combo_.guarded([&] { combo_.UserEdit(t); }); });
            }
        }
        if (shown_.replace(combo_.Items()->toStringList())) {
            c->clear();
            c->addItems(combo_.Items()->toStringList());
        }
        // Follows the refill, since clear() loses the current index. In an editable box this also
        // writes the item's text into the line edit, so the control's own Text is put in
        // afterwards: with ItemIndex -1 and Text "ab" the field ends up showing "ab".
        c->setCurrentIndex(combo_.ItemIndex());
        if (editable && c->lineEdit()->text() != combo_.Text()) c->lineEdit()->setText(combo_.Text());
        // A DropDownCount of 0 or less still shows one row.
        c->setMaxVisibleItems(std::max(1, combo_.DropDownCount));
        if (combo_.DroppedWidth() > 0) c->view()->setMinimumWidth(combo_.DroppedWidth());
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    TComboBox& combo_;
    ShownItems shown_;
};

} // namespace

const MirrorFactory comboBoxMirror = makeMirror<ComboBoxMirror, TComboBox>;

} // namespace vcl::qt
