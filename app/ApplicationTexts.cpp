#include "ApplicationTexts.h"

std::string ApplicationTitleFromFileName(std::string_view fileName)
{
    if (const auto separator = fileName.find_last_of("\\/"); separator != std::string_view::npos)
        fileName.remove_prefix(separator + 1);
    std::string title(fileName.substr(0, fileName.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

std::string ErrorBoxText(std::string text)
{
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
