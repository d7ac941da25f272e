// The prompts of the Qt front end: message boxes and the standard dialogs.
#include "prompts.h"

#include "vcl/dialogs.h"
#include "vcl/forms.h"

#include <win/language.h>
#include <win/path.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <utility>
#include <vector>

namespace vcl::qt {

namespace {

QString title()
{
    // The application name stands in when the program has set no title.
    return Application->Title.isEmpty() ? QCoreApplication::applicationName() : Application->Title;
}

// A box of a program that shows no window of its own yet (a start that is
// refused) comes above the windows of other programs: a window manager
// puts a new window that does not take the focus below the focused one,
// where the user would not see it.
void raiseWhenAlone(QMessageBox& box)
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != &box && w->isVisible()) return;
    // Must be set before the box is shown, because changing window flags hides a visible window.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// A button of a message box and the answer it gives.
struct Choice {
    const char* text;
    int result;
};

// Runs the box with one button per choice; the answer of the button
// clicked, `dismissed` when the box was closed otherwise.
int ask(QMessageBox& box, const std::vector<Choice>& choices, int dismissed, bool firstIsDefault)
{
    // Remembers which button belongs to which answer. All buttons get the same role, so the answer
    // is found by comparing pointers and not by role.
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const Choice& c : choices)
        made.emplace_back(box.addButton(win::translated(c.text), QMessageBox::AcceptRole), c.result);
    // With `firstIsDefault` the list of choices must not be empty, since front() is read. The cast
    // holds because QMessageBox makes a QPushButton for a text and a role.
    if (firstIsDefault) box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    raiseWhenAlone(box);
    box.exec();
    for (auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return dismissed;
}

// The buttons of a Windows message box for its MB_ button flags.
std::vector<Choice> messageBoxChoices(int flags)
{
    // The low four bits pick the button set. With the Win32 values, MB_YESNO with MB_ICONQUESTION
    // is 0x24, and the mask leaves 4, which is MB_YESNO. A set not listed gets a single OK.
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
    }
}

// Keeps no state between calls. Each method runs a modal dialog and returns once it is closed;
// those that fill in a caller's value or dialog object leave it as it was when the user cancels.
class QtPrompts : public TPromptService {
public:
    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok);
        raiseWhenAlone(box);
        box.exec();
    }

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        // Both arrays are indexed by `type`, so their order has to follow the enumerators of
        // TMsgDlgType. A custom box takes the program's title instead of a caption from here.
        static const char* captions[] = {"Warning", "Error", "Information", "Confirm", ""};
        QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                     QMessageBox::Question, QMessageBox::NoIcon};
        QMessageBox box(icons[type], type == mtCustom ? title() : win::translated(captions[type]), text);
        struct B {
            TMsgDlgBtn b;
            Choice choice;
        };
        // The order of this table is the order in which buttons are added, whatever the caller's
        // set looks like. The first match also becomes the default button: a set of mbCancel and
        // mbYes makes Yes the default.
        static const B all[] = {{mbYes, {"&Yes", mrYes}},
                                {mbNo, {"&No", mrNo}},
                                {mbOK, {"OK", mrOk}},
                                {mbCancel, {"Cancel", mrCancel}},
                                {mbAbort, {"&Abort", mrAbort}},
                                {mbRetry, {"&Retry", mrRetry}},
                                {mbIgnore, {"&Ignore", mrIgnore}},
                                {mbAll, {"&All", mrAll}},
                                {mbNoToAll, {"N&o to All", mrNoToAll}},
                                {mbYesToAll, {"Yes to &All", mrYesToAll}}};
        std::vector<Choice> choices;
        for (const B& b : all)
            if (buttons & b.b) choices.push_back(b.choice);
        // Guarantees a way to answer, and a first choice for ask() to make the default.
        if (choices.empty()) choices.push_back({"OK", mrOk});
        return ask(box, choices, mrCancel, true);
    }

    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon sits in the next four bits up from the button set; a value not listed leaves
        // the box without an icon.
        switch (flags & 0xF0) {
        case MB_ICONHAND: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONASTERISK: icon = QMessageBox::Information; break;
        }
        QMessageBox box(icon, caption, text);
        // No button is made the default explicitly here, and IDCANCEL is the fallback answer even
        // for a set that has no Cancel button.
        return ask(box, messageBoxChoices(flags), IDCANCEL, false);
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        // The caller's text is replaced only on OK, so an empty text that was confirmed can be
        // told from a cancel.
        if (ok) value = v;
        return ok;
    }

    bool FileDialog(TOpenDialog& d, bool save) override
    {
        QStringList filters;
        // Qt wants the patterns in parentheses with spaces between them: "Text" with "*.txt;*.log"
        // becomes "Text (*.txt *.log)". A description that already has a parenthesis is passed on
        // unchanged.
        for (auto& [desc, patterns] : d.FilterEntries()) {
            const QString p = QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << (desc.contains(QLatin1Char('(')) ? desc : QStringLiteral("%1 (%2)").arg(desc, p));
        }
        QFileDialog dlg(nullptr, d.Title,
                        d.InitialDir.isEmpty() ? QString() : win::resolvePath(d.InitialDir));
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1, so 2 selects filters[1]. An index out of range leaves the
        // dialog's own choice in place.
        if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[d.FilterIndex - 1]);
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!save)
            dlg.setFileMode((d.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                             : QFileDialog::ExistingFile);
        // Qt asks before overwriting by default, so the question is switched off unless the option
        // requests it.
        if (save && !(d.Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (!d.DefaultExt.isEmpty()) dlg.setDefaultSuffix(d.DefaultExt);
        // Only the name part is preselected; the folder comes from InitialDir above.
        if (!d.FileName.isEmpty()) dlg.selectFile(win::ExtractFileName(d.FileName));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        d.Files = dlg.selectedFiles();
        d.FileName = d.Files.front();
        // Back to counting from 1; a filter that is not in the list gives -1 + 1 = 0.
        d.FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    }

    bool ColorDialog(TColorDialog& d) override
    {
        const QColor c = QColorDialog::getColor(toQColor(d.Color));
        // getColor returns an invalid colour when the user cancels.
        if (!c.isValid()) return false;
        d.Color = fromQColor(c);
        return true;
    }

    bool FontDialog(TFontDialog& d) override
    {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, d.Font.toQFont());
        if (!ok) return false;
        d.Font.SetName(f.family());
        // pointSize() is -1 for a font sized in pixels; the old size is then kept.
        if (f.pointSize() > 0) d.Font.SetSize(f.pointSize());
        d.Font.SetStyle((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
                        (f.underline() ? fsUnderline : 0));
        return true;
    }

    bool PrintDialog(TPrintDialog& d) override
    {
        // The printer object lasts only for this call: it carries the copy count into the dialog
        // and the copy count and output file name back out.
        QPrinter printer;
        printer.setCopyCount(d.Copies);
        QPrintDialog dlg(&printer);
        if (dlg.exec() != QDialog::Accepted) return false;
        d.Copies = printer.copyCount();
        d.FileName = printer.outputFileName();
        // An output file name is set only when printing goes to a file, so its presence decides
        // the flag.
        d.PrintToFile = !d.FileName.isEmpty();
        return true;
    }

    void ShowError(const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
        raiseWhenAlone(box);
        box.exec();
    }
};

} // namespace

std::unique_ptr<TPromptService> makeQtPrompts() { return std::make_unique<QtPrompts>(); }

} // namespace vcl::qt
