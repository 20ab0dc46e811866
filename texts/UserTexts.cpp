#include "UserTexts.h"

#include "Windows1252.h"

#include <initializer_list>
#include <stdexcept>

namespace
{
// The text in the code page, with %1..%9 replaced by the values, which are
// inserted as they are: a "%1" inside a value stays.
std::string Filled(std::string_view utf8Template, std::initializer_list<std::string_view> values = {})
{
    const std::string pattern = Utf8ToWindows1252(utf8Template);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] != '%' || next < '1' || next > '9') {
            text += pattern[i];
            continue;
        }
        const auto index = static_cast<std::size_t>(next - '1');
        if (index >= values.size())
            throw std::logic_error("text \"" + std::string(utf8Template) + "\" lacks a value for %" + next);
        text += values.begin()[index];
        ++i;
    }
    return text;
}

std::string Count(std::uint64_t count)
{
    return std::to_string(count);
}
}

std::string MainWindowCaption()
{
    return Filled("Atualização da tabela produto no campo Código de Barras (Firebird)");
}

std::string OkButtonText()
{
    return Filled("Ok");
}

std::string InvalidDatabaseFileText(std::string_view databaseName)
{
    return Filled("O arquivo %1 é inválido", {databaseName});
}

std::string InvalidDatabaseFileTooLongNameText(std::string_view name)
{
    // Enough to recognise the line by, and a box still fits on the screen.
    constexpr std::size_t ShownCharacters = 260;
    return Filled("O arquivo %1… é inválido", {name.substr(0, ShownCharacters)});
}

std::string DoneText()
{
    return Filled("Acabou");
}

std::string DoneWithNegativeCodesText(std::uint64_t negativeCodes)
{
    return Filled("Acabou\n%1 produto(s) com código negativo ficaram sem código de barras.", {Count(negativeCodes)});
}

std::string WithoutCodeLine(std::uint64_t products)
{
    return Filled("%1 produto(s) sem CODIGO ficaram sem código de barras.", {Count(products)});
}

std::string TakenBarcodesLine(std::uint64_t products, std::span<const std::int32_t> codigos)
{
    constexpr std::size_t Listed = 10;
    std::string listed;
    for (std::size_t i = 0; i < codigos.size() && i < Listed; ++i)
        listed += (i == 0 ? "" : ", ") + std::to_string(codigos[i]);
    if (codigos.size() > Listed)
        listed += Filled(", …");
    return Filled("%1 produto(s) ficaram sem código de barras: o código gerado já pertence a outro produto (CODIGO %2).",
                  {Count(products), listed});
}

std::string CancelledPressText(std::uint64_t written, std::string_view placeholder)
{
    return Filled("Cancelado: %1 código(s) de barras gravado(s). Os demais produtos continuam com o código %2.",
                  {Count(written), placeholder});
}

std::string ConnectionAbandonedText()
{
    return Filled("Cancelado: o banco de dados não respondeu, e a conexão foi abandonada. Os códigos de barras "
                  "gravados neste toque em Ok foram desfeitos; o próximo Ok recomeça.");
}

std::string ProgressDialogCaption()
{
    return Filled("Atualizando códigos de barras");
}

std::string CancelButtonText()
{
    return Filled("Cancelar");
}

std::string ConnectingText(std::string_view databaseName)
{
    return Filled("Conectando a %1...", {databaseName});
}

std::string RowsProgressText(std::uint64_t read, std::uint64_t written)
{
    return Filled("Produtos lidos: %1\nCódigos de barras gravados: %2", {Count(read), Count(written)});
}

std::string WrittenOfTotalText(std::uint64_t written, std::uint64_t total)
{
    return Filled("Códigos de barras gravados: %1 de %2", {Count(written), Count(total)});
}

std::string TimeLeftText(std::uint64_t seconds)
{
    if (seconds < 60)
        return Filled("Tempo restante: %1 s", {Count(seconds)});
    return Filled("Tempo restante: %1 min %2 s", {Count(seconds / 60), Count(seconds % 60)});
}

std::string WaitingForDatabaseText()
{
    return Filled("Aguardando o banco de dados...");
}

std::string MessageBoxOkButtonText()
{
    return Filled("&Ok");
}

std::string UnknownErrorText()
{
    return Filled("Unknown error.");
}

