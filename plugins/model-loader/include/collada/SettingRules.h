#pragma once
// How the text of a setting becomes its value, as functions of values: a
// whole number within a range, else a refusal that says why, and the
// warnings that name a refused value or an unknown key.
#include <QString>
#include <QtGlobal>

namespace collada {

// A setting that takes a whole number from `least` to `most`; `fallback`
// is the value used when the file does not give one that fits. `unit`
// ("MiB") or null names what the number counts.
struct SettingRule {
    const char* key;
    qint64 least;
    qint64 most;
    qint64 fallback;
    const char* unit;
};

// The value of a setting's text: the number when the rule takes it, else
// the rule's fallback with the reason of the refusal.
struct ParsedSetting {
    qint64 value = 0;
    QString refusal; // empty when the text was taken
    bool accepted() const { return refusal.isEmpty(); }
};

// The text (blanks around it ignored) as a whole number in decimal digits,
// an optional sign first, within the rule's range.
ParsedSetting parseSetting(const QString& text, const SettingRule& rule);

// "<file>: <key> = "<text>" <refusal>; <value> is used instead."
QString refusedSettingText(const QString& file, const QString& key, const QString& text,
                           const ParsedSetting& parsed);
// "<file>: the key "<key>" is not a setting of this file; it is ignored."
QString unknownSettingText(const QString& file, const QString& key);
// "<file>: the key "<key>" stands outside the section [<section>]; it is ignored."
QString misplacedSettingText(const QString& file, const QString& key, const QString& section);
// "<file> <why>; the defaults are used." (why as the engine core's reader of
// named files says it: "is a folder, not a file").
QString unreadableSettingsText(const QString& file, const QString& why);

} // namespace collada
