// The whole window layer.
#pragma once

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"
