// The language of the program's user interface. The platform layers' own
// texts (database errors, input/output errors, the message boxes' captions
// and buttons) are written in English and shown in this language: a program
// that speaks Brazilian Portuguese says so once at start, and every such
// text reaching its user is then Portuguese.
#pragma once
#include <QString>

namespace win {

enum class Language { English, BrazilianPortuguese };

void setLanguage(Language language);
Language language();

// `english` (UTF-8, "%1" place holders kept) in the program's language:
// itself in English or when no translation is listed.
QString translated(const char* english);

} // namespace win
