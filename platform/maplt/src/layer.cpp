/*
 * Answers questions about one loaded shapefile set: which feature lies at a point, which records
 * match a condition, and what their field texts are. SetFile loads the set into a shared read-only
 * block, and the queries read that block and hand out features that share ownership of it. Point
 * lookups narrow the candidates with the spatial index and then test exact geometry, while
 * searches parse an expression and scan a column or look up a text. Item numbers count the two
 * built-in fields first, so they are shifted before they reach the table. Without loaded data the
 * lookups return empty results instead of throwing.
 */
#include "maplt/layer.h"

#include "layerdata.h"
#include "shapefile.h"

#include <win/text.h>

#include <cmath>
#include <limits>

namespace maplt {

namespace {
constexpr int kFeatureIdItem = 0;
constexpr int kShapeItem = 1;
constexpr int kFirstTableItem = 2;
} // namespace

Rectangle Feature::Extent() const
{
    // A feature can be built with any index, so the upper bound is tested here too. The all-zero
    // result counts as "nothing yet" when rectangles are united.
    if (!IsValid() || index_ >= int(data_->features.size())) return {};
    return data_->features[std::size_t(index_)].box;
}

Feature Recordset::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EMapError(QStringLiteral("Invalid record %1 (%2 found)").arg(index).arg(Count()));
    return features_[std::size_t(index)];
}

Rectangle Recordset::Extent() const
{
    Rectangle r{};
    for (const Feature& f : features_) r = r.United(f.Extent());
    return r;
}

MapLayer::MapLayer() = default;
MapLayer::~MapLayer() = default;

MapLayer::MapLayer(const QString& file) { SetFile(file); }

void MapLayer::SetFile(const QString& file)
{
    file_ = file;
    name_ = layerBaseName(file);
    error_.clear();
    // A failed load leaves the layer without data even if it had some before; features found
    // earlier keep the old block alive through their own pointer.
    data_ = loadShapefileSet(file, error_);
    // The kind can be assigned directly because shape and symbol kinds share the numbers 0 to 2.
    // Colour, size and style set earlier are kept.
    if (data_) Symbol.SymbolType = data_->kind;
}

int MapLayer::ShapeType() const { return data_ ? data_->kind : NoShapes; }

int MapLayer::FeatureCount() const { return data_ ? int(data_->features.size()) : 0; }

Rectangle MapLayer::Extent() const { return data_ ? data_->extent : Rectangle{}; }

Strings MapLayer::Fields() const
{
    Strings s;
    if (!data_) return s;
    s.Add(QStringLiteral("FeatureID"));
    s.Add(QStringLiteral("Shape"));
    for (const QString& f : data_->fieldNames) s.Add(f);
    return s;
}

int MapLayer::FieldIndex(const QString& name) const
{
    if (!data_) return -1;
    const QString n = name.trimmed();
    // The built-in names are tested before the table, so a table column named "Shape" or
    // "FeatureID" cannot be reached by name, only by its position.
    if (n.compare(QLatin1String("FeatureID"), Qt::CaseInsensitive) == 0) return kFeatureIdItem;
    if (n.compare(QLatin1String("Shape"), Qt::CaseInsensitive) == 0) return kShapeItem;
    const int t = data_->tableField(n);
    return t < 0 ? -1 : t + kFirstTableItem;
}

QString MapLayer::Value(int featureIndex, int fieldIndex) const
{
    if (!data_ || featureIndex < 0 || featureIndex >= FeatureCount()) return {};
    if (fieldIndex == kFeatureIdItem) return QString::number(featureIndex + 1);
    if (fieldIndex == kShapeItem) return shapeKindName(data_->kind);
    return data_->cellText(featureIndex, fieldIndex - kFirstTableItem);
}

Strings MapLayer::Values(const Feature& feature) const
{
    // Only the index is taken from the feature, so it must come from the data this layer holds
    // now; one from another layer would yield this layer's row of the same number.
    Strings s;
    if (!data_ || !feature.IsValid()) return s;
    data_->checkTable();
    const int n = int(data_->fieldNames.size()) + kFirstTableItem;
    for (int i = 0; i < n; ++i) s.Add(Value(feature.index(), i));
    return s;
}

Feature MapLayer::FeatureAt(int index) const
{
    if (!data_ || index < 0 || index >= FeatureCount()) return {};
    return Feature(data_, index);
}

