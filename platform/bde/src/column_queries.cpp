#include "bde/column_queries.h"

#include "dbf_file.h"
#include "query_engine.h"
#include "result_texts.h"

#include <win/text.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace bde {

namespace {

// The table the painters name, read for queries (kept with the query
// engine's tables, so that a repaint finds its columns parsed).
std::shared_ptr<detail::TableData> namedTable(const QString& databaseName, const QString& tableName)
{
    const QString canon = detail::queryTableFile(databaseName, tableName);
    if (canon.isEmpty()) throw EDatabaseError(detail::tr("Table does not exist: %1.").arg(tableName));
    return detail::QueryEngine::instance().table(canon, tableName);
}

int namedField(const detail::TableData& t, const QString& name)
{
    const int f = detail::findField(t.fields, name.trimmed());
    if (f < 0) throw EDatabaseError(detail::tr("Field '%1' not found.").arg(name));
    return f;
}

// Values left out; most values lie outside their range and are passed at
// once.
class Exclusions {
public:
    explicit Exclusions(const QList<double>& values) : values_(values)
    {
        for (const double x : values) {
            low_ = std::min(low_, x);
            high_ = std::max(high_, x);
        }
    }
    bool has(double v) const
    {
        return v >= low_ && v <= high_ && std::find(values_.begin(), values_.end(), v) != values_.end();
    }

private:
    QList<double> values_;
    double low_ = std::numeric_limits<double>::infinity();
    double high_ = -std::numeric_limits<double>::infinity();
};

// Runs a question on the engine's tables, which it leaves as after a query.
template <typename Ask> auto asked(Ask&& ask)
{
    detail::QueryEngine& engine = detail::QueryEngine::instance();
    try {
        auto answer = ask();
        engine.trim();
        return answer;
    } catch (...) {
        engine.trim();
        throw;
    }
}

} // namespace

TColumnStatistics ColumnStatistics(const QString& databaseName, const QString& tableName,
                                   const QString& field, const QList<double>& excluded)
{
    return asked([&] {
        const std::shared_ptr<detail::TableData> t = namedTable(databaseName, tableName);
        const std::span<const double> values = t->numbers(namedField(*t, field));
        const std::span<const std::uint8_t> live = t->liveRecords();
        const Exclusions out(excluded);
        TColumnStatistics s;
        double sum = 0;
        for (std::size_t r = 0; r < values.size(); ++r) {
            const double v = values[r];
            if (std::isnan(v) || !live[r] || out.has(v)) continue;
            if (s.Count == 0) {
                s.Minimum = s.Maximum = v;
            } else {
                // The first of equal extremes stays.
                if (v < s.Minimum) s.Minimum = v;
                if (v > s.Maximum) s.Maximum = v;
            }
            sum += v;
            ++s.Count;
        }
        if (s.Count > 0) {
            s.Sum = sum;
            s.Mean = sum / double(s.Count);
        }
        return s;
    });
}

void CheckTable(const QString& databaseName, const QString& tableName)
{
    asked([&] {
        namedTable(databaseName, tableName)->checkFile();
        return 0;
    });
}

// ---- TColumnOrder ---------------------------------------------------------------------

struct TColumnOrder::Rows {
    std::shared_ptr<detail::TableData> table;
    std::span<const int> order; // the table's, or `kept`
    std::vector<int> kept;      // the order without the excluded records
    struct Column {
        int field = 0;
        enum class Kind { Number, Text, Other } kind = Kind::Text;
        const double* numbers = nullptr;               // numeric fields
        const shpio::DbfTable::Texts* texts = nullptr; // text fields, taken when first read
    };
    std::vector<Column> columns;
    detail::TextBlocks blocks;
    detail::NumberTexts numberTexts;
    // Reads left before the table's file is looked at again, and the row
    // read last.
    mutable int readsLeft = 0;
    mutable int lastRow = -1;

    // The record of row `row`, the file looked at when a walk begins (the
    // first row read, or a row away from the last one read) and every few
    // thousand reads within one: the rows of a table whose file was changed
    // say so when read.
    int record(int row) const
    {
        const bool walkBegins = row == 0 || row < lastRow - 1 || row > lastRow + 1;
        if (walkBegins && row != lastRow) readsLeft = 0;
        if (readsLeft == 0) {
            table->checkFile(); // raises, and looks again at the next read
            readsLeft = kReadsPerLook;
        }
        --readsLeft;
        lastRow = row;
        return order[std::size_t(row)];
    }
    // The texts of column `c`, taken from the table on their first read;
    // the text of the record some rows ahead of `row` fetched now, so that
    // reading the rows in order does not wait on memory.
    const shpio::DbfTable::Texts& texts(Column& c, int row) const
    {
        if (!c.texts) c.texts = &table->texts(c.field);
        constexpr std::size_t kRowsAhead = 16;
        if (std::size_t(row) + kRowsAhead < order.size())
            c.texts->prefetch(order[std::size_t(row) + kRowsAhead]);
        return *c.texts;
    }

