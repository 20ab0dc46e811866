#include "CommandLine.h"

#include "TerminalText.h"
#include "WithoutWindow.h"

#include <string_view>

TRunMode RunModeFromArguments(int argc, const char* const argv[])
{
    if (argc <= 1)
        return TRunMode::Window;
    // One option at a time: a script that says more than it means is
    // stopped before anything is read or written.
    if (argc > 2)
        return TRunMode::Unknown;
    const std::string_view argument = argv[1];
    if (argument == "--sem-janela")
        return TRunMode::WithoutWindow;
    if (argument == "--help")
        return TRunMode::Help;
    if (argument == "--version")
        return TRunMode::Version;
    return TRunMode::Unknown;
}

std::string UsageText()
{
    return "Uso: AtualizaBarras [--sem-janela | --help | --version]\n"
           "\n"
           "Sem op\xE7\xF5" "es, abre a janela: o bot\xE3o Ok d\xE1 a cada produto cujo CODIGOBARRA\n"
           "\xE9 0000000000000 um c\xF3" "digo de barras EAN-13, no banco de dados nomeado na\n"
           "primeira linha de tovarind.txt, na pasta atual.\n"
           "\n"
           "  --sem-janela  faz o mesmo que um toque em Ok, sem janela e sem tela; a\n"
           "                mensagem vai para a sa\xED" "da padr\xE3o e o erro para a sa\xED" "da de erros\n"
           "  --help        mostra este texto\n"
           "  --version     mostra a vers\xE3o\n"
           "\n"
           "C\xF3" "digos de sa\xED" "da de --sem-janela: 0 terminou (\"Acabou\"); 2 o banco de dados\n"
           "n\xE3o p\xF4" "de ser aberto; 1 outra falha. 64: argumento desconhecido.\n";
}

std::string VersionText()
{
    return std::string("AtualizaBarras ") + ATUALIZABARRAS_VERSION + "\n";
}

std::string UnrecognisedArgumentsText(int argc, const char* const argv[])
{
    std::string text = "AtualizaBarras: argumentos n\xE3o reconhecidos:";
    for (int i = 1; i < argc; ++i)
        text += std::string(" ") + argv[i];
    return text + "\n\n" + UsageText();
}

int RunWithArguments(TRunMode mode, int argc, char* argv[])
{
    switch (mode) {
    case TRunMode::Window:
    case TRunMode::WithoutWindow:
        break;
    case TRunMode::Help:
        WriteTerminalText(stdout, UsageText());
        return ExitStatus::Done;
    case TRunMode::Version:
        WriteTerminalText(stdout, VersionText());
        return ExitStatus::Done;
    case TRunMode::Unknown:
        WriteTerminalText(stderr, UnrecognisedArgumentsText(argc, argv));
        return ExitStatus::Usage;
    }
    return RunWithoutWindow(argc, argv);
}
