/*
 * Translates the fixed English texts of the platform layers into the language chosen for the
 * process. The English text is itself the key: translated looks it up in a hash built from the
 * table below and falls back to the English when there is no entry. setLanguage may be called at
 * any time and acts on later calls; strings already handed out keep their language. Placeholders
 * such as %1 come back unfilled, so callers apply arg to the result and not to the key.
 */
#include "win/language.h"

#include <QHash>

#include <atomic>

namespace win {

namespace {

// Shared by the whole process and atomic, so one thread may switch the language while others
// translate. Until setLanguage is called the texts are English.
std::atomic<Language> current{Language::English};

// One row of the table. Both members point to string literals, which live as long as the program,
// so nothing needs to be freed.
struct Entry {
    // The key, which must equal the caller's text byte for byte, including case, final period and
    // the & of a button. If a caller's wording changes and this does not, no error appears: the
    // text just stays English.
    const char* english;
    // Encoded as UTF-8. It has to carry the same placeholders as the key, since arg fills them by
    // number; their order in the sentence may differ.
    const char* portuguese;
};

// The platform layers' texts in Brazilian Portuguese.
constexpr Entry kPortuguese[] = {
    // Message boxes: captions and buttons.
    {"Warning", "Aviso"},
    {"Error", "Erro"},
    {"Information", "Informação"},
    {"Confirm", "Confirmação"},
    {"OK", "OK"},
    {"Cancel", "Cancelar"},
    {"&Yes", "&Sim"},
    {"&No", "&Não"},
    {"&Abort", "&Anular"},
    {"&Retry", "&Repetir"},
    {"&Ignore", "&Ignorar"},
    {"&All", "&Todos"},
    {"N&o to All", "Nã&o para todos"},
    {"Yes to &All", "Sim para t&odos"},
    // Input and output.
    {"File not found", "Arquivo não encontrado"},
    {"Invalid filename", "Nome de arquivo inválido"},
    {"%1 is not a program the system can start", "%1 não é um programa que o sistema possa iniciar"},
    {"Too many open files", "Arquivos abertos demais"},
    {"File access denied", "Acesso ao arquivo negado"},
    {"I/O error %1", "Erro de entrada/saída %1"},
    {"Cannot create file %1", "Não foi possível criar o arquivo %1"},
    {"Cannot open file %1", "Não foi possível abrir o arquivo %1"},
    {"'%1' is not a valid floating point value", "'%1' não é um valor numérico válido"},
    {"'%1' is not a valid integer value", "'%1' não é um número inteiro válido"},
    {"Bitmap image is not valid", "Imagem bitmap inválida"},
    {"Picture is empty", "A figura está vazia"},
    {"Unknown picture file extension (%1)", "Extensão de arquivo de figura desconhecida (%1)"},
    // Metafiles.
    {"the metafile is damaged: %1", "o metarquivo está danificado: %1"},
    {"not enough memory for its picture", "não há memória para a sua figura"},
    {"it is neither an enhanced nor a placeable Windows metafile",
     "não é um metarquivo do Windows (EMF nem WMF posicionável)"},
    {"it is not a file", "não é um arquivo"},
    {"it is larger than %1 MiB", "tem mais de %1 MiB"},
    {"Only a metafile can be drawn on a metafile canvas",
     "Só um metarquivo pode ser desenhado num metarquivo"},
    {"The picture does not fit the coordinates of a Windows metafile (-32768 to 32767)",
     "A figura não cabe nas coordenadas de um metarquivo do Windows (-32768 a 32767)"},
    {"A shape has more points than a Windows metafile record holds",
     "Uma forma tem mais pontos do que um registro de metarquivo do Windows comporta"},
    {"an object lies outside the file's object table", "um objeto fica fora da tabela de objetos do arquivo"},
    {"the file makes more objects than its object table holds",
     "o arquivo cria mais objetos do que a sua tabela de objetos comporta"},
    {"the file saves more than %1 drawing states", "o arquivo guarda mais de %1 estados de desenho"},
    {"record %1 is not valid", "o registro %1 não é válido"},
    {"record %1 runs past the end of the file", "o registro %1 passa do fim do arquivo"},
    {"it ends before its last record", "o arquivo termina antes do último registro"},
    {"it is not a placeable Windows metafile", "não é um metarquivo do Windows posicionável"},
    {"it is not an enhanced metafile", "não é um metarquivo aprimorado (EMF)"},
    {"its header is damaged", "o cabeçalho está danificado"},
    {"Cannot delete file %1", "Não foi possível apagar o arquivo %1"},
    {"A record of the metafile could not be made", "Um registro do metarquivo não pôde ser feito"},
    {"Cannot open the shapefile %1", "Não foi possível abrir o arquivo de formas %1"},
    {"Cannot open the table %1", "Não foi possível abrir a tabela %1"},
    {"Shape %1 of %2 is damaged", "A forma %1 de %2 está danificada"},
    // The database engine.
    {"%1: cannot change the access of an open table.",
     "%1: não é possível mudar o acesso de uma tabela aberta."},
    {"%1: cannot change the database of an open table.",
     "%1: não é possível mudar o banco de dados de uma tabela aberta."},
    {"%1: cannot change the name of an open table.", "%1: não é possível mudar o nome de uma tabela aberta."},
    {"%1: cannot create an open table.", "%1: não é possível criar uma tabela aberta."},
    {"%1: cannot modify a read-only dataset.", "%1: não é possível alterar dados somente de leitura."},
    {"%1: cannot perform this operation on a closed dataset.",
     "%1: não é possível executar esta operação com os dados fechados."},
    {"%1: dataset not in edit or insert mode.", "%1: os dados não estão em modo de edição ou inclusão."},
    {"%1: field '%2' not found.", "%1: campo '%2' não encontrado."},
    {"%1: field index out of range (%2).", "%1: índice de campo fora do intervalo (%2)."},
    {"%1: index '%2' not found.", "%1: índice '%2' não encontrado."},
    {"%1: key violation.", "%1: violação de chave."},
    {"%1: no current record.", "%1: nenhum registro atual."},
    {"%1: no index is active for the key search.", "%1: nenhum índice ativo para a busca pela chave."},
    {"'%1' is not a valid boolean value for field '%2'.",
     "'%1' não é um valor lógico válido para o campo '%2'."},
    {"'%1' is not a valid date for field '%2'.", "'%1' não é uma data válida para o campo '%2'."},
    {"'%1' is not a valid field name", "'%1' não é um nome de campo válido"},
    {"'%1' is not a valid floating point value for field '%2'.",
     "'%1' não é um valor numérico válido para o campo '%2'."},
    {"'%1' is not a valid table name", "'%1' não é um nome de tabela válido"},
    {"An index needs a name and fields.", "Um índice precisa de nome e de campos."},
    {"Cannot create table %1.", "Não foi possível criar a tabela %1."},
    {"Cannot open table %1.", "Não foi possível abrir a tabela %1."},
    {"Cannot write to table %1.", "Não foi possível gravar na tabela %1."},
    {"Duplicate field name '%1'.", "Nome de campo repetido '%1'."},
    {"Field '%1' not found.", "Campo '%1' não encontrado."},
    {"Function '%1' is not supported.", "A função '%1' não é aceita."},
    {"Invalid SQL statement: %1.", "Comando SQL inválido: %1."},
    {"Invalid SQL statement: the operation is not allowed.",
     "Comando SQL inválido: a operação não é permitida."},
    {"Invalid field name '%1'.", "Nome de campo inválido '%1'."},
    {"Invalid type or size for field '%1'.", "Tipo ou tamanho inválido para o campo '%1'."},
    {"Invalid value for field '%1'.", "Valor inválido para o campo '%1'."},
    {"Missing table name.", "Falta o nome da tabela."},
    {"No SQL statement available.", "Nenhum comando SQL disponível."},
    {"Table %1 cannot be read: %2.", "A tabela %1 não pode ser lida: %2."},
    {"Table %1 is damaged: %2.", "A tabela %1 está danificada: %2."},
    {"Table %1 is read only.", "A tabela %1 é somente de leitura."},
    {"Table %1 needs at least one field.", "A tabela %1 precisa de pelo menos um campo."},
    {"Table %1 was changed by another program; open it again.",
     "A tabela %1 foi alterada por outro programa; abra-a de novo."},
    {"Table does not exist: %1.", "A tabela não existe: %1."},
    {"Table is busy: %1.", "A tabela está em uso: %1."},
    {"The query engine cannot start.", "O mecanismo de consulta não pode ser iniciado."},
    {"The query result is larger than the memory limit of %1 bytes.",
     "O resultado da consulta é maior que o limite de memória de %1 bytes."},
    {"Value %1 does not fit field '%2'.", "O valor %1 não cabe no campo '%2'."},
    {"Value of field '%1' is out of the integer range.",
     "O valor do campo '%1' está fora da faixa dos inteiros."},
    {"a table name is missing after FROM", "falta o nome de uma tabela depois de FROM"},
    {"comments are not allowed", "comentários não são permitidos"},
    {"it cannot be read", "não pode ser lida"},
    {"it is too large", "é grande demais"},
    {"only SELECT statements can be run", "só comandos SELECT podem ser executados"},
    {"a field description is incomplete", "a descrição de um campo está incompleta"},
    {"field %1 has no width", "o campo %1 não tem largura"},
    {"the field list is not terminated", "a lista de campos não termina"},
    {"the fields do not fit the record length", "os campos não cabem no tamanho do registro"},
    {"the file is shorter than its %1 records", "o arquivo é menor que os seus %1 registros"},
    {"the header is incomplete", "o cabeçalho está incompleto"},
    {"the header is inconsistent", "o cabeçalho está inconsistente"},
    {"the header length is invalid", "o tamanho do cabeçalho é inválido"},
    {"the record count is invalid", "o número de registros é inválido"},
    {"the record length is invalid", "o tamanho do registro é inválido"},
    {"unexpected '%1' after the table list", "'%1' inesperado depois da lista de tabelas"},
    {"unexpected character '%1'", "caractere '%1' inesperado"},
    {"unterminated quoted text", "texto entre aspas sem aspas finais"},
};

// Builds the hash on the first call and returns the same one afterwards. The reference stays valid
// for the rest of the program, so callers need not copy it.
const QHash<QByteArray, QString>& portugueseTable()
{
    // The language guarantees that a local static is initialised once, even when several threads
    // arrive together. After that the hash is const and just read, so lookups need no lock. A
    // program that stays in English never pays for building it.
    static const QHash<QByteArray, QString> table = [] {
        QHash<QByteArray, QString> t;
        // insert replaces an earlier value, so if the same English text were listed twice the
        // later row would win without notice. One English text can therefore have a single
        // translation, whatever the place it is shown.
        for (const Entry& e : kPortuguese) t.insert(QByteArray(e.english), QString::fromUtf8(e.portuguese));
        return t;
    }();
    return table;
}

} // namespace

// Sets the value and nothing more: windows and messages that already show a text are not told and
// keep it until they ask again.
void setLanguage(Language language) { current = language; }

Language language() { return current; }

// Takes the plain key with its markers. With Portuguese set, "I/O error %1" gives "Erro de
// entrada/saída %1", and the caller's arg(21) then makes it "Erro de entrada/saída 21". Filling
// the number in first would produce a key the table does not hold.
QString translated(const char* english)
{
    // The language is read once per call, so a switch by another thread in the middle cannot mix
    // the two languages within one text.
    if (current == Language::BrazilianPortuguese) {
        const auto& table = portugueseTable();
        // The bytes are compared exactly: "Warning" is found and gives "Aviso", while "warning" is
        // not and comes back as it was passed.
        const auto found = table.constFind(QByteArray(english));
        if (found != table.constEnd()) return *found;
    }
    // Serves English as well as keys without a translation, so a new message can be used before
    // its row exists. The text is read as UTF-8, which leaves plain ASCII keys unchanged.
    return QString::fromUtf8(english);
}

} // namespace win
