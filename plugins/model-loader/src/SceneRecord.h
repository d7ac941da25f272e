#pragma once
// Scene records of ZUB bytes.
#include <QByteArray>
#include <zusg/zuSceneInfo.h>

namespace collada {

// The first scene record of ZUB bytes whose roots are all scene records;
// null for damaged files and files with other roots (the reader refuses them).
Qel::Core::zuSmartPointer<Qel::Sg::zuSceneInfo> readSceneRecord(const QByteArray& bytes);

} // namespace collada
