// The census program's window layer, all of it.
//
// A window of the program is a class derived from vcl::TForm that builds its
// controls in the constructor and keeps its handlers as public methods:
//
//   class TForm48 : public vcl::TForm {
//   public:
//       explicit TForm48(vcl::TComponent* owner) : TForm(owner)
//       {
//           SetCaption("Nome da camada");
//           SetClientSize(300, 90);
//           Edit1 = new vcl::TEdit(this);
//           Edit1->SetParent(this);
//           Edit1->SetBounds(8, 8, 280, 21);
//           Button1 = new vcl::TButton(this);
//           Button1->SetParent(this);
//           Button1->SetCaption("Ok");
//           Button1->ModalResult = vcl::mrOk;
//           OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
//       }
//       void FormActivate(vcl::TObject* Sender);
//       vcl::TEdit* Edit1;
//       vcl::TButton* Button1;
//   };
//   TForm48* Form48 = nullptr;
//   ...
//   vcl::Application->CreateForm(Form48);   // in start-up order
//
// The program's main: construct a QApplication, then
// Application->Initialize(), the CreateForm calls and Application->Run().
//
// Tests need no QApplication: construct the forms, call handlers, fire input
// with UserClick / UserSelect / KeyPress / TypeText / MouseDown, answer
// prompts with useScriptedPrompts(), answer modal forms with
// Application->ModalDriver, and call ResetApplication() between tests.
// Text measuring and drawing text on canvases need a QGuiApplication; an
// offscreen one (QT_QPA_PLATFORM=offscreen) does.
#pragma once

#include "vcl/buttons.h"
#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/filectrl.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/mplayer.h"
#include "vcl/printers.h"
#include "vcl/stdctrls.h"
