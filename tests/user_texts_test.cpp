/*
 * Holds the program's user-visible Portuguese and English texts, and the character conversions
 * beneath them, to exact bytes. The first test builds a table in which the text functions have
 * already run, then compares every result with a literal written in single-byte Windows-1252. The
 * tests after it cover the conversions among UTF-8, UTF-16 and the code page, first for characters
 * that have a byte and then for input that has none. The two directions of failure differ: UTF-16
 * input degrades to a question mark, while UTF-8 input throws. The tests share nothing but
 * constants, so they can run in whatever order.
 */
#include "UserTexts.h"
#include "Windows1252.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// One row of the text table: a label for the failure message, what the program gave, and the
// literal it must equal. Both texts are std::string, so the comparison is by byte and length and
// no character conversion can hide a difference.
struct TTextCase
{
    // Used in the failure message alone; it has to tell rows apart, because several rows call the
    // same function with different arguments.
    const char* name;
    // Filled by calling the text function while the table is being built, so an exception from one
    // of them ends the test before a single row is compared.
    std::string shown;
    // Windows-1252 bytes, apart from what a caller's own argument brings in: the row with the
    // UTF-8 name expects \xC3\xA3 inside the name and \xE9 in the sentence around it.
    std::string bytes;
};

// A database name as the settings file gives it: single-byte, with an
// accented letter that is not UTF-8, and a "%2" that must stay as it is.
const std::string AccentedName = "C:\\Dados\\Jo\xE3o %2.fdb";
// Two bytes for one letter, against the one byte in AccentedName. A name must come out with the
// bytes it came in with, so the expected text mixes both encodings and a conversion of the whole
// sentence would fail the row.
const std::string Utf8Name = "/dados/Jo\xC3\xA3o.fdb";
// The largest 64-bit unsigned value, 20 digits. A count narrowed to 32 bits or passed through a
// signed type would print as another number.
constexpr std::uint64_t Large = 18446744073709551615u;

// The whole help text, compared as it stands in the usage row and appended after a blank line in
// the rows about bad arguments. A literal is broken after an escape where the next letter is a
// hexadecimal digit: in "c\xF3" "digo" the d would otherwise be read as part of the escape. Keep
// those breaks when editing; before a letter such as o or a space none is needed.
const std::string Usage =
    "Uso: AtualizaBarras [--sem-janela [--previa] [--lista ARQUIVO]]\n"
    "     AtualizaBarras --sem-janela [--lista ARQUIVO] --etiquetas ARQUIVO.pdf\n"
    "                    [--folha NOME] [--inicio N]\n"
    "     AtualizaBarras --sem-janela --etiquetas ARQUIVO.pdf --da-lista LISTA.csv\n"
    "                    [--folha NOME] [--inicio N]\n"
    "     AtualizaBarras --help | --version\n"
    "\n"
    "Sem op\xE7\xF5" "es, abre a janela: o bot\xE3o Ok d\xE1 a cada produto cujo CODIGOBARRA\n"
    "\xE9 0000000000000 um c\xF3" "digo de barras EAN-13, no banco de dados nomeado na\n"
    "primeira linha de tovarind.txt, na pasta atual.\n"
    "\n"
    "  --sem-janela  faz o mesmo que um toque em Ok, sem janela e sem tela; a\n"
    "                mensagem vai para a sa\xED" "da padr\xE3o e o erro para a sa\xED" "da de erros\n"
    "  --previa      com --sem-janela: percorre a tabela sem gravar nada (transa\xE7\xE3o\n"
    "                s\xF3 de leitura) e mostra, um por linha, CODIGO, FILIAL e o c\xF3" "digo\n"
    "                de barras que cada produto receberia; depois, a mensagem. A\n"
    "                pr\xE9via n\xE3o sabe de um gatilho ou restri\xE7\xE3o do banco de dados\n"
    "                que recusaria uma grava\xE7\xE3o, nem do que outro usu\xE1rio gravar\n"
    "                entre a pr\xE9via e o toque em Ok\n"
    "  --lista ARQUIVO\n"
    "                com --sem-janela: grava em ARQUIVO, em CSV (UTF-8 com BOM,\n"
    "                campos separados por \";\"), os produtos que receberam c\xF3" "digo\n"
    "                de barras e ficaram gravados (com --previa, os que receberiam)\n"
    "  --etiquetas ARQUIVO.pdf\n"
    "                com --sem-janela: grava em ARQUIVO.pdf uma etiqueta (NOME, c\xF3" "digo\n"
    "                de barras e PRECOVENDA) para cada produto que recebeu c\xF3" "digo de\n"
    "                barras e ficou gravado, na ordem em que os recebeu\n"
    "  --da-lista LISTA.csv\n"
    "                com --etiquetas: em vez de dar c\xF3" "digos, as etiquetas dos produtos\n"
    "                de uma lista gravada antes com --lista, lidos da tabela como est\xE3o\n"
    "                agora; o produto cujo c\xF3" "digo de barras mudou fica de fora\n"
    "  --folha NOME  com --etiquetas: a4-65 (A4, 65 etiquetas de 38,1 x 21,2 mm; a\n"
    "                de sempre) ou carta-30 (Carta, 30 etiquetas de 66,7 x 25,4 mm)\n"
    "  --inicio N    com --etiquetas: come\xE7" "a na etiqueta N da primeira folha (contada\n"
    "                da esquerda para a direita, de cima para baixo)\n"
    "  --help        mostra este texto\n"
    "  --version     mostra a vers\xE3o\n"
    "\n"
    "C\xF3" "digos de sa\xED" "da de --sem-janela: 0 terminou (\"Acabou\"); 2 o banco de dados\n"
    "n\xE3o p\xF4" "de ser aberto; 1 outra falha, ou a mensagem n\xE3o p\xF4" "de ser escrita;\n"
    "130 e 143 interrompido por SIGINT (Ctrl+C) ou SIGTERM: o que foi gravado\n"
    "fica. 64: argumento desconhecido, ou a lista ou as etiquetas n\xE3o podem ser\n"
    "gravadas.\n";

