// The label's mirror: a plain-text QLabel.
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QLabel>

namespace vcl::qt {

namespace {

class LabelMirror : public ControlMirror {
public:
    LabelMirror(TLabel& label, QWidget* parent) : ControlMirror(label, new QLabel(parent)), label_(label) {}

protected:
    void refresh() override
    {
        auto* l = static_cast<QLabel*>(widget());
        // QLabel's default format guesses rich text from the content, so a caption holding tags
        // would be rendered instead of shown as written.
        l->setTextFormat(Qt::PlainText);
        l->setText(label_.ShownText());
        l->setWordWrap(label_.WordWrap());
        // An opaque label fills its ground with the palette's Window colour, which
        // ControlMirror::update sets from the control's Color before it calls refresh.
        l->setAutoFillBackground(!label_.Transparent());
        Qt::Alignment a = label_.Alignment() == taCenter         ? Qt::AlignHCenter
                          : label_.Alignment() == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
        // The vertical part is added to the horizontal one: taCenter with tlBottom gives
        // AlignHCenter | AlignBottom.
        a |= label_.Layout() == tlCenter   ? Qt::AlignVCenter
             : label_.Layout() == tlBottom ? Qt::AlignBottom
                                           : Qt::AlignTop;
        l->setAlignment(a);
        l->setContentsMargins(0, 0, 0, 0);
        l->setIndent(0);
    }

private:
    TLabel& label_;
};

} // namespace

const MirrorFactory labelMirror = makeMirror<LabelMirror, TLabel>;

} // namespace vcl::qt
