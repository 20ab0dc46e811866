/*
 * Builds the list as one CSV string and hands it to the whole-file writer, which is given
 * StartsAsAList to recognise an earlier list. Writing and recognising share Header, so changing it
 * makes lists already written unrecognisable.
 */
#include "BarcodeList.h"

#include "UserTexts.h"

namespace
{
// Split after the mark because a hex escape takes every hex digit that follows, and the C of
// CODIGO is one.
constexpr std::string_view Header = "\xEF\xBB\xBF" "CODIGO;FILIAL;CODIGOBARRA\n";
// The header line ended by CR LF instead.
static_assert(TBarcodeList::ListStartBytes == Header.size() + 1);

const TWholeFileKind ListFile{ListIsFolderText,
                              ListFolderMissingText,
                              ListNotRegularFileText,
                              ListWouldReplaceAnotherFileText,
                              ListFolderNotWritableText,
                              ListNotWrittenText,
                              TBarcodeList::StartsAsAList,
                              TBarcodeList::ListStartBytes};
}

TBarcodeList::TBarcodeList(std::string path, std::string shownPath) : file_(std::move(path), std::move(shownPath), ListFile)
{
}

void TBarcodeList::Write(std::span<const TGivenBarcode> rows)
{
    file_.Append(Csv(rows));
    file_.Commit();
}

std::string TBarcodeList::Csv(std::span<const TGivenBarcode> rows)
{
    std::string csv(Header);
    for (const TGivenBarcode& row : rows)
        csv += std::to_string(row.codigo) + ';' + FilialText(row) + ';' + row.barcode + '\n';
    return csv;
}

bool TBarcodeList::StartsAsAList(std::string_view firstBytes)
{
    const std::string_view headerLine = Header.substr(0, Header.size() - 1);
    // The LF header has 29 bytes, so a 30-byte start may reach into the first row; the CR LF one
    // fills all 30.
    return firstBytes.starts_with(Header) || firstBytes == std::string(headerLine) + "\r\n";
}
