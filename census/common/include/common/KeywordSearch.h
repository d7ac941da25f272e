// The keyword rule of the variable searches: a typed text against the
// description of a variable. The dictionary search of the variable window
// and the catalogue search of the consultation and indicator windows share
// it.
//
// The text is split at every blank into words; the query's W words (1 + the
// blanks of the trimmed query) are compared with W consecutive words joined
// by single blanks, starting at a word's beginning. The phrase matches when
// its first length(query) characters, lower-cased as Windows-1252 does
// (accents kept), equal the query lower-cased. The word after the last blank
// never takes part, and a query of six words or more matches nothing.
#pragma once
#include <QString>
#include <QStringView>

namespace census {

struct KeywordQuery {
    QString folded; // the trimmed query, lower-cased
    int words = 1;  // 1 + the blanks of the trimmed query
};

// The query as typed: blanks around it dropped (a blank-only query becomes
// the empty query of one word, which matches every text with a blank).
KeywordQuery MakeKeywordQuery(const QString& typed);
// The query used as typed, blanks and all (the comparison window's search).
KeywordQuery KeywordQueryAsTyped(const QString& typed);

// Whether `text` (the searched part of a description) holds the query.
bool MatchesKeyword(QStringView text, const KeywordQuery& query);

// The variable window's dictionary search: the words of the description
// (the dictionary's characters 1-199), the last one included. An empty
// query matches nothing.
bool DescriptionMatches(const QString& description, const KeywordQuery& query);

} // namespace census
