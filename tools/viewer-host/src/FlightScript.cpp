/*
 * Turns the text of a flight script into commands sorted by time, or into an error naming the
 * first bad line. Lines are stripped of comments, split into words and handed on without their
 * time to the command parser, which checks word counts, names and value ranges before the runner
 * sees them. The helpers return plain values and throw a Failure on bad input; the line loop
 * catches it and adds the line number, so callers deal with a null result and a message instead of
 * an exception. Exactly one stop is required, because it sets the length of the run.
 */
#include "FlightScript.h"

#include "nuvra/HostEvents.h"
#include "nuvra/common.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace viewer_host {

namespace {

using Kind = ScriptCommand::Kind;
using Start = ScriptCommand::DialogAnswer::Start;

// Script times are bounded so that a run always ends (a day).
constexpr double MAX_TIME = 86400;

// Thrown by the helpers below and caught in parseFlightScript. It holds just the reason, as the
// helpers do not know which line they are reading.
struct Failure {
    QString message;
};

int toInt(const QString& word)
{
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok) throw Failure{QStringLiteral("'%1' is not a whole number").arg(word)};
    return value;
}

double toNumber(const QString& word)
{
    bool ok = false;
    const double value = word.toDouble(&ok);
    // Qt also accepts "nan" and "inf" as numbers. A NaN time would pass the range check, since
    // both of its comparisons would be false, so non-finite values are refused here.
    if (!ok || !std::isfinite(value)) throw Failure{QStringLiteral("'%1' is not a number").arg(word)};
    return value;
}

// An axis value within the axis range; a hat centred or at a direction.
void checkControllerValue(Kind kind, double value, const QString& word)
{
    using Axis = nuvra::ControllerAxisEvent;
    using Hat = nuvra::ControllerPovEvent;
    if (kind == Kind::Axis && !(value >= Axis::MIN_VALUE && value <= Axis::MAX_VALUE))
        throw Failure{QStringLiteral("axis value %1 is not within %2 to %3")
                          .arg(word)
                          .arg(Axis::MIN_VALUE)
                          .arg(Axis::MAX_VALUE)};
    // A full circle is excluded because it is the same direction as 0; the centred value is the
    // one exception to the range.
    if (kind == Kind::Hat && value != Hat::CENTRED && !(value >= 0 && value < Hat::FULL_CIRCLE))
        throw Failure{
            QStringLiteral("hat value %1 is neither %2 (centred) nor a direction from 0 to below %3")
                .arg(word)
                .arg(Hat::CENTRED)
                .arg(Hat::FULL_CIRCLE)};
}

// One of the words, by its position in the list.
int choose(const QString& word, const QStringList& words)
{
    // The match is exact and case-sensitive. Callers test the returned position, so reordering a
    // word list changes the meaning of the result.
    const int i = int(words.indexOf(word));
    if (i < 0) throw Failure{QStringLiteral("'%1' is not one of: %2").arg(word, words.join(", "))};
    return i;
}

void needCount(const QStringList& w, qsizetype low, qsizetype high)
{
    // The limits count the command word itself, hence the minus one in the message: limits of 2
    // and 3 mean 1 to 2 arguments.
    if (w.size() < low || w.size() > high)
        throw Failure{QStringLiteral("'%1' takes %2 to %3 arguments").arg(w[0]).arg(low - 1).arg(high - 1)};
}

// "Ctrl+Shift+R": modifier names, then one key name.
void parseKeys(const QString& keys, ScriptCommand& c)
{
    const QStringList parts = keys.split('+');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int code = nuvra::common::TranslateKeyName(parts[i]);
        if (code == nuvra::common::KeyUnknown)
            throw Failure{QStringLiteral("unknown key '%1'").arg(parts[i])};
        const int bit = code == nuvra::common::KeyShift     ? nuvra::common::ShiftBit
                        : code == nuvra::common::KeyControl ? nuvra::common::ControlBit
                        : code == nuvra::common::KeyAlt     ? nuvra::common::AltBit
                        : code == nuvra::common::KeyMeta    ? nuvra::common::MetaBit
                                                            : 0;
        // Every part but the last must be a modifier and adds its bit. In "Ctrl+Shift+R" the first
        // two set bits and R becomes the key; a lone "Shift" is the key and sets no bit.
        if (i + 1 < parts.size()) {
            if (!bit) throw Failure{QStringLiteral("'%1' is not a modifier").arg(parts[i])};
            c.modifiers |= bit;
        } else {
            c.key = code;
        }
    }
}

void parseDialog(const QStringList& w, ScriptCommand& c)
{
    needCount(w, 4, 6);
    ScriptCommand::DialogAnswer& d = c.dialog;
    d.aircraft = w[1];
    choose(d.aircraft, {"F16", "SR22"});
    // `next` is the position of the first word not yet read. In "dialog F16 airport 12 joystick
    // start" it goes from 3 to 4 after the row and to 5 after the joystick, leaving the closing
    // word.
    qsizetype next = 3;
    d.start = Start(choose(w[2], {"view", "last", "airport"}));
    if (d.start == Start::Airport) {
        // The general count allows four words, but with a row there must be five, or the closing
        // word would be read as the row.
        if (w.size() < 5) throw Failure{QStringLiteral("'airport' needs a row")};
        d.airportRow = toInt(w[3]);
        next = 4;
    }
    if (next < w.size() && w[next] == "joystick") {
        d.joystick = true;
        ++next;
    }
    // Exactly one word may remain. "dialog F16 view 12 start" fails here, because a row belongs
    // only to an airport start.
    if (next != w.size() - 1) throw Failure{QStringLiteral("'dialog' ends with start or cancel")};
    d.accept = choose(w[next], {"cancel", "start"}) == 1;
}

