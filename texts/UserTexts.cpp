/*
 * Builds the user's messages from templates written here as UTF-8 literals. A public function
 * hands its template and values to Filled, which converts the template to Windows-1252 and then
 * puts the values in; 64-bit counts pass through Count first. Values skip the conversion, so they
 * must be in the code page already; this also lets one finished text, such as the usage, be a
 * value in another. Nothing is kept between calls, so their order is free. A template that cannot
 * be converted, or that names a missing value, throws std::logic_error when its function is
 * called, not at build time.
 */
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
    // The template is converted before the values go in: a conversion of the finished text would
    // read the values' single bytes as UTF-8, and a lone accented byte would make it throw.
    const std::string pattern = Utf8ToWindows1252(utf8Template);
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The last character has no next one; '\0' fails the digit test below, so a "%" at the
        // very end is copied like other text.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // A "%" without a digit from 1 to 9 after it is ordinary text, "%0" included, and needs no
        // escape. One digit is read, so "%10" means the first value followed by "0".
        if (pattern[i] != '%' || next < '1' || next > '9') {
            text += pattern[i];
            continue;
        }
        const auto index = static_cast<std::size_t>(next - '1');
        // A marker without a value is a mistake in a template, not in the user's input, so it
        // stops the message instead of leaving a gap in it.
        if (index >= values.size())
            throw std::logic_error("text \"" + std::string(utf8Template) + "\" lacks a value for %" + next);
        text += values.begin()[index];
        // Together with the loop's own step this passes both characters of the marker.
        ++i;
    }
    return text;
}

// Plain digits without a thousands separator: 1234567 gives "1234567". Digits are the same bytes
// in Windows-1252, so no conversion is needed. Callers use the result as a view inside the same
// expression; a view kept longer would dangle.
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

// The ellipsis belongs to the template, so it appears whatever the length of the name; deciding
// that a name is too long is up to the caller.
std::string InvalidDatabaseFileTooLongNameText(std::string_view name)
{
    // Enough to recognise the line by, and a box still fits on the screen.
    constexpr std::size_t ShownCharacters = 260;
    // The name is single-byte, so 260 bytes are 260 characters and the cut cannot split one. For a
    // shorter name substr stops at its end.
    return Filled("O arquivo %1… é inválido", {name.substr(0, ShownCharacters)});
}

std::string DoneText()
{
    return Filled("Acabou");
}

// The first line repeats the wording of DoneText, so a change to one needs the same change in the
// other. "(s)" serves one product and many alike, which spares a choice of plural here and in the
// other counted texts.
std::string DoneWithNegativeCodesText(std::uint64_t negativeCodes)
{
    return Filled("Acabou\n%1 produto(s) com código negativo ficaram sem código de barras.", {Count(negativeCodes)});
}

std::string WithoutCodeLine(std::uint64_t products)
{
    return Filled("%1 produto(s) sem CODIGO ficaram sem código de barras.", {Count(products)});
}

// The number shown is products, not the size of codigos, and the two are not compared. An empty
// codigos would leave "(CODIGO )".
std::string TakenBarcodesLine(std::uint64_t products, std::span<const std::int32_t> codigos)
{
    constexpr std::size_t Listed = 10;
    std::string listed;
    // The separator goes before each number but the first: 7 and 12 give "7, 12".
    for (std::size_t i = 0; i < codigos.size() && i < Listed; ++i)
        listed += (i == 0 ? "" : ", ") + std::to_string(codigos[i]);
    // Ten codes are listed without an ellipsis; eleven give the first ten and then ", …". The
    // ellipsis goes through Filled because the bare literal would add UTF-8 bytes to a string in
    // Windows-1252.
    if (codigos.size() > Listed)
        listed += Filled(", …");
    return Filled("%1 produto(s) ficaram sem código de barras: o código gerado já pertence a outro produto (CODIGO %2).",
                  {Count(products), listed});
}

// The placeholder comes from the caller, but UsageText spells its digits out, so a new placeholder
// needs a change there too.
std::string CancelledPressText(std::uint64_t written, std::string_view placeholder)
{
    return Filled("Cancelado: %1 código(s) de barras gravado(s). Os demais produtos continuam com o código %2.",
                  {Count(written), placeholder});
}

