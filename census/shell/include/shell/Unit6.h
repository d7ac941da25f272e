// Cartograma por camadas (`TForm6`, form variable `Form6`): the
// reference-layer map. It is created at start and nothing shows it; the
// commands that reset the map window's cursor reset its map's cursor too.
#pragma once

#include <maplt/map.h>
#include <vcl/forms.h>

namespace census {

class TForm6 : public vcl::TForm {
public:
    explicit TForm6(vcl::TComponent* AOwner);
    maplt::TMapLT* MapLT1;
};

extern TForm6* Form6;

// Gives both map controls, the map window's and the reference-layer map's,
// the cursor `cursor`.
void SetMapCursors(int cursor);

} // namespace census
