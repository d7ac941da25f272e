#pragma once
// Scene records of ZUB bytes.
#include <QByteArray>
#include <QString>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>
#include <zusg/zuSceneInfo.h>

namespace collada {

// The first scene record of ZUB bytes whose roots are all scene records;
// null for damaged files and files with other roots (the reader refuses
// them), with the reason in `whyNot` when given. With `wholeOnly`, also null
// for a file that the reader took with changes (a child that closes a cycle
// left out, an array that does not match its count emptied). The external
// references of the bytes are resolved against `location` (where they were
// fetched from) and read through `references`; bytes without a location
// reach no other file. The read is part of the load of `context`.
Qel::Core::zuSmartPointer<Qel::Sg::zuSceneInfo>
readSceneRecord(Qel::Core::zuLoadContext* context, const QByteArray& bytes, QString* whyNot = nullptr,
                bool wholeOnly = false, const QString& location = QString(),
                Qel::Core::zuReferenceReader* references = nullptr);

} // namespace collada
