#include "LabelRun.h"

#include "EarlierList.h"
#include "LabelPrinter.h"
#include "TerminalText.h"
#include "UserTexts.h"
#include "components/IBTransaction.h"
#include "components/ProductQuery.h"

namespace
{
constexpr std::string_view PdfStart = "%PDF-";

const TWholeFileKind LabelFile{LabelsIsFolderText,
                               LabelsFolderMissingText,
                               LabelsNotRegularFileText,
                               LabelsWouldReplaceAnotherFileText,
                               LabelsFolderNotWritableText,
                               LabelsNotWrittenText,
                               StartsAsAPdf,
                               PdfStart.size()};

// The barcode as the table holds it, blanks a CHAR column pads with left out.
std::string_view Trimmed(const std::string& barcode)
{
    std::string_view text = barcode;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<std::vector<TGivenBarcode>> EarlierRowsOf(const TLabelOptions& options)
{
    if (!options.earlierListPath)
        return std::nullopt;
    return ReadEarlierList(*options.earlierListPath, ArgumentToCp1252(*options.earlierListPath));
}
}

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
    TProductQuery products(database, transaction);
    TLabelPrinter printer(sheet_, firstLabel_, [this](std::string_view bytes) { file_.Append(bytes); });
    TPrinted printed;
    for (const TGivenBarcode& row : rows) {
        const auto product = products.Read(row.codigo, row.filial);
        if (!product || !product->codigoBarra || Trimmed(*product->codigoBarra) != row.barcode) {
            ++printed.leftOut;
            continue;
        }
        printer.Add({.name = product->nome, .barcode = row.barcode, .price = product->precoVenda});
    }
    transaction.Commit();
    printed.labels = printer.Labels();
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
