/*
 * Shows a help topic through a replaceable service. By default the configured viewer gets the help
 * file first; if it does not start, a converted document next to the file is opened, and if that
 * fails too the user is told through the notice hook or the log.
 */
#include "win/help.h"

#include "win/launcher.h"
#include "win/path.h"

#include <QDir>
#include <QFileInfo>
#include <QDebug>

namespace win {

namespace {
HelpService* current = nullptr;
SystemHelpService& systemService()
{
    static SystemHelpService s;
    return s;
}
std::function<void(const QString&)>& noticeHook()
{
    static std::function<void(const QString&)> h;
    return h;
}
void notify(const QString& message)
{
    if (auto h = noticeHook())
        h(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

// A topic names a page; keep it to one plain file name.
bool safeTopic(const QString& topic)
{
    return !topic.contains(QLatin1Char('/')) && !topic.contains(QLatin1Char('\\')) &&
           topic != QLatin1String(".") && topic != QLatin1String("..");
}
} // namespace

HelpService& helpService() { return current ? *current : systemService(); }
// The service is not owned: it must outlive its use here, and null brings back the system service.
void setHelpService(HelpService* service) { current = service; }
void setHelpNoticeHook(std::function<void(const QString&)> hook) { noticeHook() = std::move(hook); }

QString helpUnavailableMessage(const QString& helpFile)
{
    return QStringLiteral("A ajuda (%1) não pode ser exibida neste sistema.").arg(ExtractFileName(helpFile));
}

bool RecordingHelpService::showTopic(const QString& helpFile, const QString& topic)
{
    // Keeps the request and returns the preset answer without opening anything.
    requests.push_back({helpFile, topic});
    return answer;
}

QString SystemHelpService::topicDocument(const QString& helpFile, const QString& topic)
{
    if (helpFile.isEmpty()) return {};
    // For "manual.hlp" and topic "intro" the order is manual/intro.html, manual/intro.htm,
    // manual/index.html, then manual.html, manual.htm and manual.pdf. The first that exists wins,
    // so an unknown topic falls back to the general page.
    const QString base = ChangeFileExt(helpFile, QString());
    QStringList candidates;
    if (!topic.isEmpty() && safeTopic(topic)) {
        candidates << joinPath(base, topic + QLatin1String(".html"))
                   << joinPath(base, topic + QLatin1String(".htm"));
    }
    candidates << joinPath(base, QStringLiteral("index.html")) << base + QLatin1String(".html")
               << base + QLatin1String(".htm") << base + QLatin1String(".pdf");
    for (const QString& c : candidates) {
        if (FileExists(c)) return resolvePath(c);
    }
    return {};
}

bool SystemHelpService::showTopic(const QString& helpFile, const QString& topic)
{
    if (!viewer_.isEmpty() && FileExists(helpFile)) {
        QStringList args{resolvePath(helpFile)};
        if (!topic.isEmpty()) args << topic;
        if (launcher().start(viewer_, args).started) return true;
    }
    const QString doc = topicDocument(helpFile, topic);
    if (!doc.isEmpty() && launcher().open(doc).started) return true;
    notify(helpUnavailableMessage(helpFile));
    return false;
}

} // namespace win
