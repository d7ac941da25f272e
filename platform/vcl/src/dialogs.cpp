/*
 * Sends message boxes, input queries and the file, colour, font and print dialogs through one
 * replaceable prompt service. The free functions and the Execute methods forward to promptService,
 * which creates a scripted service on first use if none is set. That service opens no window: it
 * logs each prompt in shown and takes its replies from a queue in the order they were added,
 * falling back to a fixed result when the queue is empty. Replies must therefore be queued before
 * the code that asks for them runs.
 */
#include "vcl/dialogs.h"

#include "backend.h"

#include "vcl/forms.h"

#include <win/path.h>

#include <QDir>
#include <QStringList>

#include <cstdio>

namespace vcl {

namespace {
// A static inside the function is built on first use, so code running during static initialisation
// can already reach it.
std::unique_ptr<TPromptService>& slot()
{
    static std::unique_ptr<TPromptService> s;
    return s;
}
// True only after setPromptService; the default made on demand leaves it false, so a caller can
// tell a chosen service from a fallback.
bool gChosen = false;
} // namespace

// The reference holds only until the service is replaced or reset, so it should not be stored.
TPromptService& promptService()
{
    auto& s = slot();
    if (!s) s = std::make_unique<TScriptedPrompts>();
    return *s;
}

// The next prompt then starts with a new scripted service, with an empty log and no queued
// replies.
void resetPromptService()
{
    slot().reset();
    gChosen = false;
}

void setPromptService(std::unique_ptr<TPromptService> service)
{
    slot() = std::move(service);
    gChosen = true;
}

bool promptServiceChosen() { return gChosen; }
// Clears the flag alone; the installed service stays in use.
void forgetPromptServiceChoice() { gChosen = false; }

TScriptedPrompts* useScriptedPrompts()
{
    auto p = std::make_unique<TScriptedPrompts>();
    // The slot takes ownership, so the returned pointer dies with the next set or reset.
    TScriptedPrompts* raw = p.get();
    setPromptService(std::move(p));
    return raw;
}

// ---- Scripted responder ---------------------------------------------------------------------

QStringList TScriptedPrompts::Texts() const
{
    QStringList out;
    for (const Shown& s : shown) out << s.text;
    return out;
}

QString TScriptedPrompts::LastText() const { return shown.empty() ? QString() : shown.back().text; }

void TScriptedPrompts::Answer(int result) { answers_.emplace_back(result); }
void TScriptedPrompts::AnswerText(const QString& text) { answers_.emplace_back(text); }
// The wrapper types keep a file name apart from typed text, and a colour apart from a button
// result, inside the one variant.
void TScriptedPrompts::AnswerFile(const QString& fileName) { answers_.emplace_back(FileAnswer{fileName}); }
void TScriptedPrompts::AnswerColor(TColor color) { answers_.emplace_back(ColorAnswer{color}); }
void TScriptedPrompts::AnswerFont(const TFont& font) { answers_.emplace_back(font); }
void TScriptedPrompts::AnswerOk() { answers_.emplace_back(Ok{}); }
void TScriptedPrompts::AnswerCancel() { answers_.emplace_back(Cancel{}); }

// The front reply is used up even if the prompt cannot use its kind, so a mismatch does not carry
// over to the next prompt.
bool TScriptedPrompts::take(AnswerT& out)
{
    if (answers_.empty()) return false;
    out = answers_.front();
    answers_.pop_front();
    return true;
}

void TScriptedPrompts::ShowMessage(const QString& text)
{
    shown.push_back({QStringLiteral("ShowMessage"), text, {}});
}

// A queued number is returned without checking it against the buttons; a queued cancel gives
// mrCancel and other kinds count as OK. With no reply queued, Yes wins over OK, and Cancel is the
// last resort.
int TScriptedPrompts::MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons)
{
    shown.push_back({QStringLiteral("MessageDlg"), text, {}});
    AnswerT a;
    if (take(a)) {
        if (auto* r = std::get_if<int>(&a)) return *r;
        if (std::holds_alternative<Cancel>(a)) return mrCancel;
        return mrOk;
    }
    if (buttons & mbYes) return mrYes;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
}

int TScriptedPrompts::MessageBox(const QString& text, const QString& caption, int flags)
{
    shown.push_back({QStringLiteral("MessageBox"), text, caption});
    AnswerT a;
    if (take(a)) {
        if (auto* r = std::get_if<int>(&a)) return *r;
        if (std::holds_alternative<Cancel>(a)) return IDCANCEL;
        return IDOK;
    }
    // The button set sits in the low four bits and icon flags lie above them, so MB_YESNO with
    // MB_ICONQUESTION, 0x24, is reduced to 4.
    const int kind = flags & 0xF;
    if (kind == MB_YESNO || kind == MB_YESNOCANCEL) return IDYES;
    if (kind == MB_ABORTRETRYIGNORE) return IDABORT;
    if (kind == MB_RETRYCANCEL) return IDRETRY;
    return IDOK;
}

