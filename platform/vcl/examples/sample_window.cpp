// A small window built from the layer's controls, for a look at the front
// end: `vcl_sample [--grab file.png]` shows it; with --grab it saves a
// picture of the screen once the window is drawn and ends.
#include "vcl/vcl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace vcl;

// The whole window is built in the constructor. Each component gets the form as owner, which
// deletes it, so the raw pointers need no cleanup; SetParent separately decides which control it
// sits in, and its coordinates count from there.
class TSampleForm : public TForm {
public:
    explicit TSampleForm(TComponent* owner) : TForm(owner)
    {
        SetCaption(QString::fromUtf8("Seleção de Municípios"));
        SetBounds(20, 20, 640, 460);
        // The positions below are worked out for this client area: the grid ends at 262 + 362 =
        // 624, which leaves the same margin of 8 as on the left.
        SetClientSize(632, 400);

        auto* menu = new TMainMenu(this);
        // The ampersand marks the access key, which need not be the first letter: "A&juda" answers
        // to J.
        for (const char* caption : {"&Arquivo", "&Exibir", "&Ferramentas", "A&juda"}) {
            auto* item = new TMenuItem(this);
            item->SetCaption(QString::fromUtf8(caption));
            auto* sub = new TMenuItem(this);
            sub->SetCaption(QString::fromUtf8("Opção"));
            item->Add(sub);
            menu->Items()->Add(item);
        }
        SetMenu(menu);

        auto* tools = new TPanel(this);
        tools->SetParent(this);
        // Docking gives the panel its place and width, so only the height is set. It covers the
        // top 32 pixels of the client area, and the controls below start at 40.
        tools->SetAlign(alTop);
        tools->SetHeight(32);
        const char* tips[] = {"Aproximar", "Afastar", "Mover", "Informação"};
        for (int i = 0; i < 4; ++i) {
            auto* b = new TSpeedButton(this);
            b->SetParent(tools);
            // A step of 27 is the 25-pixel button and a gap of 2: the lefts are 4, 31, 58 and 85,
            // and the last button ends at 110, clear of the title at 130.
            b->SetBounds(4 + 27 * i, 3, 25, 25);
            // One group under one parent makes the four exclusive. It must be set before SetDown
            // below, since a button of group 0 never stays down.
            b->SetGroupIndex(1);
            // mid counts UTF-16 units, not bytes; each of the four signs is one unit, so button i
            // gets exactly one sign.
            b->SetCaption(QString::fromUtf8("+-✥i").mid(i, 1));
            b->SetHint(QString::fromUtf8(tips[i]));
            if (i == 0) b->SetDown(true);
        }
        auto* title = new TLabel(this);
        title->SetParent(tools);
        title->SetLeft(130);
        title->SetTop(8);
        title->Font()->SetStyle(fsBold);
        title->SetCaption(QString::fromUtf8("Região Nordeste — ação e informação"));

        auto* varLabel = new TLabel(this);
        varLabel->SetParent(this);
        // The label is 13 high and the edit 21, so a top of 44 against 40 centres the text on the
        // edit.
        varLabel->SetBounds(8, 44, 60, 13);
        varLabel->SetCaption(QString::fromUtf8("Variável:"));
        auto* edit = new TEdit(this);
        edit->SetParent(this);
        edit->SetBounds(70, 40, 180, 21);
        edit->SetText(QString::fromUtf8("População residente"));

        auto* list = new TListBox(this);
        list->SetParent(this);
        list->SetBounds(8, 70, 242, 150);
        list->Items()->setStringList({QString::fromUtf8("São Luís"), QString::fromUtf8("Teresina"),
                                      QString::fromUtf8("Fortaleza"), QString::fromUtf8("Maceió"),
                                      QString::fromUtf8("João Pessoa"), QString::fromUtf8("Aracaju")});
        // Set once the lines are there, as it counts into them from 0: 3 is Maceió, the town the
        // status line names.
        list->SetItemIndex(3);

        auto* level = new TRadioGroup(this);
        level->SetParent(this);
        level->SetBounds(8, 228, 242, 90);
        level->SetCaption(QString::fromUtf8("Nível geográfico"));
        level->Items()->setStringList({QString::fromUtf8("Mesorregião"), QString::fromUtf8("Microrregião"),
                                       QString::fromUtf8("Município")});
        level->SetItemIndex(2);

        auto* legend = new TCheckBox(this);
        legend->SetParent(this);
        legend->SetBounds(8, 326, 200, 17);
        legend->SetCaption(QString::fromUtf8("Mostrar legenda"));
        legend->SetChecked(true);

        auto* grid = new TStringGrid(this);
        grid->SetParent(this);
        grid->SetBounds(262, 40, 362, 150);
        grid->SetColCount(3);
        // A heading and six towns; this must agree with the rows array and with the loop that
        // fills the cells.
        grid->SetRowCount(7);
        grid->SetColWidths(0, 60);
        grid->SetColWidths(1, 170);
        grid->SetColWidths(2, 100);
        const char* rows[][3] = {{"Código", "Município", "População"}, {"2111300", "São Luís", "1 014 837"},
                                 {"2211001", "Teresina", "814 230"},   {"2304400", "Fortaleza", "2 452 185"},
                                 {"2704302", "Maceió", "932 748"},     {"2507507", "João Pessoa", "723 515"},
                                 {"2800308", "Aracaju", "571 149"}};
        // The array is indexed row first but Cells column first, hence the swap: rows[4][1],
        // "Maceió", goes to Cells[1][4].
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 3; ++c) grid->Cells[c][r] = QString::fromUtf8(rows[r][c]);

