#pragma once
// The host's common helpers: opening web pages and key-name translation.
#include <QString>

namespace nuvra::common {

// Opens the address in the user's browser (through nuvra::System's
// browser hook; the address is recorded there). postData and target are
// not used by this host.
bool navigateToURL(const QString& address, const char* postData, const QString& target, bool newWindow);

// Key codes of the host's key events (the Qt 3 values).
enum KeyCode {
    KeyUnknown = 0xffff,
    KeyEscape = 0x1000,
    KeyShift = 0x1020,   // 4128
    KeyControl = 0x1021, // 4129
    KeyMeta = 0x1022,    // 4130
    KeyAlt = 0x1023,     // 4131
    KeyF1 = 0x1030,
};

// Modifier bits of key events.
enum ModifierBit { ShiftBit = 0x100, ControlBit = 0x200, AltBit = 0x400, MetaBit = 0x800 };

// The key code of a key name ("Shift", "Ctrl", "Esc", "PgUp", "F5", "Space",
// "A", "7", "+" ...), case ignored; KeyUnknown for anything else.
int TranslateKeyName(const QString& name);

} // namespace nuvra::common
