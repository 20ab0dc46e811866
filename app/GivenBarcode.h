#pragma once

#include <cstdint>
#include <string>

// A product row a press gave a barcode (or a preview would give one).
struct TGivenBarcode
{
    std::int32_t codigo = 0;
    std::int32_t filial = 0;
    std::string barcode;

    bool operator==(const TGivenBarcode&) const = default;
};
