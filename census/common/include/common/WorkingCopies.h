// The files the program made itself (working copies of layers, converted
// KML files). Only these are ever deleted by the program: a file of the
// same name that shipped with the data is left alone.
#pragma once
#include <QString>

namespace census {

void RememberWorkingCopy(const QString& path);
bool IsWorkingCopy(const QString& path);
// Deletes the file when the program made it; returns whether it was deleted.
bool DeleteWorkingCopy(const QString& path);
// Forgets every working copy (the files stay).
void ForgetWorkingCopies();

} // namespace census
