/*
 * Shows messages and questions to the user through a prompt that can be replaced. Callers reach
 * the current one through userPrompt(), which is the Qt message box version until setUserPrompt
 * puts another in its place. Without a widgets application, messages go to standard error and
 * questions return NO_ANSWER at once.
 */
#include "volantra/UserPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <iostream>

namespace nuvra::volantra {

namespace {

// A message box with one Ok button, or the text on standard error when
// the process has no widgets application.
void showMessage(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // The cast also gives null when there is no application object at all, so that case takes the
    // text branch too.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, nullptr);
        box.exec();
    } else {
        std::cerr << caption.toLocal8Bit().constData() << ": " << text.toLocal8Bit().constData() << std::endl;
    }
}

class QtUserPrompt : public UserPrompt {
public:
    void critical(const QString& caption, const QString& text) override
    {
        showMessage(QMessageBox::Critical, caption, text);
    }
    void warning(const QString& caption, const QString& text) override
    {
        showMessage(QMessageBox::Warning, caption, text);
    }
    int information(const QString& caption, const QString& text, const QString& firstButton,
                    const QString& secondButton) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return NO_ANSWER;
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, nullptr);
        // Both buttons have the same role, so the answer is found by comparing the clicked
        // button's pointer.
        QPushButton* first = box.addButton(firstButton, QMessageBox::AcceptRole);
        QPushButton* second = box.addButton(secondButton, QMessageBox::AcceptRole);
        box.setDefaultButton(first);
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
        box.exec();
        if (box.clickedButton() == first) return 0;
        if (box.clickedButton() == second) return 1;
        return NO_ANSWER;
    }
};

QtUserPrompt defaultPrompt;
// Not owned: a prompt set here has to live until it is replaced.
UserPrompt* currentPrompt = &defaultPrompt;

} // namespace

UserPrompt::~UserPrompt() = default;

// The answer of a prompt that does not override this method.
int UserPrompt::information(const QString&, const QString&, const QString&, const QString&)
{
    return NO_ANSWER;
}

UserPrompt& userPrompt() { return *currentPrompt; }

void setUserPrompt(UserPrompt* prompt) { currentPrompt = prompt ? prompt : &defaultPrompt; }

} // namespace nuvra::volantra