// The first count of 1, 2, ... 9, 2147483647, 11, 12...
std::vector<std::int32_t> Codigos(int count)
{
    // The tenth value is the largest 32-bit code, so Codigos(10) ends with a ten-digit number and
    // Codigos(11) goes on with 11 after it. That puts the widest code in the last place the
    // message lists before it cuts the list short.
    std::vector<std::int32_t> codigos;
    for (int i = 1; i <= count; ++i)
        codigos.push_back(i == 10 ? 2147483647 : i);
    return codigos;
}

// A change of wording, spacing or punctuation in the program fails here until the same change is
// made in the table. The rows also fix the edges of the texts that are put together from
// arguments: zero, one and very large counts, an empty name and an empty argument list.
TEST(UserTexts, AreTheBytesTheProgramHasAlwaysShown)
{
    // The arguments must come back joined by one space, in the order given and without quotes.
    // With none at all the heading still ends in its colon, with no space after it, as the row
    // before these two shows.
    const char* const oneArgument[] = {"--janela"};
    const char* const threeArguments[] = {"-platform", "xcb", "--sem-janela"};
    // Some rows fix a rule as well as a wording. The list of taken codes is cut by its own length
    // and not by the count: 12 products with ten codes end in a plain bracket, while eleven codes
    // show ten and then \x85, the ellipsis. Time left has no hours: 59 gives seconds alone, 60
    // gives "1 min 0 s", and 3725 is 62 * 60 + 5, so "62 min 5 s". An empty database name leaves
    // two spaces in a row.
    const TTextCase cases[] = {
        // The main window.
        {"caption", MainWindowCaption(),
         "Atualiza\xE7\xE3o da tabela produto no campo C\xF3" "digo de Barras (Firebird)"},
        {"Ok button", OkButtonText(), "Ok"},
        {"invalid database, accented name", InvalidDatabaseFileText(AccentedName),
         "O arquivo C:\\Dados\\Jo\xE3o %2.fdb \xE9 inv\xE1lido"},
        {"invalid database, UTF-8 name", InvalidDatabaseFileText(Utf8Name),
         "O arquivo /dados/Jo\xC3\xA3o.fdb \xE9 inv\xE1lido"},
        {"invalid database, empty name", InvalidDatabaseFileText(""), "O arquivo  \xE9 inv\xE1lido"},
        {"done", DoneText(), "Acabou"},
        {"done, 0 negative codes", DoneWithNegativeCodesText(0),
         "Acabou\n0 produto(s) com c\xF3" "digo negativo ficaram sem c\xF3" "digo de barras."},
        {"done, 1 negative code", DoneWithNegativeCodesText(1),
         "Acabou\n1 produto(s) com c\xF3" "digo negativo ficaram sem c\xF3" "digo de barras."},
        {"done, many negative codes", DoneWithNegativeCodesText(Large),
         "Acabou\n18446744073709551615 produto(s) com c\xF3" "digo negativo ficaram sem c\xF3" "digo de barras."},
        {"taken barcodes, one product", TakenBarcodesLine(1, Codigos(1)),
         "1 produto(s) ficaram sem c\xF3" "digo de barras: o c\xF3" "digo gerado j\xE1 pertence a outro produto (CODIGO 1)."},
        {"taken barcodes, ten listed whole", TakenBarcodesLine(12, Codigos(10)),
         "12 produto(s) ficaram sem c\xF3" "digo de barras: o c\xF3" "digo gerado j\xE1 pertence a outro produto "
         "(CODIGO 1, 2, 3, 4, 5, 6, 7, 8, 9, 2147483647)."},
        {"taken barcodes, the eleventh left out", TakenBarcodesLine(Large, Codigos(11)),
         "18446744073709551615 produto(s) ficaram sem c\xF3" "digo de barras: o c\xF3" "digo gerado j\xE1 pertence a "
         "outro produto (CODIGO 1, 2, 3, 4, 5, 6, 7, 8, 9, 2147483647, \x85)."},
        {"cancelled, 0 written", CancelledPressText(0, "0000000000000"),
         "Cancelado: 0 c\xF3" "digo(s) de barras gravado(s). Os demais produtos continuam com o c\xF3" "digo "
         "0000000000000."},
        {"cancelled, 1 written", CancelledPressText(1, "0000000000000"),
         "Cancelado: 1 c\xF3" "digo(s) de barras gravado(s). Os demais produtos continuam com o c\xF3" "digo "
         "0000000000000."},
        {"cancelled, many written", CancelledPressText(1234567, "0000000000000"),
         "Cancelado: 1234567 c\xF3" "digo(s) de barras gravado(s). Os demais produtos continuam com o c\xF3" "digo "
         "0000000000000."},

        // The progress dialog.
        {"progress caption", ProgressDialogCaption(), "Atualizando c\xF3" "digos de barras"},
        {"Cancel button", CancelButtonText(), "Cancelar"},
        {"connecting, accented name", ConnectingText(AccentedName), "Conectando a C:\\Dados\\Jo\xE3o %2.fdb..."},
        {"connecting, remote name", ConnectingText("servidor/3051:loja"), "Conectando a servidor/3051:loja..."},
        {"rows, none", RowsProgressText(0, 0), "Produtos lidos: 0\nC\xF3" "digos de barras gravados: 0"},
        {"rows, one", RowsProgressText(1, 1), "Produtos lidos: 1\nC\xF3" "digos de barras gravados: 1"},
        {"rows, many", RowsProgressText(Large, 320),
         "Produtos lidos: 18446744073709551615\nC\xF3" "digos de barras gravados: 320"},
        {"written of the total, none", WrittenOfTotalText(0, 0), "C\xF3" "digos de barras gravados: 0 de 0"},
        {"written of the total", WrittenOfTotalText(320, Large),
         "C\xF3" "digos de barras gravados: 320 de 18446744073709551615"},
        {"time left, seconds", TimeLeftText(59), "Tempo restante: 59 s"},
        {"time left, a minute", TimeLeftText(60), "Tempo restante: 1 min 0 s"},
        {"time left, minutes", TimeLeftText(3725), "Tempo restante: 62 min 5 s"},
        {"waiting", WaitingForDatabaseText(), "Aguardando o banco de dados..."},

        // Message boxes.
        {"message box button", MessageBoxOkButtonText(), "&Ok"},
        {"unknown error", UnknownErrorText(), "Unknown error."},

        // The command line.
        {"usage", UsageText(), Usage},
        {"version", VersionText("1.0.0"), "AtualizaBarras 1.0.0\n"},
        {"no argument unrecognised", UnrecognisedArgumentsText({}),
         "AtualizaBarras: argumentos n\xE3o reconhecidos:\n\n" + Usage},
        {"one argument unrecognised", UnrecognisedArgumentsText(oneArgument),
         "AtualizaBarras: argumentos n\xE3o reconhecidos: --janela\n\n" + Usage},
        {"three arguments unrecognised", UnrecognisedArgumentsText(threeArguments),
         "AtualizaBarras: argumentos n\xE3o reconhecidos: -platform xcb --sem-janela\n\n" + Usage},
        {"list without a file", MissingListFileText(),
         "AtualizaBarras: --lista precisa do nome do arquivo da lista.\n\n" + Usage},
        {"option given twice", RepeatedOptionText("--previa"),
         "AtualizaBarras: --previa foi dado mais de uma vez.\n\n" + Usage},
        {"option without --sem-janela", OptionWithoutWindowText("--lista"),
         "AtualizaBarras: --lista s\xF3 vale com --sem-janela.\n\n" + Usage},

        // A run from a script.
        {"preview's first line", PreviewFirstLine(), "Pr\xE9via: nada foi gravado."},
        {"preview cancelled", PreviewCancelledText(), "Pr\xE9via cancelada: nada foi gravado."},
        {"list is a folder", ListIsFolderText(AccentedName),
         "AtualizaBarras: a lista n\xE3o pode ser gravada em C:\\Dados\\Jo\xE3o %2.fdb: \xE9 uma pasta."},
        {"list's folder missing", ListFolderMissingText("/x/y.csv"),
         "AtualizaBarras: a lista n\xE3o pode ser gravada em /x/y.csv: a pasta n\xE3o existe."},
        {"list not a regular file", ListNotRegularFileText("/dev/null"),
         "AtualizaBarras: a lista n\xE3o pode ser gravada em /dev/null: j\xE1 existe e n\xE3o \xE9 um arquivo comum."},
        {"list would replace another file", ListWouldReplaceAnotherFileText("tovarind.txt"),
         "AtualizaBarras: a lista n\xE3o pode ser gravada em tovarind.txt: o arquivo existe e n\xE3o \xE9 uma lista "
         "de c\xF3" "digos de barras; n\xE3o ser\xE1 substitu\xED" "do."},
        {"list's folder not writable", ListFolderNotWritableText("/x/y.csv", "Permission denied"),
         "AtualizaBarras: a lista n\xE3o pode ser gravada em /x/y.csv: n\xE3o foi poss\xEDvel criar um arquivo na "
         "pasta (Permission denied)."},
        {"list not written", ListNotWrittenText("/x/y.csv", "No space left on device"),
         "A lista de c\xF3" "digos de barras n\xE3o foi gravada em /x/y.csv (No space left on device)."},

        // The settings file.
        {"file not found", FileNotFoundText(), "File not found"},
        {"path not found", PathNotFoundText(), "Path not found"},
        {"access denied", AccessDeniedText(), "Access denied"},
        {"disk read error", DiskReadErrorText(), "Disk read error"},

        // The database client.
        {"client library not loaded", ClientLibraryNotLoadedText("libfbclient.so.2, libfbclient.so"),
         "client library error: cannot load the Firebird client library (tried libfbclient.so.2, libfbclient.so)"},
        {"library without entry point", WithoutMasterEntryPointDetail("/opt/Jo\xE3o.so"),
         "/opt/Jo\xE3o.so (no fb_get_master_interface)"},
        {"library without master interface", WithoutMasterInterfaceDetail("libx.so"),
         "libx.so (no master interface)"},
        {"database error", DatabaseErrorText(), "database error"},
        {"operation cancelled", OperationCancelledText(), "operation was cancelled"},
        {"unreadable description", UnreadableDescriptionText(),
         "the database described the table in a form this program cannot read"},
        {"packed integer", PackedIntegerNotANumberText(), "a packed integer is not a number"},
        {"packed rows cut short", PackedRowsCutShortText(), "packed rows end inside a row"},
    };
    // EXPECT and not ASSERT, so one run reports every text that differs.
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, c.bytes) << c.name;
}