std::string ConnectionAbandonedText()
{
    // Adjacent literals join with nothing between them: the space that ends the first one keeps
    // "barras" and "gravados" apart. The same holds for the other split templates.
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

// Both numbers are shown as given, with no check that written stays within total.
std::string WrittenOfTotalText(std::uint64_t written, std::uint64_t total)
{
    return Filled("Códigos de barras gravados: %1 de %2", {Count(written), Count(total)});
}

// Below a minute just seconds are shown: 59 gives "59 s", 60 gives "1 min 0 s" and 125 gives "2
// min 5 s". Minutes do not roll over into hours, so 3600 gives "60 min 0 s".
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

// Options, sheet names and sizes, and exit codes are plain text here, so a change to one of them
// in the program has to be repeated by hand. The text is a template like the others: a "%" before
// a digit from 1 to 9 would be taken for a marker. It ends in a newline, and so do the messages
// that append it.
std::string UsageText()
{
    return Filled("Uso: AtualizaBarras [--sem-janela [--previa] [--lista ARQUIVO]]\n"
                  "     AtualizaBarras --sem-janela [--lista ARQUIVO] --etiquetas ARQUIVO.pdf\n"
                  "                    [--folha NOME] [--inicio N]\n"
                  "     AtualizaBarras --sem-janela --etiquetas ARQUIVO.pdf --da-lista LISTA.csv\n"
                  "                    [--folha NOME] [--inicio N]\n"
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
                  "  --etiquetas ARQUIVO.pdf\n"
                  "                com --sem-janela: grava em ARQUIVO.pdf uma etiqueta (NOME, código\n"
                  "                de barras e PRECOVENDA) para cada produto que recebeu código de\n"
                  "                barras e ficou gravado, na ordem em que os recebeu\n"
                  "  --da-lista LISTA.csv\n"
                  "                com --etiquetas: em vez de dar códigos, as etiquetas dos produtos\n"
                  "                de uma lista gravada antes com --lista, lidos da tabela como estão\n"
                  "                agora; o produto cujo código de barras mudou fica de fora\n"
                  "  --folha NOME  com --etiquetas: a4-65 (A4, 65 etiquetas de 38,1 x 21,2 mm; a\n"
                  "                de sempre) ou carta-30 (Carta, 30 etiquetas de 66,7 x 25,4 mm)\n"
                  "  --inicio N    com --etiquetas: começa na etiqueta N da primeira folha (contada\n"
                  "                da esquerda para a direita, de cima para baixo)\n"
                  "  --help        mostra este texto\n"
                  "  --version     mostra a versão\n"
                  "\n"
                  "Códigos de saída de --sem-janela: 0 terminou (\"Acabou\"); 2 o banco de dados\n"
                  "não pôde ser aberto; 1 outra falha, ou a mensagem não pôde ser escrita;\n"
                  "130 e 143 interrompido por SIGINT (Ctrl+C) ou SIGTERM: o que foi gravado\n"
                  "fica. 64: argumento desconhecido, ou a lista ou as etiquetas não podem ser\n"
                  "gravadas.\n");
}

std::string VersionText(std::string_view version)
{
    return Filled("AtualizaBarras %1\n", {version});
}

// Arguments are shown in the order given and without quotes, so one that contains a space looks
// like two. Each pointer must be a null-terminated string.
std::string UnrecognisedArgumentsText(std::span<const char* const> arguments)
{
    std::string listed;
    // The space goes before each argument, which is why the template has none after its colon.
    for (const char* argument : arguments)
        listed += std::string(" ") + argument;
    return Filled("AtualizaBarras: argumentos não reconhecidos:%1\n\n%2", {listed, UsageText()});
}

// The usage arrives already in the code page and goes in as a value, so it is not converted a
// second time. The option errors below that show it work the same way.
std::string MissingListFileText()
{
    return Filled("AtualizaBarras: --lista precisa do nome do arquivo da lista.\n\n%1", {UsageText()});
}

// The option is shown just as passed, so it has to include its leading "--".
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

// This and the other messages about a path end without a newline and without the usage, unlike the
// option errors above.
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

// A path that itself contains "%2" is shown as typed; the detail replaces just the marker in the
// template.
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

// A fragment rather than a sentence, made to stand in a list: "abc" gives "abc (no
// fb_get_master_interface)".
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

// Like the settings file texts, it ends without a full stop.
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

// Adds just the currency sign and a space: "34,90" gives "R$ 34,90". Grouping and the decimal
// comma must already be in amount.
std::string PriceLabelText(std::string_view amount)
{
    return Filled("R$ %1", {amount});
}

std::string MissingLabelFileText()
{
    return Filled("AtualizaBarras: --etiquetas precisa do nome do arquivo PDF das etiquetas.\n\n%1", {UsageText()});
}

std::string MissingEarlierListText()
{
    return Filled("AtualizaBarras: --da-lista precisa do nome de uma lista gravada com --lista.\n\n%1", {UsageText()});
}

std::string MissingSheetNameText()
{
    return Filled("AtualizaBarras: --folha precisa do nome de uma folha de etiquetas.\n\n%1", {UsageText()});
}

std::string MissingStartLabelText()
{
    return Filled("AtualizaBarras: --inicio precisa do número da primeira etiqueta livre da folha.\n\n%1",
                  {UsageText()});
}

std::string OptionWithoutLabelsText(std::string_view option)
{
    return Filled("AtualizaBarras: %1 só vale com --etiquetas.\n\n%2", {option, UsageText()});
}

// Without the usage to end it, the template carries its own newline.
std::string LabelsWithPreviewText()
{
    return Filled("AtualizaBarras: --etiquetas não vale com --previa: a prévia não dá código de barras a nenhum "
                  "produto, e nenhuma etiqueta foi impressa.\n");
}

std::string ListWithEarlierListText()
{
    return Filled("AtualizaBarras: --lista não vale com --da-lista: com --da-lista nada é gravado no banco de "
                  "dados.\n\n%1",
                  {UsageText()});
}

// The names come from the caller, while UsageText lists them by hand; a new sheet has to be added
// there as well.
std::string UnknownSheetText(std::string_view name, std::string_view sheetNames)
{
    return Filled("AtualizaBarras: folha de etiquetas desconhecida: %1. As folhas são: %2.\n", {name, sheetNames});
}

// The given value is text, so one that is not a number can be shown as it was typed. With 65
// labels per sheet the range reads "1 a 65".
std::string StartLabelOutOfRangeText(std::string_view given, std::string_view sheetName, unsigned labelsPerSheet)
{
    const std::string count = std::to_string(labelsPerSheet);
    return Filled("AtualizaBarras: --inicio %1: a folha %2 tem etiquetas de 1 a %3.\n", {given, sheetName, count});
}

// The label messages repeat those for the list as whole sentences, because the plural changes the
// verb and the participle; a change of wording has to be made in both sets.
std::string LabelsIsFolderText(std::string_view path)
{
    return Filled("AtualizaBarras: as etiquetas não podem ser gravadas em %1: é uma pasta.", {path});
}

std::string LabelsFolderMissingText(std::string_view path)
{
    return Filled("AtualizaBarras: as etiquetas não podem ser gravadas em %1: a pasta não existe.", {path});
}

std::string LabelsNotRegularFileText(std::string_view path)
{
    return Filled("AtualizaBarras: as etiquetas não podem ser gravadas em %1: já existe e não é um arquivo comum.",
                  {path});
}

std::string LabelsWouldReplaceAnotherFileText(std::string_view path)
{
    return Filled("AtualizaBarras: as etiquetas não podem ser gravadas em %1: o arquivo existe e não é um PDF; não "
                  "será substituído.",
                  {path});
}

std::string LabelsFolderNotWritableText(std::string_view path, std::string_view detail)
{
    return Filled("AtualizaBarras: as etiquetas não podem ser gravadas em %1: não foi possível criar um arquivo na "
                  "pasta (%2).",
                  {path, detail});
}

std::string LabelsNotWrittenText(std::string_view path, std::string_view detail)
{
    return Filled("As etiquetas não foram gravadas em %1 (%2).", {path, detail});
}

std::string EarlierListNotReadText(std::string_view path, std::string_view detail)
{
    return Filled("AtualizaBarras: a lista %1 não pôde ser lida (%2).", {path, detail});
}

std::string NotAnEarlierListText(std::string_view path)
{
    return Filled("AtualizaBarras: %1 não é uma lista de códigos de barras gravada com --lista.", {path});
}

// The line number comes first in the sentence, so the values are passed in the reverse order of
// the parameters.
std::string EarlierListBadLineText(std::string_view path, std::uint64_t line)
{
    return Filled("AtualizaBarras: a linha %1 de %2 não é uma linha de lista de códigos de barras "
                  "(CODIGO;FILIAL;CODIGOBARRA).",
                  {Count(line), path});
}

std::string LabelsWrittenText(std::uint64_t labels, std::string_view path)
{
    return Filled("%1 etiqueta(s) gravada(s) em %2.", {Count(labels), path});
}

// One count covers both reasons named in the text; it does not tell them apart.
std::string LabelsLeftOutLine(std::uint64_t rows)
{
    return Filled("%1 produto(s) da lista ficaram sem etiqueta: o código de barras na tabela não é mais o da lista, "
                  "ou o produto não existe mais.",
                  {Count(rows)});
}

std::string NoLabelsText(std::string_view path)
{
    return Filled("Nenhuma etiqueta a imprimir: %1 não foi gravado.", {path});
}

std::string LabelsWithoutConnectionText(std::string_view path)
{
    return Filled("As etiquetas não foram gravadas em %1: a conexão com o banco de dados foi perdida.", {path});
}
