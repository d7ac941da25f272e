// The toolbar window's buttons and main menu as two tables, each button's
// row, hint, picture, start state and handler and each menu item's caption,
// place and handler, and the steps that build the strip and the menu from
// them and bind a feature's command to a control by its name.
#include "shell/ToolbarTable.h"

#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace census {

namespace {

// Short names that keep the rows of the tables readable. U and L choose the strip; G, H and D are
// bits that can be joined, so G | H | D is a hidden, disabled button of the map tool group.
constexpr ToolbarRow U = ToolbarRow::Upper;
constexpr ToolbarRow L = ToolbarRow::Lower;
constexpr unsigned G = InToolGroup;
constexpr unsigned H = Hidden;
constexpr unsigned D = Disabled;

// clang-format off
const ToolbarButtonEntry kButtons[] = {
    {"SpeedButton1", U, "Seleciona Arquivo", nullptr, "document-open", Shown, nullptr},
    {"SpeedButton4", U, "Seleciona Unidade Geográfico", nullptr, "edit-find", Shown, nullptr},
    {"SpeedButton13", U, "Seleciona Variável", nullptr, "accessories-dictionary", Shown, nullptr},
    {"SpeedButton5", U, "Calcula Indicador", nullptr, "accessories-calculator", Shown, nullptr},
    {"SpeedButton2", U, "Legenda do Cartograma", nullptr, "format-justify-left", D, &TForm1::SpeedButton2Click},
    {"SpeedButton3", U, "Altera Cor do Cartograma ", nullptr, "applications-graphics", D, &TForm1::SpeedButton3Click},
    {"SpeedButton20", U, "Seleciona Faixas/Percentis/Categorias", nullptr, "view-sort-ascending", D, nullptr},
    {"IdentifyBtn", U, "Visualiza Planilha com Informações de uma Unidade Geográfica", nullptr, "dialog-information",
     G | D, nullptr},
    {"SpeedButton16", U, "Visualiza Planilha das Unidades Geográficos para Variável Selecionada", nullptr,
     "x-office-spreadsheet", D, &TForm1::SpeedButton16Click},
    {"SpeedButton6", U, "Seleciona Várias Unidades Geográficos", nullptr, "edit-select-all", Shown,
     nullptr},
    {"SpeedButton12", U, "Visualiza planilha das unidades geográficos selecionados",
     "Visualiza planilha dos ítens geográficos selecionados", "x-office-spreadsheet-template", D, nullptr},
    {"SpeedButton24", U, "Mostra as Estatísticas", nullptr, "x-office-presentation", D, nullptr},
    {"ZoomBtn", U, "Zoom+", nullptr, "zoom-in", G | DownAtStart, nullptr},
    {"FullExtentBtn", U, "Zoom-", nullptr, "zoom-out", G, nullptr},
    {"PanBtn", U, "Move Cartograma Expandido", nullptr, "view-fullscreen", G, nullptr},
    {"SpeedButton15", U, "Inserir Camadas", "Inserir camadas", "list-add", Shown, nullptr},
    {"SpeedButton25", U, "Remover Camadas", "Remover camadas", "list-remove", Shown, nullptr},
    {"SpeedButton26", U, "Escolha da Camada à ser ativada", nullptr, "emblem-default", Shown, nullptr},
    {"SpeedButton27", U, "Legenda das Camadas", nullptr, "format-indent-more", Shown, nullptr},
    {"SpeedButton31", U, "visualiza mapa do setor censitário urbano", "visualiza mapa do setor censitário ", "image-x-generic", G | D,
     nullptr},
    {"SpeedButton33", U, "descrição do setor censitário urbano", "descrição do setor censitário ", "accessories-text-editor", G | D,
     nullptr},
    {"SpeedButton45", U, "visualiza mapa no Trivok Nuvra", nullptr, "web-browser", G | D, nullptr},
    {"SpeedButton52", U, nullptr, nullptr, "x-office-address-book", G, nullptr},
    {"SpeedButton34", U, "Perfil do município", nullptr, "user-info", G | H, nullptr},
    {"SpeedButton38", U, nullptr, nullptr, nullptr, G | H, nullptr},
    {"SpeedButton46", U, nullptr, nullptr, nullptr, G | H, nullptr},
    {"SpeedButton43", U, nullptr, nullptr, nullptr, H, nullptr},
    {"RenderBtn", U, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton7", U, nullptr, nullptr, nullptr, H, nullptr},
    // The distance tool sits with the other map tools, so the group holds it.
    {"SpeedButton17", U, "Calcula Distância Entre Dois Pontos do Cartograma", nullptr, nullptr, G | H | D,
     nullptr},

    {"SpeedButton9", L, "Imprime Cartograma", nullptr, "document-print", D, nullptr},
    {"SpeedButton10", L, "Grava Cartograma", nullptr, "document-save", D, nullptr},
    {"SpeedButton18", L, "Compara Cartograma", nullptr, "view-restore", Shown, nullptr},
    {"SpeedButton23", L, "Retira Toponimias", "Retira Toponimia", "format-text-strikethrough", Shown,
     nullptr},
    {"SpeedButton11", L, "Coloca Toponimias", "Coloca Toponimia", "insert-text", Shown, nullptr},
    {"SpeedButton35", L, "Conectar Internet", nullptr, "applications-internet", Shown, nullptr},
    {"SpeedButton28", L, "Cursor Original", nullptr, "edit-undo", Shown, &TForm1::SpeedButton28Click},
    {"SpeedButton29", L, "Ajuda de Contexto", nullptr, "help-faq", Shown, &TForm1::SpeedButton29Click},
    {"SpeedButton21", L, "Ajuda do sistema", "Ajuda do Sistema", "help-browser", Shown, &TForm1::SpeedButton21Click},
    {"SpeedButton40", L, "Tutorial do sistema", "Tutorial do Sistema", "media-playback-start", Shown, nullptr},
    {"SpeedButton42", L, "importa indicador", "Importa indicador", "insert-object", Shown, nullptr},
    {"SpeedButton37", L, "Copia da Base de Informações do CD_ROM para o disco rígido", nullptr, "media-optical",
     Shown, nullptr},
    {"SpeedButton48", L, "Importar arquivo externo", nullptr, "document-open-recent", Shown, nullptr},
    {"SpeedButton8", L, "Desenha Mapa do Brasil", nullptr, nullptr, H, nullptr},
    {"SpeedButton22", L, "Retorna à Tela Inicial", nullptr, nullptr, H, &TForm1::SpeedButton22Click},
    {"SpeedButton14", L, "Demonstrador do Sistema", nullptr, nullptr, H, nullptr},
    {"SpeedButton19", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton30", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton32", L, nullptr, nullptr, nullptr, H, &TForm1::SpeedButton32Click},
    {"SpeedButton36", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton39", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton44", L, nullptr, nullptr, nullptr, H, &TForm1::SpeedButton44Click},
    {"SpeedButton47", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton49", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton50", L, nullptr, nullptr, nullptr, H, nullptr},
    {"SpeedButton51", L, nullptr, nullptr, nullptr, H, nullptr},
};

// The order of the rows makes the tree: a row goes under the nearest earlier row whose depth is
// one less. Seleopelonome2 at depth 3 lands under Seleodetensgeogrficosisolados2, that under
// Selecionavriasunidadesgeogrficas1, and that under Ferramentas1. Moving a row can therefore
// change its parent, and no row may be more than one level deeper than the row before it. The last
// three values are the disabled state, a handler of the window, and the name of a button whose
// handler the item runs.
const MenuItemEntry kMenu[] = {
    {0, "Consulta1", "Consulta", false, nullptr, nullptr},
    {1, "Retornatelainicial1", "Retorna à tela inicial", false, &TForm1::Retornatelainicial1Click, nullptr},
    {1, "Mapadobrasil1", "Desenha Mapa do Brasil", false, nullptr, "SpeedButton8"},
    {1, "Cartogramaporvarivel1", "Seleciona arquivo", false, &TForm1::Cartogramaporvarivel1Click, nullptr},
    {1, "Slecionamunicpio1", "Seleciona unidade geográfico", false, nullptr, "SpeedButton4"},
    {1, "Mostralegenda1", "Seleciona variável", false, nullptr, "SpeedButton13"},
    {1, "Sadai1", "Saída", false, nullptr, nullptr},

    {0, "Ferramentas1", "Ferramentas", false, nullptr, nullptr},
    {1, "N5", "Calcula indicador", false, nullptr, nullptr},
    {1, "Calculadistncia1", "Calcula distância", true, nullptr, nullptr},
    {1, "Cartogramaporcamadas1", "Legenda do cartograma", true, &TForm1::Cartogramaporcamadas1Click, nullptr},
    {1, "Selecionanovacor1", "Altera cor do cartograma ", true, nullptr, nullptr},
    {1, "Faixas1", "Seleciona faixas/percentis/categorias", true, nullptr, nullptr},
    {1, "Informaodotemselecionada1", "Visualiza planilha com informações de uma unidade geográfica", true,
     nullptr, nullptr},
    {1, "Mostratabelademunicpios1", "Visualiza planilha das unidades geográficos para variável selecionada", true,
     &TForm1::Mostratabelademunicpios1Click, nullptr},
    {1, "Selecionavriasunidadesgeogrficas1", "Seleciona várias unidades geográficos", false, nullptr, nullptr},
    {2, "Seleodetensgeogrficosisolados2", "Seleção de unidades geográficas isoladas", false, nullptr, nullptr},
    {3, "Seleopelonome2", "Seleção pelo nome", false, nullptr, nullptr},
    {3, "Seleopelomapa2", "Seleção no mapa", false, nullptr, nullptr},
    {2, "Seleodetensgeogrficoporunidadesgeogrfica2", "Seleção de unidades geográficas por um nível geográfico",
     true, nullptr, nullptr},
    {3, "TodosMesorregiesdedeterminadasUnidadesdaFederao2", "Todas Mesorregiões de determinadas Unidades da Federação",
     false, nullptr, nullptr},
    {3, "TodosMicrorregiesdedeterminadasUnidadesdaFederao1", "Todas Microrregiões de determinadas Unidades da Federação",
     false, nullptr, nullptr},
    {3, "TodosMunicpiosdedeterminadasUnidadesdaFederao1", "Todos Municípios de determinadas Unidades da Federação",
     false, nullptr, nullptr},
    {3, "TodosMicrorregiesdedeterminadasMesorrgies1", "Todos Microrregiões de determinadas Mesorregiões", false,
     nullptr, nullptr},
    {3, "TodosMunicpiosdedeterminadasMesorrgies1", "Todos Municípios de determinadas Mesorregiões", false,
     nullptr, nullptr},
    {3, "TodosMunicpiosdedeterminadasMesorrgies2", "Todos Municípios de determinadas Microrregiões", false,
     nullptr, nullptr},
    {3, "TodosMunicpiosdaRMcomentornosagregadoseRIDE1", "Todos Municípios de determinadas Regiões Metropolitanas",
     false, nullptr, nullptr},
    {2, "Recuperaarquivodeunidadesgeogrficas2", "Recupera arquivo de unidades geográficas ", false, nullptr,
     nullptr},
    {3, "Gerandoplanilha2", "Gerando planilha ", false, nullptr, "SpeedButton36"},
    {3, "Gerandoplanilhaeinserindo2", "Gerando planilha e inserindo sua camada", false, nullptr, "SpeedButton39"},
    {2, "Limpaseleodeunidadesgeogrficas2", "Limpa seleção de unidades geográficas ", false,
     nullptr, nullptr},
    {1, "Mostratabeladosmunicpiosselecionados1", "Visualiza planilha das unidades geográficos selecionados", true,
     nullptr, "SpeedButton12"},
    {1, "Estatsticas1", "Mostra as estatísticas", true, nullptr, nullptr},
    {1, "Expandemapa1", "Zoom+", false, nullptr, nullptr},
    {1, "Zoom1", "Zoom-", false, nullptr, nullptr},
    {1, "Movemapaexpandito1", "Move cartograma expandido", false, nullptr, nullptr},
    {1, "Inserircamadas1", "Inserir camadas", false, nullptr, "SpeedButton15"},
    {1, "Removercamadas1", "Remover camadas", false, nullptr, "SpeedButton25"},
    {1, "Escolhadacamadaserativada1", "Escolha da camada à ser identificada", false, nullptr, "SpeedButton26"},
    {1, "Legendadascamadas1", "Legenda das camadas", true, nullptr, "SpeedButton27"},
    {1, "Visualizamapadosetorcensitriourbano1", "Visualiza mapa do setor censitário urbano", true, nullptr,
     "SpeedButton31"},
    {1, "Descriodosetorurbano1", "Descrição do setor urbano", true, nullptr, nullptr},
    {2, "mapa1", "Seleção pelo mapa ", false, nullptr, nullptr},
    {2, "cdigo1", "Seleção pelo código", false, nullptr, nullptr},
    {1, "Perfildomunicpio1", "Perfil do município", false, nullptr, "SpeedButton34"},
    {1, "Imprimemapa1", "Imprime mapa", true, nullptr, "SpeedButton9"},
    {1, "Gravamapa1", "Grava mapa", true, nullptr, nullptr},
    {2, "ArquivoImagemJPEG2", "Arquivo Imagem(JPEG)", false, nullptr, nullptr},
    {2, "ArquivoVetorialWMF2", "Arquivo Vetorial(WMF)", false, nullptr, nullptr},
    {1, "Comparacartogramas1", "Compara cartogramas", false, nullptr, nullptr},
    {1, "Colocatoponimias1", "Coloca toponimias", false, nullptr, nullptr},
    {1, "Retiratoponimias1", "Retira toponimias", false, nullptr, nullptr},
    {1, "ConectarInternet1", "Conectar Internet", false, nullptr, "SpeedButton35"},
    {1, "Importaindicador1", "Importa indicador", false, nullptr, "SpeedButton42"},
    {1, "CopiadaBasedeInformaes1", "Copia da Base de Informações do CD_ROM para o disco rígido", false, nullptr,
     "SpeedButton37"},

    {0, "Ajuda1", "Ajuda", false, nullptr, nullptr},
    {1, "AjudadeContexto1", "Ajuda de Contexto", false, &TForm1::SpeedButton29Click, nullptr},
    {1, "CursorOriginal1", "Cursor Original", false, &TForm1::SpeedButton28Click, nullptr},
    {1, "AjudadoSistema1", "Ajuda do Sistema", false, &TForm1::SpeedButton21Click, nullptr},
    {1, "TutorialdoSistema1", "Tutorial do Sistema", false, nullptr, "SpeedButton40"},
    {1, "Sobre1", "Sobre", false, nullptr, nullptr},

    {0, "SobreasBasedeInformaes1", "Sobre as Base de Informações", false, &TForm1::SobreasBasedeInformaes1Click,
     nullptr},
};
// clang-format on

constexpr int kButtonStep = 27;
// Visible buttons stand 27 pixels apart from here: the first three of a row are at 4, 31 and 58.
constexpr int kFirstButtonLeft = 4;
// The two tops are measured in different parents, the upper one in MapToolbar and the lower one in
// Panel4, so they do not tell the distance between the rows.
constexpr int kUpperRowTop = 6;
constexpr int kLowerRowTop = 2;

// The folders of the icon theme's 24-pixel pictures, full-colour first.
QStringList iconFolders()
{
    // The roots come in the order of the data locations, which lets a folder found earlier win
    // over the system one added after them.
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // The system folder also when the data folders of the environment leave it out.
    if (!roots.contains(QStringLiteral("/usr/share/icons"))) roots << QStringLiteral("/usr/share/icons");
    QStringList out;
    // All seven subfolders of one root come before those of the next, so two roots give 14
    // entries. Folders are listed without a test that they exist; ToolbarIconFile tests the files
    // themselves.
    for (const QString& root : roots)
        for (const char* sub : {"legacy", "actions", "apps", "mimetypes", "devices", "categories", "status"})
            out << root + QStringLiteral("/Adwaita/24x24/") + QString::fromLatin1(sub);
    return out;
}

// A control's click handler that runs `command` on the toolbar window.
vcl::TNotifyEvent runOn(TForm1& form, ToolbarCommand command)
{
    // The command is moved into the handler, but the form is held by reference, so it must live as
    // long as any control or menu item that can still fire the handler.
    return [&form, command = std::move(command)](vcl::TObject* s) { command(form, s); };
}

} // namespace

// Both functions give a view of the static table and copy nothing. The rows stay valid for the
// whole run.
std::span<const ToolbarButtonEntry> ToolbarButtonTable() { return kButtons; }
std::span<const MenuItemEntry> MainMenuTable() { return kMenu; }

QString ToolbarIconFile(const QString& icon)
{
    // The folders are collected at the first call and kept, so an icon theme added while the
    // program runs in a new data location is not noticed.
    static const QStringList folders = iconFolders();
    // The suffix is the outer loop, so a full-colour picture in any folder is preferred to a
    // symbolic one in an earlier folder. For "zoom-in", zoom-in.png is looked for in every folder
    // before zoom-in-symbolic.symbolic.png is tried at all.
    for (const QString& suffix : {QStringLiteral(".png"), QStringLiteral("-symbolic.symbolic.png")})
        for (const QString& folder : folders) {
            const QString file = folder + QLatin1Char('/') + icon + suffix;
            if (QFileInfo::exists(file)) return file;
        }
    // An empty name means that there is no picture; the callers then put a letter on the button
    // instead.
    return {};
}

// Makes a single button with a theme picture for any window. The form is handed to makeSpeedButton
// in either case, while the button sits on `parent`, or on the form itself when that is null.
vcl::TSpeedButton* PictureButton(vcl::TForm* form, const QString& name, const QString& hint, const char* icon,
                                 int left, int top, vcl::TWinControl* parent)
{
    auto* b = makeSpeedButton(form, parent ? parent : form, name, left, top, hint);
    const QString file = ToolbarIconFile(QString::fromLatin1(icon));
    // Without a picture the button shows the first letter of its hint as written;
    // BuildToolbarButtons puts it in upper case. An empty hint leaves the caption empty.
    if (!file.isEmpty())
        b->Glyph()->LoadFromFile(file);
    else
        b->SetCaption(hint.left(1));
    return b;
}

// Builds the strip from kButtons in table order, so a visible button's place depends on the
// visible rows of its strip before it. Features add their commands afterwards with the Bind
// functions, which find the buttons by the names given here. It has to run first, or those
// functions find nothing and return false.
void BuildToolbarButtons(TForm1& form)
{
    // The next free position of each strip, indexed by `lower`: 0 for the upper row and 1 for the
    // lower.
    int left[2] = {kFirstButtonLeft, kFirstButtonLeft};
    for (const ToolbarButtonEntry& entry : kButtons) {
        const bool lower = entry.row == ToolbarRow::Lower;
        const QString name = QString::fromLatin1(entry.name);
        const QString hint = entry.hint ? QString::fromUtf8(entry.hint) : QString();
        // Hidden buttons are built all the same, because menu items run the handlers of some of
        // them: Gerandoplanilha2 runs SpeedButton36, which is not seen on the strip.
        const bool hidden = entry.state & Hidden;
        auto* b = makeSpeedButton(&form, lower ? form.Panel4 : form.MapToolbar, name,
                                  hidden ? 0 : left[lower], lower ? kLowerRowTop : kUpperRowTop, hint);
        // A hidden button sits at 0 and takes no place, so the visible ones close up without a
        // gap.
        if (!hidden) left[lower] += kButtonStep;
        b->SetVisible(!hidden);
        b->SetEnabled(!(entry.state & Disabled));
        // One map tool is down at a time, and always one.
        if (entry.state & InToolGroup) b->SetGroupIndex(1);
        // Comes after the group index, because a speed button outside a group does not stay down.
        // ZoomBtn is the one row that asks for it, and so is the tool in force at the start.
        if (entry.state & DownAtStart) b->SetDown(true);
        // A row without an icon name gets neither picture nor letter; the letter stands in only
        // for a named icon that was not found.
        if (entry.icon) {
            const QString file = ToolbarIconFile(QString::fromLatin1(entry.icon));
            if (!file.isEmpty()) {
                b->Glyph()->LoadFromFile(file);
            } else if (!hint.isEmpty()) {
                // Without the icon theme the button shows its first letter.
                b->SetCaption(hint.left(1).toUpper());
            }
        }
        // Rows without a handler are left unbound for BindToolbarCommand. Until then a click on
        // such a button does nothing.
        if (entry.click) b->OnClick = runOn(form, entry.click);
        if (!hint.isEmpty()) {
            // The text for the hint line may differ from the pop-up hint: SpeedButton31 has
            // "urbano" in its hint but not in its line. Without a text of its own the line repeats
            // the hint.
            const QString line = entry.hintLine ? QString::fromUtf8(entry.hintLine) : hint;
            // The line is captured by value, as the handler outlives this pass of the loop.
            b->OnMouseMove = [&form, line](vcl::TObject*, vcl::TShiftState, int, int) {
                form.ShowHintText(line);
            };
        }
    }
    // The cast is unchecked. It holds because the four names are rows of kButtons and were made as
    // speed buttons just above, so a row renamed in the table must be renamed here too.
    auto named = [&form](const char* name) {
        return static_cast<vcl::TSpeedButton*>(form.FindComponent(QString::fromLatin1(name)));
    };
    form.IdentifyBtn = named("IdentifyBtn");
    form.ZoomBtn = named("ZoomBtn");
    form.FullExtentBtn = named("FullExtentBtn");
    form.PanBtn = named("PanBtn");
}

// Builds the tree in one pass over kMenu, keeping the latest item of each depth as the parent of
// what follows. MainMenu1 must exist already.
void BuildMainMenu(TForm1& form)
{
    // parents[d] is the item that takes rows of depth d, and parents[0] is the root of the menu.
    // The others are null until a row of the depth above has been added.
    vcl::TMenuItem* parents[4] = {form.MainMenu1->Items(), nullptr, nullptr, nullptr};
    for (const MenuItemEntry& entry : kMenu) {
        auto* item = new vcl::TMenuItem(&form);
        item->Name = QString::fromLatin1(entry.name);
        item->SetCaption(QString::fromUtf8(entry.caption));
        item->SetEnabled(!entry.disabled);
        parents[entry.depth]->Add(item);
        // Opens the next level for the rows below. After Gravamapa1 at depth 1, parents[2] is that
        // item, and the JPEG and WMF rows at depth 2 go into it. Depth 3 is the deepest level, and
        // without the test the write would fall outside the array.
        if (entry.depth < 3) parents[entry.depth + 1] = item;
        // A handler of its own goes before a button name. An item with neither, such as a parent
        // of a submenu, gets no click handler here.
        if (entry.click) {
            item->OnClick = runOn(form, entry.click);
        } else if (entry.runs) {
            // The item runs its button's handler, whichever command binds it.
            const QString button = QString::fromLatin1(entry.runs);
            // The button is looked up at the click and not while the menu is built, so a command
            // bound or replaced later is the one that runs. One binding of SpeedButton25 thus
            // serves both the button and Removercamadas1.
            item->OnClick = [&form, button](vcl::TObject* s) {
                auto* b = dynamic_cast<vcl::TSpeedButton*>(form.FindComponent(button));
                // The button's handler is called directly, so it runs even when the button is
                // hidden or disabled; the item's own enabled state has to keep the command back.
                // The handler gets the menu item as its sender, not the button. With no button or
                // no handler the click does nothing.
                if (b && b->OnClick) b->OnClick(s);
            };
        }
    }
    // Attached once the tree is complete, so the window takes over a filled menu.
    form.SetMenu(form.MainMenu1);
}

// Replaces the click handler the control or menu item had, including one from the tables. A menu
// item bound by its own name no longer runs its button's handler. The result tells whether the
// name was found, so a caller can notice a misspelt one.
bool BindToolbarCommand(TForm1& form, const QString& name, ToolbarCommand command)
{
    vcl::TComponent* control = form.FindComponent(name);
    // A button and a menu item are different kinds of component, so both casts are tried. A name
    // that is not found gives null, fails both and ends in false. The command is moved only in the
    // branch that returns, so the second cast still has it whole.
    if (auto* c = dynamic_cast<vcl::TControl*>(control)) {
        c->OnClick = runOn(form, std::move(command));
        return true;
    }
    if (auto* i = dynamic_cast<vcl::TMenuItem*>(control)) {
        i->OnClick = runOn(form, std::move(command));
        return true;
    }
    return false;
}

// Binds the press of the mouse button, with its position, and leaves the click handler in place,
// so a control can have both. Only controls qualify: for a menu item the cast gives null and the
// result is false.
bool BindToolbarPress(TForm1& form, const QString& name, ToolbarPressCommand command)
{
    auto* control = dynamic_cast<vcl::TControl*>(form.FindComponent(name));
    if (!control) return false;
    // Puts the form in front of the event's own arguments, so the command receives the window, the
    // sender, the button, the shift state and the position.
    auto press = [&form, command = std::move(command)](vcl::TObject* s, vcl::TMouseButton button,
                                                       vcl::TShiftState shift, int x,
                                                       int y) { command(form, s, button, shift, x, y); };
    control->OnMouseDown = std::move(press);
    return true;
}

// Works like BindToolbarPress, but for movement over the control, so the command runs again and
// again as the pointer moves and receives no mouse button.
bool BindToolbarPointer(TForm1& form, const QString& name, ToolbarPointerCommand command)
{
    auto* control = dynamic_cast<vcl::TControl*>(form.FindComponent(name));
    if (!control) return false;
    auto move = [&form, command = std::move(command)](vcl::TObject* s, vcl::TShiftState shift, int x, int y) {
        command(form, s, shift, x, y);
    };
    // Takes the place of the handler from BuildToolbarButtons that shows the hint line. A command
    // bound to a toolbar button with a hint has to call ShowHintText itself if the line is still
    // wanted.
    control->OnMouseMove = std::move(move);
    return true;
}

} // namespace census
