// The census program's database layer: TSession, TTable, TQuery.
#pragma once

#include "bde/dataset.h"
#include "bde/query.h"
#include "bde/session.h"
#include "bde/table.h"
