// Declares, defines and resets a unit's globals from one list, so the start
// values live in one place. A list entry is X(type, name, start value).
#pragma once

#define CENSUS_DECLARE_GLOBAL(type, name, ...) extern type name;
#define CENSUS_DEFINE_GLOBAL(type, name, ...) type name = __VA_ARGS__;
#define CENSUS_RESET_GLOBAL(type, name, ...) name = __VA_ARGS__;
