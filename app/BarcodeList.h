#pragma once

#include "GivenBarcode.h"
#include "WholeFile.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// A list file that cannot be written; what() is the text for the user,
// in Windows-1252.
using EBarcodeList = EWholeFile;

// The list of the barcodes given, for printing labels: CSV as Brazilian
// spreadsheets open it (UTF-8 with a byte-order mark, ";" between fields),
// a header line, then one row per product row.
//
// Written whole or not at all (see TWholeFile): the path is checked before
// the press, and only an earlier list, or an empty file, is replaced.
class TBarcodeList
{
public:
    // path: as given; shownPath: the same in Windows-1252, for messages.
    // Raises EBarcodeList when the list cannot be written there. Reads the
    // process's file mode mask: call it before any other thread starts.
    TBarcodeList(std::string path, std::string shownPath);

    // Writes the rows, in the order given, and puts the file in place.
    // Once only. Raises EBarcodeList when that fails; the path is then as
    // it was.
    void Write(std::span<const TGivenBarcode> rows);

    // The file's whole content.
    static std::string Csv(std::span<const TGivenBarcode> rows);

    // Whether a file that is not empty may be replaced by a list: only an
    // earlier list may, never a file that holds anything else (the database
    // or the settings file named by mistake). A list a spreadsheet saved
    // again on Windows ends its lines with CR LF, and is still a list.
    // firstBytes: the file's first ListStartBytes bytes, or all of a shorter one.
    static bool StartsAsAList(std::string_view firstBytes);
    static constexpr std::size_t ListStartBytes = 30;

private:
    TWholeFile file_;
};
