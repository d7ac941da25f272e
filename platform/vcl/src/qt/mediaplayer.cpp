// The media player's mirror: a row of its buttons.
#include "mirror.h"
#include "mirrors.h"

#include "vcl/mplayer.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <utility>

namespace vcl::qt {

namespace {

// Returns the container widget, which owns the buttons and their layout. The click connections
// hang on it too, so they end when the mirror deletes it.
QWidget* playerButtons(TMediaPlayer& player, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<const char*, TMPBtnType> buttons[] = {
        {"\u25B6", btPlay}, {"\u2016", btPause}, {"\u25A0", btStop},   {"\u23ED", btNext}, {"\u23EE", btPrev},
        {"\u25B8", btStep}, {"\u25C2", btBack},  {"\u25CF", btRecord}, {"\u23CF", btEject}};
    for (auto& [text, kind] : buttons) {
        auto* b = new QToolButton(w);
        b->setText(QString::fromUtf8(text));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(b);
        // The lambda runs long after the local array is gone, so it keeps its own copy of the
        // kind.
        const TMPBtnType k = kind;
        QObject::connect(b, &QToolButton::clicked, w,
                         [&player, k](bool) { player.guarded([&] { player.UserButton(k); }); });
    }
    return w;
}

} // namespace

// The buttons need no refresh of their own, so a plain ControlMirror serves. It is built by hand
// here, hence the watchInput call that makeMirror would otherwise make.
const MirrorFactory mediaPlayerMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    auto m = std::make_unique<ControlMirror>(c, playerButtons(static_cast<TMediaPlayer&>(c), parent));
    m->watchInput();
    return m;
};

} // namespace vcl::qt
