// Variable names of an import (`TForm68`, form variable `Form68`): one row
// per imported variable with its name and its unit of measure, and the
// source of the data. A new window is made for every import, owned by the
// import window.
#pragma once

#include <vcl/forms.h>
#include <vcl/stdctrls.h>

#include <vector>

namespace census {

class TForm68 : public vcl::TForm {
public:
    // The design's window, without variable rows.
    explicit TForm68(vcl::TComponent* AOwner);
    // The window of an import of `names.size()` variables: each row's name
    // box holds the proposed name.
    TForm68(vcl::TComponent* AOwner, const QStringList& names);

    vcl::TLabel* Label1;   // "Nome da Variável"
    vcl::TLabel* Label2;   // "Unidade de Medida"
    vcl::TLabel* Label3;   // "Fonte :"
    vcl::TEdit* Edit1;     // the source
    vcl::TButton* Button1; // "Ok"
    vcl::TButton* Button2; // "Cancela"
    std::vector<vcl::TEdit*> NameEdits;
    std::vector<vcl::TLabel*> RowLabels;
    std::vector<vcl::TEdit*> UnitEdits;

    QStringList Names() const;
    QStringList Units() const;
    QString Source() const { return Edit1->Text(); }

    void FormCreate(vcl::TObject* Sender);
    // Every name, every unit and the source filled: closes with mrOk;
    // else the first empty box gets the focus and the window stays.
    void Button1Click(vcl::TObject* Sender);
    // Closes with mrCancel: the import is abandoned.
    void Button2Click(vcl::TObject* Sender);

private:
    void build(const QStringList& names);
};

extern TForm68* Form68;

} // namespace census
