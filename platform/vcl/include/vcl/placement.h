// Where the program's windows stand.
//
// Windows that only the program places: such a window answers every
// non-client hit test with its client area, so the user can neither move nor
// resize it by its frame; the front end puts it back where the form has it.
//
// Windows that open: every form that is shown passes one rule once its
// OnShow and OnActivate have placed it. It opens whole on the screen (moved
// in, never resized; one larger than the screen keeps its top left corner,
// with its title, on it), and not under a window of the program that stays
// on top of it: when it would open under one, it moves beside it, to the
// nearest place where it is clear of all of them, when there is one.
#pragma once

#include <QRect>

#include <vector>

namespace vcl {

class TForm;

void SetClientAreaHitTest(TForm* form, bool on);
bool ClientAreaHitTest(const TForm* form);

// The room kept between a window and one it is moved beside, for the window
// manager's frames that are wider than the forms' own.
inline constexpr int kWindowClearance = 8;

// Where a window of outer bounds `wanted` opens on `screen`, clear of the
// windows `above` (outer bounds of the windows that stay on top of it) when
// a place beside them is: of those, the nearest to `wanted`.
QRect OpeningPlace(const QRect& wanted, const QRect& screen, const std::vector<QRect>& above);

// The rule applied to a form being shown (TForm::SetVisible runs it): its
// Left and Top moved as OpeningPlace says on the screen, clear of the shown
// forms that stay on top. A form that stays on top itself, a frameless strip
// and a window that only the program places (ClientAreaHitTest, a fixed part
// of the layout) are only kept on the screen; a frameless strip (a hint that
// comes and goes with the pointer) is no window to keep clear of.
void PlaceOpeningForm(TForm& form);

} // namespace vcl
