#pragma once
// A stand-in navigation module for tests: holds the mode, flag and value
// that tests script and read back, and records every call in order.
#include "nuvra/navigate/INavigateContext.h"

#include <QStringList>

namespace nuvra::modules {

class RecordingNavigateContext : public nuvra::navigate::INavigateContext {
public:
    // Each call is logged: "getMode", "setMode <m>", "reset", "getFlag",
    // "setFlag <true|false>", "getValue", "setValue <v>".
    int getMode() override;
    void setMode(int mode) override;
    void reset() override;
    bool getFlag() override;
    void setFlag(bool on) override;
    int getValue() override;
    void setValue(int value) override;

    int mode = 0;
    bool flag = true;
    int value = 1;
    QStringList calls;
};

} // namespace nuvra::modules
