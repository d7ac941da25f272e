// The user's configuration file, "virdantex.ini" in the folder "virdantex"
// of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// It names the globe viewer's executable:
//
//   [TrivokNuvra]
//   Caminho=/opt/trivoknuvra/trivoknuvra
//
// The path is taken as one whole file name: it is started with an argument
// vector, never through a shell, so blanks, quotes or ";" in it are only
// characters of the name.
#pragma once

#include <QString>

namespace census {

// Where the user's configuration file is (it need not exist).
QString UserSettingsFile();

// The viewer's executable named by the file at `iniFile`: an absolute path,
// else empty (no file, no key, an empty or relative path).
QString ConfiguredViewerPath(const QString& iniFile);

} // namespace census
