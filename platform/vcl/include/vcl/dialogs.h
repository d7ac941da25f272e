// Prompts and standard dialogs.
//
// Every message and dialog goes through one replaceable prompt service:
// Qt dialogs when the front end runs on a screen, a scripted responder
// otherwise (headless, and on the offscreen platform where nobody could
// answer). Tests
// install a TScriptedPrompts, queue the answers and read back every text shown:
//
//   auto* p = vcl::useScriptedPrompts();
//   p->Answer(vcl::mrNo);                  // next question answered No
//   p->AnswerFile("C:\\dados\\x.xls");     // next open/save dialog
//   ... run the handler ...
//   EXPECT_EQ(p->Texts(), QStringList{"Deseja continuar?"});
#pragma once

#include "vcl/classes.h"
#include "vcl/graphics.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <variant>
#include <vector>

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
    mbNoToAll = 256,
    mbYesToAll = 512,
    mbHelp = 1024
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Windows message box flags and answers.
constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
              MB_RETRYCANCEL = 5, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
              MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
              MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

class TOpenDialog;
class TColorDialog;
class TFontDialog;
class TPrintDialog;

class TPromptService {
public:
    virtual ~TPromptService() = default;
    virtual void ShowMessage(const QString& text) = 0;
    // Returns mrYes, mrNo, mrOk, ...
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // Returns IDOK, IDYES, ...
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Open (save false) or save dialog; on success FileName (and Files) are set.
    virtual bool FileDialog(TOpenDialog& dialog, bool save) = 0;
    virtual bool ColorDialog(TColorDialog& dialog) = 0;
    virtual bool FontDialog(TFontDialog& dialog) = 0;
    virtual bool PrintDialog(TPrintDialog& dialog) = 0;
    // The class library's error box for an exception that ended a handler.
    virtual void ShowError(const QString& text, const QString& caption) = 0;
};

TPromptService& promptService();
void setPromptService(std::unique_ptr<TPromptService> service);

// Records every prompt and answers from a queue. With nothing queued:
// questions get the first of Yes / OK, input boxes and dialogs are
// cancelled.
class TScriptedPrompts : public TPromptService {
public:
    struct Shown {
        QString kind; // "ShowMessage", "MessageDlg", "MessageBox", "InputQuery",
                      // "OpenDialog", "SaveDialog", "ColorDialog", "FontDialog",
                      // "PrintDialog", "Error"
        QString text;
        QString caption;
    };
    std::vector<Shown> shown;
    QStringList Texts() const;
    QString LastText() const;
    void ClearShown() { shown.clear(); }

    void Answer(int result);                  // MessageDlg / MessageBox
    void AnswerText(const QString& text);     // InputQuery (OK)
    void AnswerFile(const QString& fileName); // open / save dialog
    void AnswerColor(TColor color);
    void AnswerFont(const TFont& font);
    void AnswerOk();     // print dialog
    void AnswerCancel(); // any dialog or input box
    int Pending() const { return int(answers_.size()); }

    void ShowMessage(const QString& text) override;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool FileDialog(TOpenDialog& dialog, bool save) override;
    bool ColorDialog(TColorDialog& dialog) override;
    bool FontDialog(TFontDialog& dialog) override;
    bool PrintDialog(TPrintDialog& dialog) override;
    void ShowError(const QString& text, const QString& caption) override;

private:
    struct Cancel {};
    struct Ok {};
    struct FileAnswer {
        QString name;
    };
    struct ColorAnswer {
        TColor color;
    };
    using AnswerT = std::variant<int, QString, FileAnswer, ColorAnswer, TFont, Ok, Cancel>;
    bool take(AnswerT& out);
    std::deque<AnswerT> answers_;
};

// Installs a fresh scripted responder and returns it (owned by the service slot).
TScriptedPrompts* useScriptedPrompts();

// ---- The class library's prompt functions ---------------------------------------------

void ShowMessage(const QString& text);
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
int MessageBox(const QString& text, const QString& caption, int flags);
QString InputBox(const QString& caption, const QString& prompt, const QString& def);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// ---- Dialog components --------------------------------------------------------------

enum TOpenOption : unsigned {
    ofReadOnly = 1,
    ofOverwritePrompt = 2,
    ofHideReadOnly = 4,
    ofNoChangeDir = 8,
    ofAllowMultiSelect = 0x200,
    ofPathMustExist = 0x800,
    ofFileMustExist = 0x1000
};

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    QString FileName;
    QStringList Files;
    // "Descrição|*.xls|Todos|*.*"
    QString Filter;
    int FilterIndex = 1;
    QString InitialDir;
    QString DefaultExt;
    QString Title;
    unsigned Options = ofHideReadOnly;
    // Asks through the prompt service. On success the chosen folder becomes
    // the current folder (unless ofNoChangeDir), as the Windows dialog does.
    virtual bool Execute();
    // (description, patterns) pairs of Filter.
    std::vector<std::pair<QString, QString>> FilterEntries() const;

protected:
    bool run(bool save);
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
    TColor Color = clBlack;
    bool Execute();
};

class TFontDialog : public TComponent {
public:
    explicit TFontDialog(TComponent* AOwner) : TComponent(AOwner) {}
    TFont Font;
    bool Execute();
};

enum TPrintDialogOption : unsigned { poPrintToFile = 1, poPageNums = 2, poSelection = 4, poWarning = 8 };

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
    int Copies = 1;
    bool PrintToFile = false;
    unsigned Options = 0;
    // With print-to-file, the file the job goes to.
    QString FileName;
    bool Execute();
};

} // namespace vcl
