/*
 * Passes requests to open a URL on to System and turns key names into key codes. A single
 * printable ASCII character becomes its own upper-case code; other names are looked up without
 * regard to case in a table built on first use.
 */
#include "nuvra/common.h"
#include "nuvra/system.h"

#include <QHash>

namespace nuvra::common {

bool navigateToURL(const QString& address, const char*, const QString&, bool newWindow)
{
    return System::LaunchExternalBrowser(address, newWindow, true);
}

namespace {

const QHash<QString, int>& namedKeys()
{
    // Built once, on the first call, and only read afterwards; the language makes this
    // initialisation thread-safe.
    static const QHash<QString, int> keys = [] {
        QHash<QString, int> k;
        auto add = [&k](std::initializer_list<const char*> names, int code) {
            // Keys are stored in lower case because TranslateKeyName lowers the name before its
            // lookup.
            for (const char* n : names) k.insert(QString::fromLatin1(n).toLower(), code);
        };
        add({"Esc", "Escape"}, 0x1000);
        add({"Tab"}, 0x1001);
        add({"Backtab"}, 0x1002);
        add({"Backspace"}, 0x1003);
        add({"Return"}, 0x1004);
        add({"Enter"}, 0x1005);
        add({"Ins", "Insert"}, 0x1006);
        add({"Del", "Delete"}, 0x1007);
        add({"Pause"}, 0x1008);
        add({"Print"}, 0x1009);
        add({"SysReq"}, 0x100a);
        add({"Home"}, 0x1010);
        add({"End"}, 0x1011);
        add({"Left"}, 0x1012);
        add({"Up"}, 0x1013);
        add({"Right"}, 0x1014);
        add({"Down"}, 0x1015);
        add({"PgUp", "PageUp", "Prior"}, 0x1016);
        add({"PgDown", "PageDown", "Next"}, 0x1017);
        add({"Shift"}, KeyShift);
        add({"Ctrl", "Control"}, KeyControl);
        add({"Meta"}, KeyMeta);
        add({"Alt"}, KeyAlt);
        add({"CapsLock"}, 0x1024);
        add({"NumLock"}, 0x1025);
        add({"ScrollLock"}, 0x1026);
        add({"Space"}, 0x20);
        // The codes run on from KeyF1, so "f12" gives KeyF1 + 11.
        for (int f = 1; f <= 35; ++f) k.insert(QStringLiteral("f%1").arg(f), KeyF1 + f - 1);
        return k;
    }();
    return keys;
}

} // namespace

int TranslateKeyName(const QString& name)
{
    // Trimming empties a name that is just a space, which then yields KeyUnknown; that key must be
    // written "Space".
    QString key = name.trimmed();
    if (key.size() == 1) {
        QChar c = key.at(0).toUpper();
        // "a" gives 0x41. A single character outside this range goes on to the table.
        if (c.unicode() > 0x20 && c.unicode() < 0x7f) return c.unicode();
    }
    return namedKeys().value(key.toLower(), KeyUnknown);
}

} // namespace nuvra::common
