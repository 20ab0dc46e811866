/*
 * Prints labels for rows in chunks and puts the finished file in place only when there is
 * something in it. The constructor reads the earlier list, if one was given, and opens the output.
 * Print then looks up each chunk's products, hands those found to the printer, whose bytes go
 * straight to file_, and counts the rest. Message turns those counts into the user's text.
 */
#include "LabelRun.h"

#include "EarlierList.h"
#include "LabelPrinter.h"
#include "LabelProducts.h"
#include "TerminalText.h"
#include "UserTexts.h"
#include "components/IBTransaction.h"

#include <algorithm>

namespace
{
constexpr std::string_view PdfStart = "%PDF-";

// The prefix length is taken from PdfStart, the same text StartsAsAPdf compares with, so the two
// stay in step.
const TWholeFileKind LabelFile{LabelsIsFolderText,
                               LabelsFolderMissingText,
                               LabelsNotRegularFileText,
                               LabelsWouldReplaceAnotherFileText,
                               LabelsFolderNotWritableText,
                               LabelsNotWrittenText,
                               StartsAsAPdf,
                               PdfStart.size()};

// No path gives nullopt, which stays distinct from a list that was read but has no rows. It runs
// before file_ is made because earlierRows_ is declared ahead of file_ in the class.
std::optional<std::vector<TGivenBarcode>> EarlierRowsOf(const TLabelOptions& options)
{
    if (!options.earlierListPath)
        return std::nullopt;
    return ReadEarlierList(*options.earlierListPath, ArgumentToCp1252(*options.earlierListPath));
}
}

// False for fewer bytes than the prefix has, an empty file included.
bool StartsAsAPdf(std::string_view firstBytes)
{
    return firstBytes.starts_with(PdfStart);
}

// The list is read before the label file is made, so a refused list leaves
// no temporary file behind.
TLabelRun::TLabelRun(const TLabelOptions& options)
    : sheet_(*LabelSheetNamed(options.sheetName)),
      firstLabel_(options.firstLabel),
      earlierRows_(EarlierRowsOf(options)),
      file_(options.path, ArgumentToCp1252(options.path), LabelFile)
{
}

TLabelRun::TPrinted TLabelRun::Print(TIBDatabase& database, std::span<const TGivenBarcode> rows)
{
    TIBTransaction transaction(database);
    transaction.SetReadOnly(true);
    transaction.StartTransaction();
    TLabelProducts products(database, transaction);
    TLabelPrinter printer(sheet_, firstLabel_, [this](std::string_view bytes) { file_.Append(bytes); });
    TPrinted printed;
    // A chunk at a time, in the rows' order: each chunk's labels are on their
    // pages before the next chunk is read.
    for (std::size_t start = 0; start < rows.size(); start += TLabelProducts::ChunkRows) {
        // The last chunk takes what remains: 2500 rows go as 1000, 1000 and 500.
        const auto chunk = rows.subspan(start, std::min(TLabelProducts::ChunkRows, rows.size() - start));
        const auto chunkProducts = products.Read(chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (!chunkProducts[i]) {
                ++printed.leftOut;
                continue;
            }
            // Name and price come from the table, the barcode from the row asked for, which Read
            // has already matched without the column's padding.
            printer.Add({.name = chunkProducts[i]->nome, .barcode = chunk[i].barcode, .price = chunkProducts[i]->precoVenda});
        }
    }
    transaction.Commit();
    printed.labels = printer.Labels();
    // With no labels neither call is made, so the file is not put in place.
    if (printed.labels != 0) {
        printer.Finish();
        file_.Commit();
    }
    return printed;
}

std::string TLabelRun::Message(const TPrinted& printed) const
{
    std::string message = printed.labels == 0 ? NoLabelsText(ShownPath()) : LabelsWrittenText(printed.labels, ShownPath());
    if (printed.leftOut != 0)
        message += "\n" + LabelsLeftOutLine(printed.leftOut);
    return message + "\n";
}
