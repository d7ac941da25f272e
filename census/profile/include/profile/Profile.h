// The municipality profile: the strip (`Form38`), its file list (`Form39`),
// photo (`Form40`), history or layer record (`Form41`) and video (`Form42`).
// What the other layers do with these windows: the strip shown, a reference
// item's record shown, all of them put away (the layers below reach them
// through the command table, which census/app binds).
#pragma once
#include <QStringList>

namespace census {

// The strip for the item whose key is `ProfileKey`.
void ShowMunicipalProfile();

// The record window (`Form41`) with `lines` (one "field: value" each).
void ShowLayerRecord(const QStringList& lines);

// Form40 and Form41 hidden, Form42 closed, Form39 and Form38 hidden.
void HideProfileWindows();

} // namespace census
