/*
 * Runs modal dialogs through a replaceable runner, with QDialog::exec() as the default.
 */
#include "volantra/DialogRunner.h"

#include <QDialog>

namespace nuvra::volantra {

namespace {

class ExecRunner : public DialogRunner {
public:
    int run(QDialog& dialog) override { return dialog.exec(); }
};

ExecRunner defaultRunner;
DialogRunner* currentRunner = &defaultRunner;

} // namespace

DialogRunner::~DialogRunner() = default;

DialogRunner& dialogRunner() { return *currentRunner; }

// Null restores the default. The runner is not owned and must outlive its use.
void setDialogRunner(DialogRunner* runner) { currentRunner = runner ? runner : &defaultRunner; }

} // namespace nuvra::volantra
