/*
 * Polls on a timer for the application's active modal window and operates it by clicking its own
 * widgets. A message box with both the resume and the exit button takes the next queued answer,
 * and other message boxes are simply closed. The start dialog takes the next queued dialog answer
 * and is filled in before its start or cancel button is clicked. Both queues are used from the
 * front, so answers must be queued in the order the windows come up.
 */
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

namespace viewer_host {

namespace {

constexpr int POLL_MILLISECONDS = 5;
// Windows are recognized by these exact strings; a button caption that differs in any character
// makes the question count as a plain message.
const QString RESUME_BUTTON = QStringLiteral("Resume flight");
const QString EXIT_BUTTON = QStringLiteral("Exit flight simulator");
const QString START_DIALOG = QStringLiteral("VolantraStartDlg");

void report(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QAbstractButton* buttonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// Null also when a child of that name has another type than W, so callers must test the result.
template <class W> W* child(QWidget& parent, const char* name)
{
    W* w = parent.findChild<W*>(QLatin1String(name));
    if (!w) report(QStringLiteral("start dialog: no %1").arg(QLatin1String(name)));
    return w;
}

} // namespace

ModalAnswers::ModalAnswers()
{
    timer.setInterval(POLL_MILLISECONDS);
    connect(&timer, &QTimer::timeout, this, &ModalAnswers::answerModalWindow);
    timer.start();
}

// A modal window's own event loop still delivers timer events, so this runs while the code that
// opened the window is blocked. Other modal windows are left open.
void ModalAnswers::answerModalWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        answerMessageBox(*box);
    else if (modal->objectName() == START_DIALOG)
        answerStartDialog(*modal);
}

void ModalAnswers::answerMessageBox(QMessageBox& box)
{
    const QString firstLine = box.text().section('\n', 0, 0);
    QAbstractButton* resume = buttonWithText(box, RESUME_BUTTON);
    QAbstractButton* exit = buttonWithText(box, EXIT_BUTTON);
    // A box with only one of the two buttons is no question and uses up no queued answer.
    if (resume && exit) {
        bool answer = false; // leaving is the answer when the script has none
        if (answers.empty()) {
            ++missing;
        } else {
            answer = answers.front();
            answers.pop_front();
        }
        report(QStringLiteral("question: %1 -> %2").arg(firstLine, answer ? RESUME_BUTTON : EXIT_BUTTON));
        (answer ? resume : exit)->click();
        return;
    }
    report(QStringLiteral("message: %1").arg(box.text().simplified()));
    // Without a default button the first one is clicked; value(0) gives null for a box with no
    // buttons, which is then rejected.
    if (QAbstractButton* b = box.defaultButton() ? box.defaultButton() : box.buttons().value(0))
        b->click();
    else
        box.reject();
}

void ModalAnswers::answerStartDialog(QWidget& dialog)
{
    auto* d = qobject_cast<QDialog*>(&dialog);
    if (dialogs.empty()) {
        ++missing;
        report(QStringLiteral("start dialog: no answer, cancelled"));
        if (d) d->reject();
        return;
    }
    // Copied, because pop_front destroys the queued element. The answer is used up even if the
    // dialog then refuses it.
    const ScriptCommand::DialogAnswer a = dialogs.front();
    dialogs.pop_front();
    using Start = ScriptCommand::DialogAnswer::Start;
    const char* aircraft = a.aircraft == "F16" ? "radioPlaneF16" : "radioPlaneSR22";
    const char* start = a.start == Start::View           ? "radioPosCurView"
                        : a.start == Start::LastPosition ? "radioPosLastPos"
                                                         : "radioPosAirport";
    if (auto* b = child<QRadioButton>(dialog, aircraft)) b->click();
    if (auto* b = child<QRadioButton>(dialog, start)) {
        // A start the dialog does not offer cannot be chosen: the flight the
        // script meant is not flown.
        if (!b->isEnabled()) {
            ++refused;
            report(QStringLiteral("start dialog: %1 is not offered, cancelled").arg(QLatin1String(start)));
            if (d) d->reject();
            return;
        }
        b->click();
    }
    if (a.start == Start::Airport)
        if (auto* combo = child<QComboBox>(dialog, "comboAirport")) {
            // With three airports rows 0 to 2 pass and row 3 is refused; an empty list refuses
            // every row.
            if (a.airportRow < 0 || a.airportRow >= combo->count()) {
                ++refused;
                report(
                    QStringLiteral("start dialog: the airport list has no row %1 (rows 0 to %2), cancelled")
                        .arg(a.airportRow)
                        .arg(combo->count() - 1));
                if (d) d->reject();
                return;
            }
            combo->setCurrentIndex(a.airportRow);
        }
    // A click toggles the box, so it is made only when the state differs from the wanted one.
    if (auto* box = child<QCheckBox>(dialog, "checkEnableJoystick"))
        if (box->isEnabled() && box->isChecked() != a.joystick) box->click();
    report(QStringLiteral("start dialog: %1").arg(a.accept ? "start" : "cancel"));
    QAbstractButton* button = child<QPushButton>(dialog, a.accept ? "buttonStart" : "buttonCancel");
    // Counted before the click, since click() runs the connected handlers before it returns.
    if (button && a.accept) ++started;
    if (button)
        button->click();
    else if (d)
        d->reject();
}

} // namespace viewer_host
