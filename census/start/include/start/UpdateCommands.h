// The toolbar's "Conectar Internet": the update folder's page in the
// desktop's web browser, else the remote update window (`Form43`) to point
// at a browser. census/app binds it to its button of the toolbar window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

void SpeedButton35Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
