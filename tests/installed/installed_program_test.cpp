#include "ApplicationTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The program as `cmake --install` left it under a temporary prefix.
namespace
{
namespace fs = std::filesystem;

fs::path Prefix() { return INSTALLED_PREFIX; }
fs::path InstalledProgram() { return Prefix() / "bin" / "AtualizaBarras"; }

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The message boxes' caption comes from the executable's file name: the
// installed name must give the caption the program has always had.
TEST(InstalledProgram, TheInstalledNameGivesTodaysCaption)
{
    std::vector<fs::path> programs;
    for (const auto& entry : fs::directory_iterator(Prefix() / "bin"))
        programs.push_back(entry.path());
    ASSERT_EQ(programs, std::vector<fs::path>{InstalledProgram()});
    EXPECT_EQ(ApplicationTitleFromFileName(InstalledProgram().string()), "Atualizabarras");
    EXPECT_EQ(ApplicationTitleFromFileName(InstalledProgram().string()), ApplicationTitleFromFileName(BUILT_PROGRAM));

    // The desktop menu starts that very name.
    const std::string entry = ReadBytes(Prefix() / "share/applications/atualizabarras.desktop");
    EXPECT_NE(entry.find("\nExec=AtualizaBarras\n"), std::string::npos) << entry;
}
}
