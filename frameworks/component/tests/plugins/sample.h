#pragma once
// Interfaces offered by the test plug-ins.
#include <QString>

class ISample {
public:
    virtual ~ISample() = default;
    virtual QString hello() = 0;
};

class IOther {
public:
    virtual ~IOther() = default;
};

// Exported by every test plug-in.
extern "C" {
using CloseLogFunction = void (*)(const char* plugin);
using SetCloseLogFunction = void (*)(CloseLogFunction);
using LiveObjectsFunction = int (*)();
}
