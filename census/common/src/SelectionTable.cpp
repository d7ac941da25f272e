/*
 * Builds the table of selected items by one of three routes: a list of codes, a common code prefix
 * or a set of member codes. Each route starts a table from the value rules and passes its matching
 * rows to one helper, which settles the shown value and adds to the sum. Rows come out in the
 * order of the sorted codes for the first route and in item order for the other two. The shown
 * value and the sum are decided separately.
 */
#include "common/SelectionTable.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace census {

namespace {

constexpr int kLabelStart = 16; // characters 17 to 186 of a codigos.txt line
constexpr int kLabelLength = 170;

// Paint keeps the five special texts of whole-number variables out of the sum.
bool keptApart(const ItemRow& item, const SelectionValueRules& rules)
{
    return rules.builder == SelectionBuilder::Paint && rules.variableDecimals != 0 &&
           SpecialValueTexts().contains(AsciiUpper(item.text));
}

bool summed(const ItemRow& item, const SelectionValueRules& rules)
{
    return rules.builder != SelectionBuilder::Group && !keptApart(item, rules);
}

bool isMunicipalCode(const QString& code, int digits)
{
    return code.size() == digits &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
}

SelectionTable startTable(const SelectionValueRules& rules)
{
    SelectionTable t;
    // A total needs a builder other than Group, an uncategorized variable and variableDecimals of
    // exactly 1.
    t.hasTotal =
        rules.builder != SelectionBuilder::Group && !rules.categorized && rules.variableDecimals == 1;
    return t;
}

void addRow(SelectionTable& t, const ItemRow& item, const SelectionValueRules& rules)
{
    t.rows.push_back({item.code, item.name, SelectionValueOf(item, rules)});
    // Adds the item's own number, even where a label or a negative value makes the row show text.
    if (summed(item, rules)) t.sum += item.number;
}

} // namespace

const QStringList& SpecialValueTexts()
{
    static const QStringList texts = {QStringLiteral("IGNORADO"), QStringLiteral("NÃO DISPONÍVEL"),
                                      QStringLiteral("NÃO INFORMADO"), QStringLiteral("NÃO EXISTENTE"),
                                      QStringLiteral("ÁREA URBANA")};
    return texts;
}

QString AsciiUpper(const QString& text)
{
    QString out = text;
    // Accented letters stay as they are: "Não Existente" becomes "NãO EXISTENTE", which does not
    // equal the special text with its capital Ã.
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

SelectionValue SelectionValueOf(const ItemRow& item, const SelectionValueRules& rules)
{
    SelectionValue v;
    if (keptApart(item, rules)) {
        v.isText = true;
        v.text = item.text;
    } else {
        v.number = item.number;
    }
    // Later rules override earlier ones: category text replaces the number, and a matching special
    // label replaces both. Each resets the value first so that no old number stays beside the
    // text.
    if (rules.categorized) {
        v = {};
        v.isText = true;
        v.text = item.text;
    }
    // The special-value labels: the first line of the list whose label is
    // the cell's text.
    const QString shown = item.text.trimmed();
    for (const QString& line : rules.specialLines) {
        const QString label = line.mid(kLabelStart, kLabelLength);
        if (label.trimmed().isEmpty() || label.trimmed() != shown) continue;
        v = {};
        v.isText = true;
        // The comparison ignores outer blanks, but the label is stored with its padding.
        v.text = label;
        break;
    }
    // A value below zero shows the item table's text.
    if (!v.isText && v.number < 0) {
        v = {};
        v.isText = true;
        v.text = item.text;
    }
    return v;
}

SelectionTable SelectionByCodes(const std::vector<ItemRow>& items, const QStringList& sortedCodes,
                                const SelectionValueRules& rules)
{
    SelectionTable t = startTable(rules);
    QHash<QString, int> rowOfCode;
    rowOfCode.reserve(qsizetype(items.size()));
    // Walks backwards because insert replaces an earlier entry: with duplicate codes the first row
    // wins.
    for (int i = int(items.size()) - 1; i >= 0; --i) rowOfCode.insert(items[size_t(i)].code, i);
    // Municipal codes of six digits name the seven-digit codes they begin
    // (the seventh is a check digit).
    QHash<QString, int> rowOfMunicipalCode;
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (isMunicipalCode(items[size_t(i)].code, 7))
            rowOfMunicipalCode.insert(items[size_t(i)].code.left(6), i);
    QSet<QString> written;
    for (const QString& code : sortedCodes) {
        int row = rowOfCode.value(code, -1);
        // A full match comes first; the six-digit form is tried only when that fails.
        if (row < 0 && isMunicipalCode(code, 6)) row = rowOfMunicipalCode.value(code, -1);
        if (row < 0) {
            ++t.missingCodes;
            continue;
        }
        const ItemRow& item = items[size_t(row)];
        // Checks the row's code, not the requested one, so 330455 and 3304557 that lead to the
        // same row write it once.
        if (written.contains(item.code)) continue;
        written.insert(item.code);
        addRow(t, item, rules);
    }
    return t;
}

SelectionTable SelectionByKey(const std::vector<ItemRow>& items, const QString& key, int keyLength,
                              const SelectionValueRules& rules)
{
    SelectionTable t = startTable(rules);
    // A negative length would make left() return the whole code; clamped to zero, it matches only
    // an empty key, which then takes every row.
    for (const ItemRow& item : items)
        if (item.code.left(std::max(0, keyLength)) == key) addRow(t, item, rules);
    return t;
}

SelectionTable SelectionByMembers(const std::vector<ItemRow>& items, const QStringList& memberCodes,
                                  const SelectionValueRules& rules)
{
    SelectionTable t = startTable(rules);
    const QSet<QString> members(memberCodes.begin(), memberCodes.end());
    for (const ItemRow& item : items)
        if (members.contains(item.code)) addRow(t, item, rules);
    return t;
}

QStringList SortedCodes(QStringList codes)
{
    // Text order, not numeric: 10 comes before 9.
    std::stable_sort(codes.begin(), codes.end());
    return codes;
}

} // namespace census
