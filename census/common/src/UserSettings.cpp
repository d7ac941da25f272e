/*
 * Finds the viewer program the user named in an ini file and words the messages, in Portuguese,
 * for when that setting cannot be used. ConfiguredViewerPath reads the file within a size limit
 * and hands its bytes to SettingValue, a small parser that works on bytes and decodes UTF-8 only
 * for the value it returns. The result is an absolute path, or empty when there is no usable
 * setting. After a failed start, ViewerStartFailure decides whether the setting is to blame and
 * asks ViewerSettingProblem for the exact reason.
 */
#include "common/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <win/path.h>

namespace census {

namespace {

const QString kSettingsFolder = QStringLiteral("virdantex");
const QString kSettingsFile = QStringLiteral("virdantex.ini");
const QString kViewerSection = QStringLiteral("TrivokNuvra");
const QString kViewerKey = QStringLiteral("Caminho");

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Blanks and tabs around a line, a key or a value (never inside a value).
QByteArray withoutBlanks(const QByteArray& s)
{
    // The loop at the end also drops '\r', so lines from a CRLF file parse like any others after
    // the split at '\n'.
    qsizetype first = 0, end = s.size();
    while (first < end && (s[first] == ' ' || s[first] == '\t')) ++first;
    while (end > first && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return s.mid(first, end - first);
}

// A value between double quotes: the text between them, where a backslash
// before a quote or a backslash stands for that character; after the
// closing quote only a comment may follow.
std::optional<QByteArray> unquoted(const QByteArray& value)
{
    QByteArray out;
    // Starts at 1 because the caller has already seen the opening quote at 0.
    for (qsizetype i = 1; i < value.size(); ++i) {
        const char c = value[i];
        // Any other backslash is kept, so "C:\dir" stays as written. A single backslash before the
        // last quote escapes that quote: "C:\dir\" is never closed and gives no value.
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
            out += value[++i];
        } else if (c == '"') {
            // With "a" ; note the value is a; with "a" b the whole value is refused.
            const QByteArray rest = withoutBlanks(value.mid(i + 1));
            if (rest.isEmpty() || rest.startsWith(';')) return out;
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return std::nullopt; // never closed
}

} // namespace

QString UserSettingsFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(kSettingsFolder + QLatin1Char('/') + kSettingsFile);
}

// Section and key must match exactly, case included. The whole text is read, so when a key is
// repeated the last one decides.
std::optional<QString> SettingValue(const QByteArray& text, const QString& section, const QString& key)
{
    const QByteArray wantedSection = section.toUtf8();
    const QByteArray wantedKey = key.toUtf8();
    QByteArray current;
    std::optional<QString> found;
    const QByteArray body = text.startsWith(kUtf8Mark) ? text.mid(kUtf8Mark.size()) : text;
    for (const QByteArray& raw : body.split('\n')) {
        const QByteArray line = withoutBlanks(raw);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // Without a closing bracket the rest of the line is the name, since a length of -1
            // takes everything; in [ab] the bracket is at 3 and two bytes are taken.
            current = withoutBlanks(line.mid(1, close < 0 ? -1 : close - 1));
            continue;
        }
        // Only the first equals sign splits the line, so a value may contain more of them.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || current != wantedSection || withoutBlanks(line.left(equals)) != wantedKey) continue;
        const QByteArray value = withoutBlanks(line.mid(equals + 1));
        // An unquoted value runs to the end of the line, with any semicolon kept as part of it.
        if (!value.startsWith('"')) {
            found = QString::fromUtf8(value);
        } else if (const std::optional<QByteArray> inner = unquoted(value)) {
            found = QString::fromUtf8(*inner);
        } else {
            // A malformed quoted value also cancels a good one found earlier, in keeping with the
            // last one deciding.
            found.reset();
        }
    }
    return found;
}

QString ConfiguredViewerPath(const QString& iniFile)
{
    QFile file(iniFile);
    if (!QFileInfo(iniFile).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    // A file over the limit is ignored whole, so that a path cut short is never returned.
    if (file.size() > kUserSettingsMaxBytes) return {};
    const QString path =
        SettingValue(file.read(kUserSettingsMaxBytes), kViewerSection, kViewerKey).value_or(QString());
    // A relative name would depend on the folder the program is in.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    return path;
}

QString ViewerSettingProblem(const QString& setting, const QString& settingsFile)
{
    if (setting.isEmpty()) return {};
    const QFileInfo file(win::resolvePath(setting));
    QString why;
    // Asked before exists(), because a folder exists too and would otherwise be reported only as
    // not being a program.
    if (file.isDir())
        why = QStringLiteral("é uma pasta, não um programa. Indique nesse arquivo o programa do visualizador "
                             "que está dentro dela");
    else if (!file.exists())
        why = QStringLiteral("não existe. Corrija nesse arquivo o caminho do programa do visualizador");
    else if (!file.isFile() || !file.isExecutable())
        why =
            QStringLiteral("não é um programa: o sistema não o deixa ser executado. Indique nesse arquivo o "
                           "programa do visualizador, ou dê a esse arquivo a permissão de execução");
    else
        return {};
    // The three texts go in through one arg() call, so a %1 inside a path is not replaced in turn.
    return QStringLiteral("O visualizador indicado em %1 (Caminho=%2) %3, e tente outra vez.")
        .arg(QDir::toNativeSeparators(settingsFile), setting, why);
}

QString ViewerStartFailure(const QString& executable, const QString& error, const QString& setting,
                           const QString& settingsFile)
{
    // Only a viewer that came from the setting (or none found) is the setting's.
    if (setting.isEmpty() || (!executable.isEmpty() && executable != setting)) return error;
    if (const QString why = ViewerSettingProblem(setting, settingsFile); !why.isEmpty()) return why;
    // The setting looks right but no executable was found, so the caller's own error says more.
    if (executable.isEmpty()) return error;
    return QStringLiteral(
               "O visualizador indicado em %1 (Caminho=%2) não pôde ser iniciado: %3. Indique nesse "
               "arquivo o programa do visualizador e tente outra vez.")
        .arg(QDir::toNativeSeparators(settingsFile), setting, error);
}

} // namespace census
