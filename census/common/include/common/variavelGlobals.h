// Globals of the variable consultation window's unit (variavel).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_VARIAVEL_GLOBALS(X)                                                                           \
    X(QString, SavedDtbTable, {})                                                                            \
    X(QString, SavedXlsTable, {})                                                                            \
    X(QString, SavedIndTable, {})                                                                            \
    X(QString, SavedGeoFileName, {})                                                                         \
    X(QString, SavedBaseFileName, {})                                                                        \
    X(QString, SavedBaseDbfName, {})                                                                         \
    X(QString, SavedDictionaryFile, {})                                                                      \
    X(QString, SavedSourceNoteFile, {})

CENSUS_VARIAVEL_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetvariavelGlobals();

} // namespace census
