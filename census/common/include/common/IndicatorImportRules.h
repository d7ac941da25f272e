// Rules of the indicator sheet's import without window code: the name the
// import's question gives the current geographic file, and the question.
#pragma once
#include <QString>

namespace census {

// "Brasil por município", "Unidade da Federação" or "Região Metropolitana"
// when the file's name begins with the level's name (in capitals), else the
// file's name itself.
QString ImportedLevelCaption(const QString& geoFileName);

QString ImportQuestion(const QString& geoFileName);

} // namespace census
