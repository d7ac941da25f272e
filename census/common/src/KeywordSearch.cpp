#include "common/KeywordSearch.h"

#include <win/text.h>

#include <vector>

namespace census {

namespace {

constexpr int kMaxPhraseWords = 5;

} // namespace

KeywordQuery MakeKeywordQuery(const QString& typed)
{
    KeywordQuery q;
    // Blanks around the text go, as the class library's Trim drops them.
    qsizetype first = 0, last = typed.size();
    while (first < last && typed[first] <= QLatin1Char(' ')) ++first;
    while (last > first && typed[last - 1] <= QLatin1Char(' ')) --last;
    const QString trimmed = typed.mid(first, last - first);
    q.folded = win::AnsiLowerCase(trimmed);
    q.words = 1 + int(trimmed.count(QLatin1Char(' ')));
    return q;
}

KeywordQuery KeywordQueryAsTyped(const QString& typed)
{
    return {win::AnsiLowerCase(typed), 1 + int(typed.count(QLatin1Char(' ')))};
}

bool MatchesKeyword(QStringView text, const KeywordQuery& query)
{
    if (query.words > kMaxPhraseWords) return false;
    // The blanks of the text: word j runs from the blank before it to blank j.
    std::vector<qsizetype> blanks;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ')) blanks.push_back(i);
    const qsizetype k = qsizetype(blanks.size());
    const qsizetype n = query.folded.size();
    const QString folded = win::AnsiLowerCase(text.toString());
    for (qsizetype i = 0; i + query.words - 1 < k; ++i) {
        const qsizetype start = i == 0 ? 0 : blanks[i - 1] + 1;
        const qsizetype end = blanks[i + query.words - 1]; // the phrase's last word ends here
        if (end - start < n) continue;
        if (QStringView(folded).mid(start, n) == query.folded) return true;
    }
    return false;
}

bool DescriptionMatches(const QString& description, const KeywordQuery& query)
{
    if (query.folded.isEmpty()) return false;
    // Without its padding and followed by one blank, the description's last
    // word takes part like the others.
    qsizetype end = description.size();
    while (end > 0 && description[end - 1] == QLatin1Char(' ')) --end;
    return MatchesKeyword(description.left(end) + QLatin1Char(' '), query);
}

} // namespace census