        auto* image = new TImage(this);
        image->SetParent(this);
        image->SetBounds(262, 200, 240, 120);
        // The legend is painted once, here, into the image's own canvas, so its coordinates start
        // at the image's corner and not the form's.
        TCanvas* canvas = image->Canvas();
        canvas->Brush.Color = clWhite;
        canvas->FillRect(Rect(0, 0, 240, 120));
        // The colours and the texts below are paired by index, from the lightest for the smallest
        // population to the darkest for the largest.
        const TColor ramp[] = {RGB(255, 255, 204), RGB(161, 218, 180), RGB(65, 182, 196), RGB(34, 94, 168)};
        const char* limits[] = {"até 100 000", "100 000 – 500 000", "500 000 – 1 000 000",
                                "acima de 1 000 000"};
        canvas->Font.SetName("Arial");
        canvas->Font.SetSize(8);
        // Swatches are 20 high at a step of 26: the tops are 8, 34, 60 and 86, and the last ends
        // at 106, inside the 120 of the image.
        for (int i = 0; i < 4; ++i) {
            canvas->Brush.Color = ramp[i];
            canvas->Rectangle(8, 8 + 26 * i, 38, 28 + 26 * i);
            // Back to white before the text: the class library's TextOut fills behind the letters
            // with the brush, which would otherwise still hold the swatch colour.
            canvas->Brush.Color = clWhite;
            canvas->TextOut(46, 12 + 26 * i, QString::fromUtf8(limits[i]));
        }

        auto* gauge = new TGauge(this);
        gauge->SetParent(this);
        gauge->SetBounds(262, 330, 240, 16);
        gauge->ForeColor = clNavy;
        gauge->SetProgress(64);

        auto* ok = new TBitBtn(this);
        ok->SetParent(this);
        ok->SetBounds(520, 290, 100, 25);
        // The kind brings the caption and the modal result, so neither is set here.
        ok->SetKind(bkOK);
        auto* close = new TButton(this);
        close->SetParent(this);
        close->SetBounds(520, 321, 100, 25);
        close->SetCaption(QString::fromUtf8("Fechar"));
        // Capturing the form is sound because the form owns the button, so the handler goes away
        // with it.
        close->OnClick = [this](TObject*) { Close(); };

        auto* status = new TPanel(this);
        status->SetParent(this);
        status->SetAlign(alBottom);
        status->SetHeight(22);
        status->SetBevelOuter(bvLowered);
        status->SetAlignment(taLeftJustify);
        // Fixed text: choosing another line in the list does not change it.
        status->SetCaption(QString::fromUtf8(" Seleção: 6 municípios — Maceió (AL)"));
    }
};

int main(int argc, char** argv)
{
    // Qt needs its application object before any widget exists, so this comes before the form is
    // created.
    QApplication app(argc, argv);
    QString grab;
    // The bound keeps argv[i + 1] a real argument, so a --grab with no file name after it is
    // ignored; if it is given twice, the last one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--grab"))
            grab = QString::fromLocal8Bit(argv[i + 1]);
    Application->Initialize();
    Application->Title = QString::fromUtf8("Virdantex — exemplo");
    TSampleForm* form = nullptr;
    // Takes the pointer by reference; its type tells which form class to build.
    Application->CreateForm(form);
    if (!grab.isEmpty()) {
        // The timer fires only once Run below is handling events, which leaves the window 800 ms
        // to be drawn. Window 0 means the whole screen, so other windows show in the picture too;
        // save takes the format from the file's suffix.
        QTimer::singleShot(800, [grab] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(grab);
            Application->Terminate();
        });
    }
    Application->Run();
    return 0;
}