std::string UsageText()
{
    return Filled("Uso: AtualizaBarras [--sem-janela [--previa] [--lista ARQUIVO]]\n"
                  "     AtualizaBarras --help | --version\n"
                  "\n"
                  "Sem opções, abre a janela: o botão Ok dá a cada produto cujo CODIGOBARRA\n"
                  "é 0000000000000 um código de barras EAN-13, no banco de dados nomeado na\n"
                  "primeira linha de tovarind.txt, na pasta atual.\n"
                  "\n"
                  "  --sem-janela  faz o mesmo que um toque em Ok, sem janela e sem tela; a\n"
                  "                mensagem vai para a saída padrão e o erro para a saída de erros\n"
                  "  --previa      com --sem-janela: percorre a tabela sem gravar nada (transação\n"
                  "                só de leitura) e mostra, um por linha, CODIGO, FILIAL e o código\n"
                  "                de barras que cada produto receberia; depois, a mensagem. A\n"
                  "                prévia não sabe de um gatilho ou restrição do banco de dados\n"
                  "                que recusaria uma gravação, nem do que outro usuário gravar\n"
                  "                entre a prévia e o toque em Ok\n"
                  "  --lista ARQUIVO\n"
                  "                com --sem-janela: grava em ARQUIVO, em CSV (UTF-8 com BOM,\n"
                  "                campos separados por \";\"), os produtos que receberam código\n"
                  "                de barras e ficaram gravados (com --previa, os que receberiam)\n"
                  "  --help        mostra este texto\n"
                  "  --version     mostra a versão\n"
                  "\n"
                  "Códigos de saída de --sem-janela: 0 terminou (\"Acabou\"); 2 o banco de dados\n"
                  "não pôde ser aberto; 1 outra falha, ou a mensagem não pôde ser escrita;\n"
                  "130 e 143 interrompido por SIGINT (Ctrl+C) ou SIGTERM: o que foi gravado\n"
                  "fica. 64: argumento desconhecido, ou a lista não pode ser gravada.\n");
}

std::string VersionText(std::string_view version)
{
    return Filled("AtualizaBarras %1\n", {version});
}

std::string UnrecognisedArgumentsText(std::span<const char* const> arguments)
{
    std::string listed;
    for (const char* argument : arguments)
        listed += std::string(" ") + argument;
    return Filled("AtualizaBarras: argumentos não reconhecidos:%1\n\n%2", {listed, UsageText()});
}

std::string MissingListFileText()
{
    return Filled("AtualizaBarras: --lista precisa do nome do arquivo da lista.\n\n%1", {UsageText()});
}

std::string RepeatedOptionText(std::string_view option)
{
    return Filled("AtualizaBarras: %1 foi dado mais de uma vez.\n\n%2", {option, UsageText()});
}

std::string OptionWithoutWindowText(std::string_view option)
{
    return Filled("AtualizaBarras: %1 só vale com --sem-janela.\n\n%2", {option, UsageText()});
}

std::string PreviewFirstLine()
{
    return Filled("Prévia: nada foi gravado.");
}

std::string PreviewCancelledText()
{
    return Filled("Prévia cancelada: nada foi gravado.");
}

std::string ListIsFolderText(std::string_view path)
{
    return Filled("AtualizaBarras: a lista não pode ser gravada em %1: é uma pasta.", {path});
}

std::string ListFolderMissingText(std::string_view path)
{
    return Filled("AtualizaBarras: a lista não pode ser gravada em %1: a pasta não existe.", {path});
}

std::string ListNotRegularFileText(std::string_view path)
{
    return Filled("AtualizaBarras: a lista não pode ser gravada em %1: já existe e não é um arquivo comum.", {path});
}

std::string ListWouldReplaceAnotherFileText(std::string_view path)
{
    return Filled("AtualizaBarras: a lista não pode ser gravada em %1: o arquivo existe e não é uma lista de "
                  "códigos de barras; não será substituído.",
                  {path});
}

std::string ListFolderNotWritableText(std::string_view path, std::string_view detail)
{
    return Filled("AtualizaBarras: a lista não pode ser gravada em %1: não foi possível criar um arquivo na "
                  "pasta (%2).",
                  {path, detail});
}

std::string ListNotWrittenText(std::string_view path, std::string_view detail)
{
    return Filled("A lista de códigos de barras não foi gravada em %1 (%2).", {path, detail});
}

std::string FileNotFoundText()
{
    return Filled("File not found");
}

std::string PathNotFoundText()
{
    return Filled("Path not found");
}

std::string AccessDeniedText()
{
    return Filled("Access denied");
}

std::string DiskReadErrorText()
{
    return Filled("Disk read error");
}

std::string ClientLibraryNotLoadedText(std::string_view triedNames)
{
    return Filled("client library error: cannot load the Firebird client library (tried %1)", {triedNames});
}

std::string WithoutMasterEntryPointDetail(std::string_view libraryName)
{
    return Filled("%1 (no fb_get_master_interface)", {libraryName});
}

std::string WithoutMasterInterfaceDetail(std::string_view libraryName)
{
    return Filled("%1 (no master interface)", {libraryName});
}

std::string DatabaseErrorText()
{
    return Filled("database error");
}

std::string UnreadableDescriptionText()
{
    return Filled("the database described the table in a form this program cannot read");
}

std::string PackedIntegerNotANumberText()
{
    return Filled("a packed integer is not a number");
}

std::string PackedRowsCutShortText()
{
    return Filled("packed rows end inside a row");
}

std::string ColumnNotIntegerText(std::string_view column, std::string_view table)
{
    return Filled("A coluna %1 da tabela %2 não é de números inteiros (SMALLINT, INTEGER ou BIGINT); nada foi "
                  "gravado",
                  {column, table});
}

std::string OperationCancelledText()
{
    return Filled("operation was cancelled");
}
