// The whole window layer.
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