// One string in both encodings. The accented literals in utf8 are written as plain characters, so
// the tests need a compiler that reads this source as UTF-8 and also stores narrow strings as
// UTF-8.
struct TConversionCase
{
    // A C string, so a row cannot hold a zero byte; the loop over all 256 byte values covers that
    // one.
    const char* utf8;
    std::string cp1252;
};

// Checks three conversions per row: UTF-8 to the code page, UTF-16 to the code page, and back to
// UTF-16. The way back can be compared exactly because the rows hold just characters that own a
// byte, so nothing has turned into a question mark.
TEST(Windows1252, ConvertsEveryCharacterTheCodePageHas)
{
    // The rows with the euro sign and the quotation marks matter most: they are the 27 characters
    // at 0x80 to 0x9F, where the code page departs from Latin-1 and a plain copy of the number
    // would be wrong. From 0xA0 up the byte equals the Unicode number, which the no-break space, ¡
    // and ÿ sample at both ends. The five bytes without a character, such as 0x81, are left to the
    // round-trip test.
    const TConversionCase cases[] = {
        {"", ""},
        {"plain ASCII: 0-9 ~\t\n", "plain ASCII: 0-9 ~\t\n"},
        {"áàâãéêíóôõúüç", "\xE1\xE0\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA\xFC\xE7"},
        {"ÁÀÂÃÉÊÍÓÔÕÚÜÇ", "\xC1\xC0\xC2\xC3\xC9\xCA\xCD\xD3\xD4\xD5\xDA\xDC\xC7"},
        {"1ª 2º", "1\xAA 2\xBA"},
        {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {"\u00A0¡ÿ", "\xA0\xA1\xFF"},
    };
    for (const auto& c : cases) {
        // The failure message prints the UTF-8 side, which a terminal can show; the code page
        // bytes would be unreadable there.
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.cp1252) << c.utf8;
        // The same characters as the systems' UTF-16 (Windows' wide
        // strings, QString), both ways.
        const std::u16string utf16 = Utf16FromCharacters(Utf8Characters(c.utf8).value());
        EXPECT_EQ(Windows1252FromUtf16(utf16), c.cp1252) << c.utf8;
        EXPECT_EQ(Utf16FromWindows1252(c.cp1252), utf16) << c.utf8;
    }
}

