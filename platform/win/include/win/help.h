// Help topics (the application's help file plus a topic name).
//
// The program asks for a topic of `Application.HelpFile`. Tests install a
// RecordingHelpService; the program's default shows the topic in a help
// viewer when this system has one for the file, otherwise it tells the user
// once, through the notice hook, that the help file cannot be shown here.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace win {

class HelpService {
public:
    virtual ~HelpService() = default;
    // Shows `topic` of the help file `helpFile` (a Windows-style path).
    // Returns true when a viewer was opened for it.
    virtual bool showTopic(const QString& helpFile, const QString& topic) = 0;
    // Shows the contents page of the help file.
    virtual bool showContents(const QString& helpFile) { return showTopic(helpFile, QString()); }
};

// The service in use (the system one unless replaced).
HelpService& helpService();
// Replaces the service; nullptr restores the system one. Not owned.
void setHelpService(HelpService* service);

// Records what was asked; shows nothing.
class RecordingHelpService : public HelpService {
public:
    struct Request {
        QString helpFile;
        QString topic; // empty for the contents page
        bool operator==(const Request&) const = default;
    };
    bool showTopic(const QString& helpFile, const QString& topic) override;
    std::vector<Request> requests;
    bool answer = true; // what showTopic returns
};

// The system service. A help file "X.HLP" is shown when one of these exists
// next to it (names matched without regard to case):
//   - a folder "X" holding "<topic>.html" / "<topic>.htm" (or "index.html"
//     for the contents), opened with the desktop opener;
//   - "X.html", "X.htm" or "X.pdf", opened with the desktop opener;
//   - a help viewer program set with setViewerProgram(), started with the
//     help file and the topic as its two arguments.
class SystemHelpService : public HelpService {
public:
    bool showTopic(const QString& helpFile, const QString& topic) override;
    void setViewerProgram(const QString& program) { viewer_ = program; }
    QString viewerProgram() const { return viewer_; }
    // The file a topic would open (empty when none exists).
    static QString topicDocument(const QString& helpFile, const QString& topic);

private:
    QString viewer_;
};

// How the system service tells the user that a help file cannot be shown.
// The window layer installs its ShowMessage here; by default the text goes
// to the warning log.
void setHelpNoticeHook(std::function<void(const QString& message)> hook);
// The text shown when `helpFile` cannot be shown.
QString helpUnavailableMessage(const QString& helpFile);

} // namespace win
