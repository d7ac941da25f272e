// Database sessions (`TSession`): a name, a private folder, and Close,
// which closes every data set of the session.
#pragma once

#include <QString>

namespace bde {

class TSession {
public:
    explicit TSession(const QString& sessionName = QString()) : name_(sessionName) {}

    QString SessionName() const { return name_; }
    void setSessionName(const QString& name) { name_ = name; }
    // Folder for the engine's work files; queries here need none, so it is
    // only kept.
    QString PrivateDir() const { return privateDir_; }
    void setPrivateDir(const QString& folder) { privateDir_ = folder; }

    // Closes the open data sets whose SessionName is this session's name.
    void Close();

private:
    QString name_;
    QString privateDir_;
};

} // namespace bde
