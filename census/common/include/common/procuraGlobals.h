// Globals of the variable window's unit (procura).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace census {

// Field names by field number: index n (1..250) holds "v0n" below 10, "vn"
// from 10; index 0 is unused.
using FieldNameTable = std::array<QString, 251>;

#define CENSUS_PROCURA_GLOBALS(X)                                                                            \
    X(QString, VariableTypeFlag, {})                                                                         \
    X(QString, MappedTypeFlag, {})                                                                           \
    X(int, CategoryMapPainted, 0)                                                                            \
    X(int, HintGridRow, 0)                                                                                   \
    X(QString, LoadedDictionaryFile, QStringLiteral("        "))                                             \
    X(FieldNameTable, DictionaryFieldNames, {})                                                              \
    X(std::vector<std::uint32_t>, CategoryColors, {}) /* grows with the categories */                        \
    X(std::vector<int>, CategoryCounts, {})           /* grows with the categories */

CENSUS_PROCURA_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetprocuraGlobals();

} // namespace census
