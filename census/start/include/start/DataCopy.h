// The toolbar's copy of the CD-ROM's data folder into the application
// folder, bound by census/app to its button of the toolbar window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// The program's CD-ROM found, asked (again when its data were copied
// before), and its data folder copied into the application folder with a
// question before each file replaced and the progress in the map window's
// hint line; a missing CD-ROM or a cancelled copy is reported.
void SpeedButton37Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
