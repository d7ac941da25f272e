#pragma once
// Answers the modal windows a module opens while the viewer host runs a
// scripted flight, as a user would: the simulator's questions (with the
// script's answers, in order), its start dialog (with the script's
// choices) and message boxes (closed with their default button). Each is
// reported on standard output.
#include "FlightScript.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <deque>

class QMessageBox;
class QWidget;

namespace viewer_host {

class ModalAnswers : public QObject {
public:
    ModalAnswers();

    void queueAnswer(bool resume) { answers.push_back(resume); }
    void queueDialog(const ScriptCommand::DialogAnswer& answer) { dialogs.push_back(answer); }
    // Questions and dialogs that came up without a queued answer, and
    // answers the dialog could not take (an airport row it does not list, a
    // start it does not offer).
    int unanswered() const { return missing + refused; }
    // Answers the dialog could not take.
    int refusedAnswers() const { return refused; }
    // Start dialogs answered with their start button.
    int acceptedStarts() const { return started; }
    // Start-dialog answers queued and not yet taken by a dialog.
    std::size_t queuedDialogs() const { return dialogs.size(); }

private:
    void answerModalWindow();
    void answerMessageBox(QMessageBox& box);
    void answerStartDialog(QWidget& dialog);

    QTimer timer;
    std::deque<bool> answers;
    std::deque<ScriptCommand::DialogAnswer> dialogs;
    int missing = 0;
    int refused = 0;
    int started = 0;
};

} // namespace viewer_host
