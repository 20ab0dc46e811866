#pragma once

#include "GivenBarcode.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An earlier list that cannot be read, or is not a list this program wrote;
// what() is the text for the user, in Windows-1252.
class EEarlierList : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The rows of a list file written by --lista (see TBarcodeList), in its
// order: every line after the header must be CODIGO;FILIAL;CODIGOBARRA
// with a 32-bit CODIGO, FILIAL a 32-bit number or empty, and an EAN-13
// barcode. Lines may end in CR LF (a spreadsheet saved it again).
// path: as given; shownPath: the same in Windows-1252, for messages.
std::vector<TGivenBarcode> ReadEarlierList(const std::string& path, const std::string& shownPath);

// The same, of the list's bytes.
std::vector<TGivenBarcode> EarlierListRows(std::string_view bytes, const std::string& shownPath);