ScriptCommand parseCommand(const QStringList& w)
{
    ScriptCommand c;
    // The caller has made sure that there is at least one word.
    const QString& name = w[0];
    if (name == "enter") {
        needCount(w, 2, 3);
        c.kind = Kind::Enter;
        c.index = toInt(w[1]);
        if (w.size() == 3) c.location = toInt(w[2]);
    } else if (name == "activate" || name == "deactivate" || name == "stop") {
        needCount(w, 1, 1);
        c.kind = name == "activate" ? Kind::Activate : name == "deactivate" ? Kind::Deactivate : Kind::Stop;
    } else if (name == "key") {
        needCount(w, 3, 4);
        c.kind = choose(w[1], {"press", "release"}) == 0 ? Kind::KeyPress : Kind::KeyRelease;
        parseKeys(w[2], c);
        // With a one-word list, choose either returns 0 or throws, so another fourth word is an
        // error and not a key without repeat.
        if (w.size() == 4) c.repeat = choose(w[3], {"repeat"}) == 0;
    } else if (name == "mouse") {
        // This looser check makes w[1] readable; each form then checks its own exact count.
        needCount(w, 3, 4);
        if (choose(w[1], {"button", "move"}) == 0) {
            needCount(w, 3, 3);
            c.kind = Kind::MouseButton;
            c.index = toInt(w[2]);
        } else {
            needCount(w, 4, 4);
            c.kind = Kind::MouseMove;
            c.x = toNumber(w[2]);
            c.y = toNumber(w[3]);
        }
    } else if (name == "axis" || name == "hat") {
        needCount(w, 4, 4);
        c.kind = name == "axis" ? Kind::Axis : Kind::Hat;
        c.controller = toInt(w[1]);
        c.index = toInt(w[2]);
        c.x = toNumber(w[3]);
        checkControllerValue(c.kind, c.x, w[3]);
    } else if (name == "button") {
        needCount(w, 4, 4);
        c.kind = Kind::Button;
        c.controller = toInt(w[1]);
        c.index = toInt(w[2]);
        c.pressed = choose(w[3], {"release", "press"}) == 1;
    } else if (name == "controller") {
        needCount(w, 3, 3);
        c.kind =
            choose(w[1], {"removed", "changed"}) == 0 ? Kind::ControllerRemoved : Kind::ControllersChanged;
        c.controller = toInt(w[2]);
    } else if (name == "answer") {
        needCount(w, 2, 2);
        c.kind = Kind::Answer;
        c.resume = choose(w[1], {"exit", "resume"}) == 1;
    } else if (name == "dialog") {
        c.kind = Kind::Dialog;
        parseDialog(w, c);
    } else {
        throw Failure{QStringLiteral("unknown command '%1'").arg(name)};
    }
    // The runner narrows these indexes to 16 bits, so a larger one would silently become another
    // index: 65536 would turn into 0.
    if ((c.kind == Kind::Axis || c.kind == Kind::Button || c.kind == Kind::Hat) &&
        (c.index < 0 || c.index > 0xffff))
        throw Failure{QStringLiteral("index %1 out of range").arg(c.index)};
    return c;
}

} // namespace

std::optional<FlightScript> parseFlightScript(const QString& text, QString& error)
{
    FlightScript script;
    bool stopped = false;
    const QStringList lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Besides dropping the comment, simplified() removes a trailing carriage return and
        // reduces runs of blanks to one, so the split below yields no empty words.
        const QString line = lines[n].section('#', 0, 0).simplified();
        if (line.isEmpty()) continue;
        QStringList words = line.split(' ');
        try {
            // Taking the time off the list leaves the command name first, where parseCommand
            // expects it, and keeps the time out of the command's text.
            const double time = toNumber(words.takeFirst());
            if (time < 0 || time > MAX_TIME) throw Failure{QStringLiteral("time out of range")};
            if (words.isEmpty()) throw Failure{QStringLiteral("a command must follow the time")};
            ScriptCommand c = parseCommand(words);
            c.time = time;
            c.text = words.join(' ');
            if (c.kind == Kind::Stop) {
                if (stopped) throw Failure{QStringLiteral("a second stop")};
                stopped = true;
                script.stopTime = time;
            }
            script.commands.push_back(c);
        } catch (const Failure& f) {
            // `n` starts at 0 and blank lines count too, so the number matches what an editor
            // shows.
            error = QStringLiteral("line %1: %2").arg(n + 1).arg(f.message);
            return std::nullopt;
        }
    }
    if (!stopped) {
        error = QStringLiteral("the script has no stop");
        return std::nullopt;
    }
    // Script lines may be out of time order, but the runner walks the list forwards once and needs
    // it sorted. A stable sort keeps commands of the same time as written, so an answer placed
    // before an enter is queued first.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return script;
}

} // namespace viewer_host
