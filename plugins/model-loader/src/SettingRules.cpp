/*
 * Turns a setting's text into a number within its rule's range, or into the rule's fallback
 * together with a phrase that says why. That phrase has no subject: refusedSettingText puts the
 * file, key and text before it and the value used instead after it. The remaining functions word
 * the messages for keys and files that are passed over. Nothing here keeps state.
 */
#include "collada/SettingRules.h"

#include <QObject>

namespace collada {

namespace {

// Accepts one optional sign followed by ASCII digits, so "-12" passes while "-", "1e3" and an
// empty text do not.
bool isDecimalNumber(const QString& text)
{
    const int first = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (text.size() == first) return false;
    for (int i = first; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
    return true;
}

QString wholeNumberText(const SettingRule& rule)
{
    return rule.unit ? QObject::tr("is not a whole number of %1").arg(QLatin1String(rule.unit))
                     : QObject::tr("is not a whole number");
}

ParsedSetting refused(const SettingRule& rule, const QString& why) { return {rule.fallback, why}; }

} // namespace

ParsedSetting parseSetting(const QString& text, const SettingRule& rule)
{
    const QString number = text.trimmed();
    if (number.isEmpty()) return refused(rule, QObject::tr("is empty"));
    if (!isDecimalNumber(number)) return refused(rule, wholeNumberText(rule));
    bool fits = false;
    const qint64 value = number.toLongLong(&fits, 10);
    // On overflow the conversion yields 0, so the sign has to tell which end was passed:
    // "-99999999999999999999" is refused as below the least, the same digits without the sign as
    // above the most.
    const bool negative = number.startsWith(QLatin1Char('-'));
    // Digits beyond the 64-bit range are beyond the rule's range too.
    if ((!fits && negative) || (fits && value < rule.least))
        return refused(rule, QObject::tr("is below the least allowed, %1").arg(rule.least));
    if (!fits || value > rule.most)
        return refused(rule, QObject::tr("is above the most allowed, %1").arg(rule.most));
    return {value, QString()};
}

QString refusedSettingText(const QString& file, const QString& key, const QString& text,
                           const ParsedSetting& parsed)
{
    // All five strings go through one arg call, which fills the places in a single pass; with
    // chained calls a "%1" inside the setting's text would be taken for a place.
    return QObject::tr("%1: %2 = \"%3\" %4; %5 is used instead.")
        .arg(file, key, text, parsed.refusal, QString::number(parsed.value));
}

QString unknownSettingText(const QString& file, const QString& key)
{
    return QObject::tr("%1: the key \"%2\" is not a setting of this file; it is ignored.").arg(file, key);
}

QString misplacedSettingText(const QString& file, const QString& key, const QString& section)
{
    return QObject::tr("%1: the key \"%2\" stands outside the section [%3]; it is ignored.")
        .arg(file, key, section);
}

QString unreadableSettingsText(const QString& file, const QString& why)
{
    return QObject::tr("%1: %2; the defaults are used.").arg(file, why);
}

} // namespace collada