Feature MapLayer::IdentifyFeature(Point point, double tolerance) const
{
    if (!data_ || !std::isfinite(point.x) || !std::isfinite(point.Y)) return {};
    // A negative or non-finite tolerance becomes 0, which leaves only features at distance 0.
    const double tol = std::isfinite(tolerance) ? std::max(0.0, tolerance) : 0.0;
    if (data_->kind == PolygonShapes) {
        // The polygon drawn last (on top) wins among those holding the point.
        const Rectangle at{point.x, point.Y, point.x, point.Y};
        // The index only proposes candidates by position; containsPoint decides. Walking them
        // backwards finds the topmost polygon only while the query returns ascending record
        // numbers.
        const std::vector<std::uint32_t> holders = data_->index.query(at, data_->features);
        for (auto it = holders.rbegin(); it != holders.rend(); ++it)
            if (data_->containsPoint(int(*it), point.x, point.Y)) return Feature(data_, int(*it));
    }
    // Polygons that do not hold the point get here as well. Top takes the larger Y: point (10, 20)
    // with tolerance 3 searches 7 to 13 across and 17 to 23 up.
    const Rectangle around{point.x - tol, point.Y + tol, point.x + tol, point.Y - tol};
    const std::vector<std::uint32_t> candidates = data_->index.query(around, data_->features);
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::uint32_t i : candidates) {
        const double d = data_->distanceTo(int(i), point.x, point.Y);
        // The search square reaches further at its corners than the tolerance, so the true
        // distance is tested again: an offset of (3, 3) is about 4.24 away and fails a tolerance
        // of 3. On equal distances the earlier candidate stays.
        if (d <= tol && d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best < 0 ? Feature{} : Feature(data_, best);
}

Strings MapLayer::Identify(Point point, double tolerance) const
{
    return Values(IdentifyFeature(point, tolerance));
}

// ---- Find ---------------------------------------------------------------------

namespace {

struct Condition {
    QString field;
    QString value;
};

[[noreturn]] void badExpression(const QString& expression, const QString& why)
{
    throw EMapError(QStringLiteral("Invalid search expression \"%1\": %2").arg(expression, why));
}

// "<field> = <value>", the value a number or a quoted text ('' for ').
Condition parseCondition(const QString& expression)
{
    const QString& s = expression;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace()) ++i;
    };
    skipBlanks();
    const qsizetype nameStart = i;
    while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_'))) ++i;
    Condition c;
    c.field = s.mid(nameStart, i - nameStart);
    if (c.field.isEmpty()) badExpression(s, QStringLiteral("a field name is expected"));
    skipBlanks();
    if (i >= n || s[i] != QLatin1Char('='))
        badExpression(s, QStringLiteral("\"=\" is expected after the field name"));
    ++i;
    skipBlanks();
    if (i < n && s[i] == QLatin1Char('\'')) {
        ++i;
        bool closed = false;
        while (i < n) {
            if (s[i] == QLatin1Char('\'')) {
                // A doubled quote must be tested before the closing one: 'O''Neil' gives O'Neil,
                // where otherwise the text would end after the O.
                if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                    c.value += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            c.value += s[i++];
        }
        if (!closed) badExpression(s, QStringLiteral("the text has no closing quote"));
    } else {
        const qsizetype valueStart = i;
        while (i < n && !s[i].isSpace()) ++i;
        c.value = s.mid(valueStart, i - valueStart);
        double v = 0;
        // The number is checked on a copy with a decimal comma, so 1.5 is tested as 1,5 while the
        // value keeps its original spelling for a text comparison later.
        if (!win::TryStrToFloat(QString(c.value).replace(QLatin1Char('.'), QLatin1Char(',')), v))
            badExpression(s, QStringLiteral("a number or a quoted text is expected"));
    }
    skipBlanks();
    if (i != n) badExpression(s, QStringLiteral("unexpected text after the value"));
    return c;
}

bool asNumber(const QString& text, double& out)
{
    return win::TryStrToFloat(QString(text).replace(QLatin1Char('.'), QLatin1Char(',')), out);
}

} // namespace

Recordset MapLayer::Find(const QString& expression) const
{
    const Condition c = parseCondition(expression);
    return FindValue(c.field, c.value);
}

Recordset MapLayer::FindValue(const QString& field, const QString& value) const
{
    std::vector<Feature> found;
    // This comes before the field lookup, so a layer without data finds nothing rather than
    // reporting an unknown field.
    if (!data_) return Recordset{};
    const int item = FieldIndex(field);
    if (item < 0) throw EMapError(QStringLiteral("The layer %1 has no field \"%2\"").arg(name_, field));
    data_->checkTable();
    const int count = FeatureCount();
    if (item == kFeatureIdItem) {
        double id = 0;
        // The range test precedes the conversion to int, which keeps that conversion in bounds.
        // "3" finds index 2; "2.5" or "0" finds nothing.
        if (asNumber(value, id) && id >= 1 && id <= count && std::floor(id) == id)
            found.emplace_back(data_, int(id) - 1);
        return Recordset(std::move(found));
    }
    if (item == kShapeItem) throw EMapError(QStringLiteral("The field Shape cannot be searched"));
    const int f = item - kFirstTableItem;
    double wanted = 0;
    // A value that is not a number falls through to the text comparison even on a numeric field.
    if (data_->isNumericField(f) && asNumber(value, wanted)) {
        const std::span<const double> col = data_->numbers(f);
        // Row r of the column belongs to feature r, so the column must hold at least as many
        // numbers as there are features.
        for (int r = 0; r < count; ++r)
            if (col[std::size_t(r)] == wanted) found.emplace_back(data_, r);
        return Recordset(std::move(found));
    }
    // Texts compare as the table stores them: Windows-1252 bytes, blanks at
    // the ends ignored.
    QString trimmed = value;
    while (trimmed.endsWith(QLatin1Char(' '))) trimmed.chop(1);
    while (trimmed.startsWith(QLatin1Char(' '))) trimmed.remove(0, 1);
    // A text with characters outside the code page cannot occur in the table, so the answer is
    // empty without a lookup.
    if (!win::isCp1252(trimmed)) return Recordset{};
    const QByteArray bytes = win::toCp1252(trimmed);
    // Table and geometry may differ in length. With 5 features and 7 records, matches in rows 5
    // and 6 are dropped because no feature belongs to them.
    const int rows = std::min(count, data_->recordCount);
    for (int r : data_->recordsWithText(f, bytes))
        if (r < rows) found.emplace_back(data_, r);
    return Recordset(std::move(found));
}

} // namespace maplt