bool TScriptedPrompts::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    shown.push_back({QStringLiteral("InputQuery"), prompt, caption});
    AnswerT a;
    if (take(a)) {
        if (auto* t = std::get_if<QString>(&a)) {
            value = *t;
            return true;
        }
        // A plain OK accepts the value as it came in; other kinds of reply count as cancel.
        return std::holds_alternative<Ok>(a);
    }
    return false;
}

// Accepts a file or a text reply and sets FileName and Files together so they agree. A plain OK
// names no file and therefore ends as a cancel.
bool TScriptedPrompts::FileDialog(TOpenDialog& dialog, bool save)
{
    shown.push_back(
        {save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"), dialog.Title, dialog.Filter});
    AnswerT a;
    if (take(a)) {
        if (auto* f = std::get_if<FileAnswer>(&a)) {
            dialog.FileName = f->name;
            dialog.Files = QStringList{f->name};
            return true;
        }
        if (auto* t = std::get_if<QString>(&a)) {
            dialog.FileName = *t;
            dialog.Files = QStringList{*t};
            return true;
        }
    }
    return false;
}

bool TScriptedPrompts::ColorDialog(TColorDialog& dialog)
{
    shown.push_back({QStringLiteral("ColorDialog"), {}, {}});
    AnswerT a;
    if (take(a)) {
        if (auto* c = std::get_if<ColorAnswer>(&a)) {
            dialog.Color = c->color;
            return true;
        }
        // A number queued with Answer is accepted as a colour too.
        if (auto* r = std::get_if<int>(&a)) {
            dialog.Color = *r;
            return true;
        }
    }
    return false;
}

bool TScriptedPrompts::FontDialog(TFontDialog& dialog)
{
    shown.push_back({QStringLiteral("FontDialog"), {}, {}});
    AnswerT a;
    if (take(a))
        if (auto* f = std::get_if<TFont>(&a)) {
            dialog.Font.Assign(*f);
            return true;
        }
    return false;
}

bool TScriptedPrompts::PrintDialog(TPrintDialog& dialog)
{
    shown.push_back({QStringLiteral("PrintDialog"), {}, {}});
    AnswerT a;
    if (take(a)) {
        if (std::holds_alternative<Ok>(a)) return true;
        // A file reply stands for printing to that file, while a plain OK leaves the dialog's
        // settings alone.
        if (auto* f = std::get_if<FileAnswer>(&a)) {
            dialog.PrintToFile = true;
            dialog.FileName = f->name;
            return true;
        }
    }
    return false;
}

void TScriptedPrompts::ShowError(const QString& text, const QString& caption)
{
    shown.push_back({QStringLiteral("Error"), text, caption});
}

// ---- Prompt functions ---------------------------------------------------------------------------

void ShowMessage(const QString& text) { promptService().ShowMessage(text); }

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    return promptService().MessageDlg(text, type, buttons);
}

int MessageBox(const QString& text, const QString& caption, int flags)
{
    return promptService().MessageBox(text, caption, flags);
}

// Cancelling and accepting the unchanged default give the same result; InputQuery is the one that
// tells them apart.
QString InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    QString value = def;
    if (!promptService().InputQuery(caption, prompt, value)) return def;
    return value;
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // The service works on a copy, so the caller's value survives a cancel even if the service
    // wrote to it.
    QString v = value;
    if (!promptService().InputQuery(caption, prompt, v)) return false;
    value = v;
    return true;
}

// ---- Dialog components -------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> TOpenDialog::FilterEntries() const
{
    std::vector<std::pair<QString, QString>> out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Labels and patterns alternate, and a label without a pattern is dropped: "Text|*.txt|All"
    // gives the single pair Text and *.txt.
    for (int i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

bool TOpenDialog::run(bool save)
{
    if (!promptService().FileDialog(*this, save)) return false;
    // Unless ofNoChangeDir is set, an accepted dialog moves the working directory of the whole
    // process, so later relative paths start from the chosen folder. A name without a folder
    // leaves it as it was.
    if (!(Options & ofNoChangeDir)) {
        const QString dir = win::ExtractFileDir(FileName);
        if (!dir.isEmpty()) QDir::setCurrent(win::resolvePath(dir));
    }
    return true;
}

bool TOpenDialog::Execute() { return run(false); }
bool TSaveDialog::Execute() { return run(true); }
bool TColorDialog::Execute() { return promptService().ColorDialog(*this); }
bool TFontDialog::Execute() { return promptService().FontDialog(*this); }
bool TPrintDialog::Execute() { return promptService().PrintDialog(*this); }

} // namespace vcl
