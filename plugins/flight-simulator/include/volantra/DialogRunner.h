#pragma once
// The simulator's modal dialogs run through one replaceable runner, so
// that tests and hosts without windows can answer them.

class QDialog;

namespace nuvra::volantra {

class DialogRunner {
public:
    virtual ~DialogRunner();
    // Runs the dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int run(QDialog& dialog) = 0;
};

// The current runner; by default QDialog::exec.
DialogRunner& dialogRunner();
// nullptr restores the default. The caller keeps ownership.
void setDialogRunner(DialogRunner* runner);

} // namespace nuvra::volantra
