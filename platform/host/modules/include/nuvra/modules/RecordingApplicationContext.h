#pragma once
// A stand-in application module for tests: records every call in order.
#include "nuvra/client/IApplicationContext.h"

#include <QStringList>

namespace nuvra::modules {

class RecordingApplicationContext : public nuvra::client::IApplicationContext {
public:
    // "menu <item> <true|false>", "takeOver", "release".
    void setMenuState(int item, bool on) override;
    void takeOver() override;
    void release() override;

    QStringList calls;
};

} // namespace nuvra::modules
