#pragma once

#include "CommandLine.h"
#include "GivenBarcode.h"
#include "LabelSheet.h"
#include "WholeFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TIBDatabase;

// The labels a run from a script asked for (--etiquetas). Made before
// anything is read: the file's place is checked and its temporary file made
// (see TWholeFile), and an earlier list is read whole, so that a run that
// cannot write its labels, or was given a list that is not one, stops
// before it touches the database.
//
// A label is printed for a row only while the table holds that row with the
// barcode the row names: a row whose barcode changed since (or whose
// product is gone) is left out and counted, never printed with a code the
// table does not hold. The file holds the labels in the rows' order.
class TLabelRun
{
public:
    // Raises EWholeFile when the file cannot be written, EEarlierList when
    // the earlier list cannot be read or is not a list. Reads the process's
    // file mode mask: call it before any other thread starts.
    explicit TLabelRun(const TLabelOptions& options);

    // The rows of the earlier list (--da-lista), when given one.
    const std::optional<std::vector<TGivenBarcode>>& EarlierRows() const { return earlierRows_; }

    struct TPrinted
    {
        std::uint64_t labels = 0;
        std::uint64_t leftOut = 0;
    };
    // Reads the rows' products in a read-only transaction of its own on the
    // open `database`, prints the labels and puts the file in place, unless
    // there is none to print. Once. Raises EWholeFile when the file could not
    // be written; the database's errors rise as they are.
    TPrinted Print(TIBDatabase& database, std::span<const TGivenBarcode> rows);

    // What the user is told of a print, for standard output.
    std::string Message(const TPrinted& printed) const;
    const std::string& ShownPath() const { return file_.ShownPath(); }

private:
    TLabelSheet sheet_;
    unsigned firstLabel_;
    std::optional<std::vector<TGivenBarcode>> earlierRows_;
    TWholeFile file_;
};

// The bytes of a file the labels may replace: a PDF (an earlier label file).
bool StartsAsAPdf(std::string_view firstBytes);
