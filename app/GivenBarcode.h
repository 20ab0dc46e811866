#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A product row a press gave a barcode (or a preview would give one).
struct TGivenBarcode
{
    std::int32_t codigo = 0;
    std::optional<std::int32_t> filial; // NULL in a table whose key leaves it free
    std::string barcode;

    bool operator==(const TGivenBarcode&) const = default;
};

// The branch as the preview's lines and the list show it: a NULL is no number,
// and shows as nothing.
inline std::string FilialText(const TGivenBarcode& row)
{
    return row.filial ? std::to_string(*row.filial) : std::string();
}
