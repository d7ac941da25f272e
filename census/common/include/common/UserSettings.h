// The user's configuration file, "virdantex.ini" in the folder "virdantex"
// of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// It names the globe viewer's executable:
//
//   [TrivokNuvra]
//   Caminho=/opt/trivoknuvra/trivoknuvra
//
// The value is the rest of its line, read whole as written: blanks, quotes,
// ";", "," and any other letters in it are only characters of the name
// (the blanks around it do not count). A value that starts with a double
// quote (as Qt's settings writer puts a name with ";", "," or blanks at its
// ends) is the text up to the closing quote, where a backslash before a
// quote or a backslash stands for that character; an absolute path never
// starts with a quote.
// Lines starting with ";" or "#" are comments. The path is started with an
// argument vector, never through a shell.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace census {

// A settings file larger than this is not read.
inline constexpr qint64 kUserSettingsMaxBytes = 1 << 20;

// Where the user's configuration file is (it need not exist).
QString UserSettingsFile();

// The value of `key` in section `section` of the text of a settings file
// (UTF-8), read as above; the last one when the key is there twice.
// Nothing when the key is not there or its quotes are not closed.
std::optional<QString> SettingValue(const QByteArray& text, const QString& section, const QString& key);

// The viewer's executable named by the file at `iniFile`: an absolute path,
// else empty (no file, no key, an empty or relative path).
QString ConfiguredViewerPath(const QString& iniFile);

// Why the viewer that the settings file `settingsFile` names (`setting`)
// cannot be started, and what to do: no such file, a folder, a file that
// may not be run; empty when it is an executable file (or none is set).
QString ViewerSettingProblem(const QString& setting, const QString& settingsFile);

// A viewer start with `executable` that failed with `error`, said with the
// setting and its file when the viewer came from there (a file the system
// cannot run as a program, say); `error` alone otherwise.
QString ViewerStartFailure(const QString& executable, const QString& error, const QString& setting,
                           const QString& settingsFile);

} // namespace census
