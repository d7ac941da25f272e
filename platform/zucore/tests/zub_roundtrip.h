// Writes objects to ZUB bytes and reads them back (shared by the test programs
// of the math, image and attribute classes).
#pragma once

#include <zucore/zuDirectory.h>

#include <initializer_list>
#include <string>

namespace zutest {

// The bytes of a file holding these roots (empty when writing fails).
inline std::string zubBytes(std::initializer_list<Qel::Core::zuObject*> roots,
                            Qel::Core::zuInfo* info = nullptr)
{
    using namespace Qel::Core;
    zuSmartPointer<zuZUBFile> w = zuAdopt(zuZUBFile::_instantiate());
    for (zuObject* r : roots) w->addObject(r);
    if (info) w->appendInfo(info);
    std::string bytes;
    return w->writeToMemory(bytes) == 1 ? bytes : std::string();
}

// The file read from the bytes; check getLastError when a root is missing.
inline Qel::Core::zuSmartPointer<Qel::Core::zuZUBFile> zubRead(const std::string& bytes,
                                                               Qel::Core::zuMetaObject* expected = nullptr)
{
    using namespace Qel::Core;
    zuSmartPointer<zuZUBFile> r = zuAdopt(zuZUBFile::_instantiate());
    r->readFromMemory(bytes.data(), bytes.size(), expected);
    return r;
}

} // namespace zutest
