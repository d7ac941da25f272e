#pragma once
// Message boxes of the simulator go through one replaceable service, so
// that tests (and hosts without windows) can answer them.

#include <QString>

namespace nuvra::volantra {

class UserPrompt {
public:
    virtual ~UserPrompt();
    // A critical message with one Ok button and no parent.
    virtual void critical(const QString& caption, const QString& text) = 0;
    // A warning with one Ok button and no parent: something was refused or
    // replaced, and the simulator goes on.
    virtual void warning(const QString& caption, const QString& text) = 0;
    // A modal information box with two buttons and no parent, the first
    // button the default and no escape button. The index of the button
    // chosen (0 or 1); NO_ANSWER when none was (a service that cannot ask).
    virtual int information(const QString& caption, const QString& text, const QString& firstButton,
                            const QString& secondButton);

    static constexpr int NO_ANSWER = -1;
};

// The current service; by default Qt message boxes (or standard error
// when the process has no widgets application).
UserPrompt& userPrompt();
// nullptr restores the default. The caller keeps ownership.
void setUserPrompt(UserPrompt* prompt);

} // namespace nuvra::volantra
