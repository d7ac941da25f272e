// Mirrors of panels, bevels and group boxes: widgets that paint the
// class library's edges.
#include "mirror.h"
#include "mirrors.h"
#include "painting.h"

#include "vcl/stdctrls.h"

#include <QPainter>

namespace vcl::qt {

namespace {

// Reads the panel's properties at paint time and keeps no copies, so the panel must outlive the
// widget.
class PanelWidget : public QWidget {
public:
    PanelWidget(const TPanel& p, QWidget* parent) : QWidget(parent), panel_(p)
    {
        setAutoFillBackground(true);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QRect r = rect();
        const int bw = panel_.BevelWidth();
        // The outer edge comes first and `r` shrinks after it, so the inner edge lies inside. With
        // a width of 2 and both edges present, the outer takes pixels 0 and 1, the inner 2 and 3,
        // and the caption gets what is left.
        for (TPanelBevel bevel : {panel_.BevelOuter(), panel_.BevelInner()}) {
            if (bevel == bvNone) continue;
            // bvSpace draws nothing but still takes up its width; bvNone takes no room.
            if (bevel != bvSpace) drawBevel(p, r, bevel == bvRaised, bw);
            r.adjust(bw, bw, -bw, -bw);
        }
        if (panel_.Caption().isEmpty()) return;
        p.setFont(panel_.Font()->toQFont());
        p.setPen(toQColor(panel_.Font()->Color()));
        const int h = panel_.Alignment() == taCenter         ? Qt::AlignHCenter
                      : panel_.Alignment() == taRightJustify ? Qt::AlignRight
                                                             : Qt::AlignLeft;
        p.drawText(r, h | Qt::AlignVCenter, panel_.Caption());
    }

private:
    const TPanel& panel_;
};

class BevelWidget : public QWidget {
public:
    BevelWidget(const TBevel& b, QWidget* parent) : QWidget(parent), bevel_(b)
    {
        // Mouse events pass through to whatever lies under the bevel, as if it were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        const bool raised = bevel_.Style() == bsRaised;
        const QColor hi(255, 255, 255), lo(128, 128, 128);
        // Two lines side by side: the first colour outside, the second inside.
        auto pair = [&](QLine first, QPoint inward) {
            p.setPen(raised ? hi : lo);
            p.drawLine(first);
            p.setPen(raised ? lo : hi);
            p.drawLine(first.translated(inward));
        };
        switch (bevel_.Shape()) {
        case bsBox: drawBevel(p, r, raised, 1); break;
        case bsFrame:
            p.setPen(raised ? hi : lo);
            // drawRect reaches one pixel past the rectangle's width and height, hence the 2. In a
            // widget 100 wide this frame covers columns 0 to 98 and the next one 1 to 99, which
            // gives the etched look.
            p.drawRect(r.adjusted(0, 0, -2, -2));
            p.setPen(raised ? lo : hi);
            p.drawRect(r.adjusted(1, 1, -1, -1));
            break;
        case bsTopLine: pair(QLine(0, 0, r.right(), 0), QPoint(0, 1)); break;
        // Starts one row above the last so that both lines fit: at a height of 10 they fall on
        // rows 8 and 9.
        case bsBottomLine: pair(QLine(0, r.bottom() - 1, r.right(), r.bottom() - 1), QPoint(0, 1)); break;
        case bsLeftLine: pair(QLine(0, 0, 0, r.bottom()), QPoint(1, 0)); break;
        case bsRightLine: pair(QLine(r.right() - 1, 0, r.right() - 1, r.bottom()), QPoint(1, 0)); break;
        case bsSpacer: break;
        }
    }

private:
    const TBevel& bevel_;
};

} // namespace

// The cast relies on the table in mirrortable.cpp, which picks this factory only after a
// dynamic_cast to TPanel has succeeded.
const MirrorFactory panelMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    return makeWidgetMirror(c, new PanelWidget(static_cast<TPanel&>(c), parent));
};

const MirrorFactory bevelMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    return makeWidgetMirror(c, new BevelWidget(static_cast<TBevel&>(c), parent));
};

// GroupFrame needs only a TControl, so no cast is made here.
const MirrorFactory groupBoxMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    return makeWidgetMirror(c, new GroupFrame(c, parent));
};

} // namespace vcl::qt
