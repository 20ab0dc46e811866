#pragma once

#include "GivenBarcode.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <memory>
#else
#include <sys/types.h>
#endif

// A list file that cannot be written; what() is the text for the user,
// in Windows-1252.
class EBarcodeList : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The list of the barcodes given, for printing labels: CSV as Brazilian
// spreadsheets open it (UTF-8 with a byte-order mark, ";" between fields),
// a header line, then one row per product row.
//
// The path is checked, and a temporary file made beside it, when the object
// is made, before the press: a list that cannot be written stops the run
// before anything is read. The list is written into the temporary file and
// renamed over the path at the end, so the path holds the old file or the
// whole new list, never part of one. Only an earlier list, or an empty
// file, is replaced: a folder, a symbolic link, a device, a pipe or a file
// holding anything else at the path is refused.
class TBarcodeList
{
public:
    // path: as given; shownPath: the same in Windows-1252, for messages.
    // Raises EBarcodeList when the list cannot be written there. Reads the
    // process's file mode mask: call it before any other thread starts.
    TBarcodeList(std::string path, std::string shownPath);
    ~TBarcodeList();
    TBarcodeList(const TBarcodeList&) = delete;
    TBarcodeList& operator=(const TBarcodeList&) = delete;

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
#if defined(_WIN32)
    std::wstring path_;
    std::string shownPath_;
    std::wstring temporaryPath_;
    std::unique_ptr<void, void (*)(void*)> file_{nullptr, nullptr}; // the temporary file's HANDLE
#else
    std::string path_;
    std::string shownPath_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    mode_t mode_ = 0;
#endif
    bool written_ = false;
};
