#pragma once
// Tests hand a log to the test modules through the manifest's user pointer.
#include <QString>
#include <QStringList>

struct ModuleLog {
    virtual ~ModuleLog() = default;
    virtual void record(const QString& entry) = 0;
};