// What the systems give that the code page lacks: one "?" a character, a
// character beyond U+FFFF (two UTF-16 units) too.
TEST(Windows1252, FromUtf16ACharacterTheCodePageLacksIsOneQuestionMark)
{
    // Input and expected bytes for the lossy direction. The input is UTF-16 units and not
    // characters, because some rows are broken UTF-16 that has no character to name.
    struct TLacking
    {
        std::u16string utf16;
        std::string cp1252;
    };
    const TLacking cases[] = {
        {u"中", "?"},
        {u"a😀b", "a?b"},                         // a surrogate pair
        {u"\U0010FFFF€", "?\x80"},               // the last character there is
        {std::u16string{u'x', char16_t(0xD83D), u'y'}, "x?y"}, // a lone high surrogate
        {std::u16string{char16_t(0xDE00)}, "?"},  // a lone low surrogate
        {std::u16string{char16_t(0xD83D)}, "?"},  // cut short at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(Windows1252FromUtf16(c.utf16), c.cp1252) << testing::PrintToString(c.cp1252);
    // The pair worked out: 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, added to
    // 0xD800 give 0xD83D, and its lower ten, 0x200, added to 0xDC00 give 0xDE00. The extra
    // parentheses are needed because the macro would take the comma inside the braces as the start
    // of another argument.
    EXPECT_EQ(Utf16FromCharacters(U"😀"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
}

// Windows1252ToUnicode has to give 256 different characters, or two bytes could not both come back
// as themselves. That includes the five bytes to which the code page assigns no character.
TEST(Windows1252, EveryByteStandsForOneCharacterThatConvertsBack)
{
    // The counter is wider than a byte on purpose: an unsigned char would go from 255 back to 0
    // and the loop would not end.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto character = Windows1252ToUnicode(static_cast<unsigned char>(byte));
        // Compared as an optional, so byte 0 is told apart from "this character has no byte".
        EXPECT_EQ(UnicodeToWindows1252(character), std::optional<char>(static_cast<char>(byte))) << "byte " << byte;
    }
    // The round trip alone would also pass if each byte simply stood for the character of the same
    // number. These fixed points rule that out at both ends of the special range, and show that an
    // unassigned byte, 0x81, does map to the control character of its own number.
    EXPECT_EQ(Windows1252ToUnicode(0x80), U'€');
    EXPECT_EQ(Windows1252ToUnicode(0x9F), U'Ÿ');
    EXPECT_EQ(Windows1252ToUnicode(0x81), char32_t(0x81));
}

// The strict counterpart of the UTF-16 conversion: text reaching this function must be valid UTF-8
// and fit the code page, and a failure is raised as a std::logic_error or a class derived from it,
// with no partial result.
TEST(Windows1252, ACharacterTheCodePageLacksOrBytesThatAreNotUtf8Throw)
{
    // Each row would slip through a looser converter. U+0080 copied by number would become the
    // byte of the euro sign. The over-long forms \xC0\x81 and \xE0\x80\x81 both decode to U+0001
    // if the length is not checked. In the single-byte text, \xF3 announces a four-byte character
    // but a plain d follows it.
    const char* const cases[] = {
        "中",             // outside the code page
        "Ā",              // just past Latin-1
        "\u0080",         // a C1 control whose byte is the euro sign
        "\U0001F600",     // outside the basic plane
        "c\xF3" "digo",   // already single-byte
        "\xC3",           // cut short
        "\xC0\x81",       // over-long
        "\xE0\x80\x81",   // over-long
        "\x80",           // a continuation byte alone
    };
    // PrintToString escapes the bytes that are not text, so the message can still name the failing
    // row.
    for (const char* text : cases)
        EXPECT_THROW(Utf8ToWindows1252(text), std::logic_error) << testing::PrintToString(text);
}
}
