#pragma once
// Scene records of ZUB bytes.
#include <QByteArray>
#include <QString>
#include <zusg/zuSceneInfo.h>

namespace collada {

// The first scene record of ZUB bytes whose roots are all scene records;
// null for damaged files and files with other roots (the reader refuses
// them), with the reason in `whyNot` when given. With `wholeOnly`, also null
// for a file that the reader took with changes (a child that closes a cycle
// left out, an array that does not match its count emptied).
Qel::Core::zuSmartPointer<Qel::Sg::zuSceneInfo>
readSceneRecord(const QByteArray& bytes, QString* whyNot = nullptr, bool wholeOnly = false);

} // namespace collada
