// The census program's database layer: TSession, TTable, TQuery and the
// painters' column questions.
#pragma once

#include "bde/dataset.h"
#include "bde/query.h"
#include "bde/session.h"
#include "bde/column_queries.h"
#include "bde/table.h"
