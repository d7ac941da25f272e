/*
 * Supplies the update folder on a given drive and the fixed list of tutorial videos with the panel
 * size for each.
 */
#include "common/UpdateRules.h"

namespace census {

namespace {

// The presentation must stay first, because the panel size is chosen by index and not by file
// name.
constexpr Tutorial kTutorials[] = {
    {"Apresentação", "Virdantex98.avi"},
    {"Criar um Mapa Temático", "Cria_cartograma.avi"},
    {"Seleciona Unidade Geográfica ", "Seleciona_unidade.avi"},
    {"Seleciona Variável", "Seleciona _variavel.avi"},
    {"Calcula Indicador", "Calcula_indicador.avi"},
    {"Importa Indicador", "Importa_indicador.avi"},
    {"Altera Cor do Cartograma", "Altera_cor.avi"},
    {"Seleciona Faixas", "Seleciona_faixa.avi"},
    {"Seleciona Várias Unidades Geográficas", "Selecao_varias_unidades.avi"},
    {"Limpa e Recupera Arquivo de Ítens Selecionados ", "Limpa_recupera_item.avi"},
    {"Expande/Reduz/Move Cartograma", "Expande_reduz_move.avi"},
    {"Insere/Retira/Seleciona Camada", "Inserir_camada.avi"},
    {"Visualiza e Descreve o Setor Censitário Urbano", "Visualiza_setor.avi"},
    {"Grava Cartograma", "Grava_cartograma.avi"},
    {"Compara Cartograma", "Compara_cartograma.avi"},
    {"Coloca Toponimias", "Coloca_toponimias.avi"},
    {"Gera Gráfico", "Graficonovo.avi"},
    {"Importa Arquivo Externo(sem Audio)", "Arquivoext.avi"},
    {"Visualiza Mapa Temático no Trivok Nuvra(sem Audio)", "Trivok1e2.avi"},
    {"Visualiza Contorno da Malha Digital no Trivok Nuvra(sem Audio) ", "Trivok_tras.avi"},
};

constexpr QSize kPresentationPanel{320, 240};
constexpr QSize kTutorialPanel{628, 472};

} // namespace

// Drive D gives D:\Nuq; the letter is used as it comes, with no check.
QString UpdateFolder(QChar drive) { return QString(drive) + QStringLiteral(":\\Nuq"); }

// The span views a constant array that lasts as long as the program, so callers may keep it.
std::span<const Tutorial> Tutorials() { return kTutorials; }

// Only index 0 gets the small panel; any other value, even one outside the list, gets the large
// one.
QSize TutorialPanelSize(int index) { return index == 0 ? kPresentationPanel : kTutorialPanel; }

} // namespace census
