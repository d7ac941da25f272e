// Which translated query texts are answered from a table's parsed columns:
// the painters' statistics and ordered-value texts are; lists whose engine
// plan or kept row differs are left to the engine.
#include "direct_query.h"
#include "sql.h"

#include <gtest/gtest.h>

using namespace bde::detail;

namespace {

// The callback gives every table the name t7, so no table file is needed and the shape checks see
// the text as the translation leaves it.
std::string translated(const char* text)
{
    return translateQuery(QString::fromUtf8(text), [](const QString&) { return std::string("t7"); });
}

struct Shape {
    // Becomes the last part of the test's name, so it must be unique in the list and hold no
    // blanks or punctuation.
    const char* what;
    const char* text;
    bool aggregates;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape;
// without it a failing parameter prints as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.what; }

class AggregateShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(AggregateShapes, AnsweredDirectlyOnlyWhenTheEngineWouldAgree)
{
    const Shape& s = GetParam();
    EXPECT_EQ(columnAggregates(translated(s.text)).has_value(), s.aggregates) << translated(s.text);
}

// A text marked false must come back empty, which leaves it to the engine. The sixteen-digit
// number lies above 2^53 = 9007199254740992, where a double no longer holds every integer, while
// the fourteen-digit codes lie well below it. Repeated and lone extremes are refused even though
// their columns and conditions are plain.
INSTANTIATE_TEST_SUITE_P(
    Texts, AggregateShapes,
    ::testing::Values(
        Shape{"Statistics",
              "Select min(v01), max(v01), count(v01)  from x.dbf where v01<> 99999999999999 and "
              "v01<> 99999999999985",
              true},
        Shape{"StatisticsWithMean",
              "Select min(v01), max(v01), count(v01), sum(v01), avg(v01), ((v01) - avg(v01)) * ((v01) - "
              "avg(v01)) as varian  from x.dbf where v01<> 99999999999999",
              true},
        Shape{"NamesInAnyCase", "select MIN(V01), max(v01) from x", true},
        Shape{"LoneMinimum", "select min(v01) from x", false},
        Shape{"RepeatedMaximum", "select max(v01), count(v01), max(v01) from x", false},
        Shape{"DeviationWithoutExtremes", "select count(v01), ((v01) - avg(v01)) * ((v01) - avg(v01)) from x",
              false},
        Shape{"TwoColumns", "select min(v01), max(v02) from x", false},
        Shape{"ConditionOnAnotherColumn", "select min(v01), max(v01) from x where v02 <> 1", false},
        Shape{"TextCondition", "select min(v01), max(v01) from x where v01 <> 1 and ID_ <> 'a'", false},
        Shape{"DecimalNumber", "select min(v01), max(v01) from x where v01 <> 1.5", false},
        Shape{"SixteenDigits", "select min(v01), max(v01) from x where v01 <> 9999999999999999", false},
        Shape{"OtherOperator", "select min(v01), max(v01) from x where v01 > 1", false},
        Shape{"EitherCondition", "select min(v01), max(v01) from x where v01 <> 1 or v01 <> 2", false},
        Shape{"Grouped", "select min(v01), max(v01) from x group by ID_", false},
        Shape{"Distinct", "select count(distinct v01), max(v01) from x", false},
        Shape{"CountAll", "select count(*), max(v01) from x", false},
        Shape{"TwoTables", "select min(v01), max(v01) from x, y", false}),
    [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.what); });

TEST(OrderedColumnsShape, ThePaintersOrderedValuesAreAnsweredDirectly)
{
    const auto q = orderedColumns(translated("SELECT ID_,NAME1_,v01 from x.dbf order by v01 desc"));
    // An empty result must end the test here, because the lines below read through q.
    ASSERT_TRUE(q);
    EXPECT_EQ(q->table, "t7");
    // The columns keep the order and spelling of the select list; a condition or a second ordering
    // column, as in the last two checks, gives no direct answer.
    EXPECT_EQ(q->columns, (std::vector<std::string>{"ID_", "NAME1_", "v01"}));
    EXPECT_EQ(q->orderBy, "v01");
    EXPECT_TRUE(q->descending);
    EXPECT_FALSE(orderedColumns(translated("SELECT ID_ from x.dbf where v01 <> 1 order by v01")));
    EXPECT_FALSE(orderedColumns(translated("SELECT ID_ from x.dbf order by v01, ID_")));
}

} // namespace
