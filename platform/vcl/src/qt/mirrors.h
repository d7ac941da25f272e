// Internal: the mirror of each kind of control. The table in
// mirrortable.cpp chooses one for a control when the front end realizes it.
#pragma once

#include "vcl/controlview.h"

#include <memory>

namespace vcl {
class TControl;
}

namespace vcl::qt {

using MirrorFactory = std::unique_ptr<ControlView> (*)(TControl& control, QWidget* parent);

extern const MirrorFactory formMirror;
extern const MirrorFactory labelMirror;
extern const MirrorFactory panelMirror;
extern const MirrorFactory bevelMirror;
extern const MirrorFactory groupBoxMirror;
extern const MirrorFactory radioGroupMirror;
extern const MirrorFactory editMirror;
extern const MirrorFactory memoMirror;
extern const MirrorFactory listBoxMirror;
extern const MirrorFactory comboBoxMirror;
extern const MirrorFactory checkBoxMirror;
extern const MirrorFactory radioButtonMirror;
extern const MirrorFactory buttonMirror;
extern const MirrorFactory bitBtnMirror;
extern const MirrorFactory speedButtonMirror;
extern const MirrorFactory gridMirror;
extern const MirrorFactory imageMirror;
extern const MirrorFactory gaugeMirror;
extern const MirrorFactory notebookMirror;
extern const MirrorFactory mediaPlayerMirror;
// Any other control: a plain widget filled with the control's colour.
extern const MirrorFactory plainMirror;

} // namespace vcl::qt
