/*
 * Reads a barcode list back into rows, or raises EEarlierList with a text for the user.
 * ReadEarlierList loads the whole file and passes its bytes to EarlierListRows, which checks the
 * header line and takes each further line through ListRow. A single bad line refuses the whole
 * list.
 */
#include "EarlierList.h"

#include "BarcodeList.h"
#include "Ean13Symbol.h"
#include "UserTexts.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include "WindowsFiles.h"
#endif

namespace
{
std::optional<std::int32_t> Integer(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12a" is
    // refused, as is a number beyond 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsEan13(std::string_view text)
{
    try {
        TEan13Symbol symbol(text);
        return true;
    } catch (const EEan13Digits&) {
        return false;
    }
}

// A list's line, or nothing for a line that is not one.
std::optional<TGivenBarcode> ListRow(std::string_view line)
{
    const std::size_t first = line.find(';');
    // A missing first ";" is passed on as npos, so the test below covers both; a third ";" is
    // refused as well.
    const std::size_t second = first == std::string_view::npos ? first : line.find(';', first + 1);
    if (second == std::string_view::npos || line.find(';', second + 1) != std::string_view::npos)
        return std::nullopt;
    const auto codigo = Integer(line.substr(0, first));
    const std::string_view filial = line.substr(first + 1, second - first - 1);
    const auto filialNumber = Integer(filial);
    const std::string_view barcode = line.substr(second + 1);
    // An empty FILIAL is valid and means no number; any other text there must be one.
    if (!codigo || (!filial.empty() && !filialNumber) || !IsEan13(barcode))
        return std::nullopt;
    return TGivenBarcode{*codigo, filial.empty() ? std::nullopt : filialNumber, std::string(barcode)};
}
}

std::vector<TGivenBarcode> EarlierListRows(std::string_view bytes, const std::string& shownPath)
{
    if (!TBarcodeList::StartsAsAList(bytes.substr(0, TBarcodeList::ListStartBytes)))
        throw EEarlierList(NotAnEarlierListText(shownPath));
    std::vector<TGivenBarcode> rows;
    std::uint64_t number = 1;
    std::size_t at = bytes.find('\n') + 1;
    while (at < bytes.size()) {
        ++number;
        const std::size_t end = bytes.find('\n', at);
        std::string_view line = bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto row = ListRow(line);
        if (!row)
            throw EEarlierList(EarlierListBadLineText(shownPath, number));
        rows.push_back(*row);
        // The last line may lack its LF. A final LF ends the loop instead, but a further blank
        // line is refused.
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return rows;
}

std::vector<TGivenBarcode> ReadEarlierList(const std::string& path, const std::string& shownPath)
{
#if defined(_WIN32)
    const std::filesystem::path file(WideFromCodePage(path, CP_ACP));
#else
    const std::filesystem::path file(path);
#endif
    std::error_code error;
    // Asked first because some systems open a directory and fail only on reading. A missing path
    // gives false here and is reported by the open below.
    if (std::filesystem::is_directory(file, error))
        throw EEarlierList(EarlierListNotReadText(shownPath, std::strerror(EISDIR)));
    // Cleared so that an older error is not reported if the stream fails without setting errno.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EEarlierList(EarlierListNotReadText(shownPath, std::strerror(errno != 0 ? errno : ENOENT)));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw EEarlierList(EarlierListNotReadText(shownPath, std::strerror(errno != 0 ? errno : EIO)));
    return EarlierListRows(bytes.str(), shownPath);
}
