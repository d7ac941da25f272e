// Windows that only the program places: such a window answers every
// non-client hit test with its client area, so the user can neither move nor
// resize it by its frame; the front end puts it back where the form has it.
#pragma once

namespace vcl {

class TForm;

void SetClientAreaHitTest(TForm* form, bool on);
bool ClientAreaHitTest(const TForm* form);

} // namespace vcl