    // Reads between looks at the file: one look is a system call.
    static constexpr int kReadsPerLook = 4096;
};

TColumnOrder::TColumnOrder() = default;

TColumnOrder::~TColumnOrder()
{
    try {
        Close();
    } catch (...) {}
}

QString TColumnOrder::displayName() const
{
    return tableName_.isEmpty() ? QStringLiteral("Table") : tableName_;
}

std::vector<TDataSet::FieldLayout> TColumnOrder::doOpen()
{
    auto rows = std::make_unique<Rows>();
    std::vector<FieldLayout> layout;
    asked([&] {
        rows->table = namedTable(databaseName_, tableName_);
        detail::TableData& t = *rows->table;
        for (const QString& name : columns_) {
            Rows::Column c;
            c.field = namedField(t, name);
            const detail::FieldInfo& f = t.fields[std::size_t(c.field)];
            TFieldType type = TFieldType::ftString;
            if (f.numeric()) {
                c.kind = Rows::Column::Kind::Number;
                c.numbers = t.numbers(c.field).data();
                type = TFieldType::ftFloat;
            } else if (f.type == kDbfLogical || f.type == kDbfDate) {
                c.kind = Rows::Column::Kind::Other;
                if (f.type == kDbfLogical) type = TFieldType::ftBoolean;
            }
            rows->columns.push_back(c);
            layout.push_back({f.name, type, 0, 0});
        }
        const int orderBy = namedField(t, orderField_);
        rows->order = t.ascending(orderBy);
        if (!excluded_.isEmpty()) {
            const std::span<const double> values = t.numbers(orderBy);
            const Exclusions out(excluded_);
            rows->kept.reserve(rows->order.size());
            for (const int r : rows->order) {
                const double v = values[std::size_t(r)];
                if (!std::isnan(v) && !out.has(v)) rows->kept.push_back(r);
            }
            rows->order = rows->kept;
        }
        rows->numberTexts.reset(int(columns_.size()));
        return 0;
    });
    rows_ = std::move(rows);
    return layout;
}

void TColumnOrder::doClose() { rows_.reset(); }

int TColumnOrder::rowCount() const { return rows_ ? int(rows_->order.size()) : 0; }

bool TColumnOrder::fieldIsNull(int field) const
{
    Rows& r = *rows_;
    Rows::Column& c = r.columns[std::size_t(field)];
    const int record = r.record(row());
    const detail::TableData& t = *r.table;
    if (c.kind == Rows::Column::Kind::Number) return std::isnan(c.numbers[record]);
    if (c.kind == Rows::Column::Kind::Text) return r.texts(c, row()).at(record).empty();
    return detail::fieldIsNull(t, t.checkedRecord(record), c.field);
}

QString TColumnOrder::fieldText(int field) const
{
    Rows& r = *rows_;
    Rows::Column& c = r.columns[std::size_t(field)];
    const int record = r.record(row());
    const detail::TableData& t = *r.table;
    if (c.kind == Rows::Column::Kind::Number) {
        const double v = c.numbers[record];
        return std::isnan(v) ? QString() : r.numberTexts.real(field, v, r.blocks);
    }
    if (c.kind == Rows::Column::Kind::Other) return detail::fieldText(t, t.checkedRecord(record), c.field);
    const std::string_view text = r.texts(c, row()).at(record);
    const QByteArrayView raw(text.data(), qsizetype(text.size()));
    if (raw.isEmpty()) return {};
    const bool ascii = std::all_of(
        raw.begin(), raw.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80 && ch != '\0'; });
    if (ascii && t.codec.kind() != detail::Codec::Kind::Other) return r.blocks.ascii(raw.data(), raw.size());
    return t.codec.decode(raw);
}

double TColumnOrder::fieldNumber(int field) const
{
    const Rows& r = *rows_;
    const Rows::Column& c = r.columns[std::size_t(field)];
    const int record = r.record(row());
    if (c.kind == Rows::Column::Kind::Number) {
        const double v = c.numbers[record];
        return std::isnan(v) ? 0 : v;
    }
    return detail::fieldNumber(*r.table, r.table->checkedRecord(record), c.field);
}

} // namespace bde
