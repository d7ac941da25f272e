// Where the program's windows stand.
//
// Windows that only the program places: such a window answers every
// non-client hit test with its client area, so the user can neither move nor
// resize it by its frame; the front end puts it back where the form has it.
//
// Windows that open: every form that is shown passes one rule once its
// OnShow and OnActivate have placed it. It opens whole on the screen (moved
// in, never resized; one larger than the screen keeps its top left corner,
// with its title, on it), and not under windows of the program that stay on
// top of it: when they would cover more than a quarter of it, it moves
// beside them, to the nearest place where it is clear of all of them, when
// there is one. A window they cover less stays (the map with a legend over
// one corner, as the program lays them out).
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
// More than this share of a window covered by windows on top: it is under them.
inline constexpr double kCoveredShare = 0.25;

// Where a window of outer bounds `wanted` opens on `screen`: when the
// windows `above` (outer bounds of the windows that stay on top of it)
// cover more than kCoveredShare of it, clear of them when a place beside
// them is (of those, the nearest to `wanted`).
QRect OpeningPlace(const QRect& wanted, const QRect& screen, const std::vector<QRect>& above);

// The rule applied to a form being shown (TForm::SetVisible runs it): its
// Left and Top moved as OpeningPlace says on the screen, clear of the shown
// forms that stay on top. A form that stays on top itself, a frameless strip
// and a window that only the program places (ClientAreaHitTest, a fixed part
// of the layout) are only kept on the screen; a frameless strip (a hint that
// comes and goes with the pointer) is no window to keep clear of.
void PlaceOpeningForm(TForm& form);

} // namespace vcl
