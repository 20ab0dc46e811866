#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Every text the user reads, one function each, in Windows-1252, the code
// page the program shows its texts in. Parameters (a database name, file
// names, arguments) are single-byte already and go in unchanged.

// ---- The main window -----------------------------------------------------

std::string MainWindowCaption();
std::string OkButtonText();
// The database named in the settings file could not be opened; the program
// then ends.
std::string InvalidDatabaseFileText(std::string_view databaseName);
// The same for a first line too long to be a database name, shown by its
// first characters only.
std::string InvalidDatabaseFileTooLongNameText(std::string_view name);
// The pass reached the end of the table.
std::string DoneText();
// The same, with products whose negative code left them with the placeholder.
std::string DoneWithNegativeCodesText(std::uint64_t negativeCodes);
// The line added to either for placeholder rows without a CODIGO (NULL, in a
// table whose key leaves it free): no barcode stands for them.
std::string WithoutCodeLine(std::uint64_t products);
// The line added to either, last, for placeholder rows left so because the
// barcode generated for them belongs to another product: how many, and the
// first ten of their CODIGO, then an ellipsis when there are more.
std::string TakenBarcodesLine(std::uint64_t products, std::span<const std::int32_t> codigos);
// A press cancelled once the table was open: what was written is kept, the
// other products still hold the placeholder.
std::string CancelledPressText(std::uint64_t written, std::string_view placeholder);
// A cancel the database never answered (a frozen link, a stopped server):
// the connection was cut, and the server undoes what the press wrote.
std::string ConnectionAbandonedText();

// ---- The progress dialog --------------------------------------------------

std::string ProgressDialogCaption();
std::string CancelButtonText();
std::string ConnectingText(std::string_view databaseName);
// Two lines: the products read and the barcodes written so far.
std::string RowsProgressText(std::uint64_t read, std::uint64_t written);
// The barcodes written so far, of the products the press walks.
std::string WrittenOfTotalText(std::uint64_t written, std::uint64_t total);
// About how long the press still takes, in whole seconds.
std::string TimeLeftText(std::uint64_t seconds);
// Nothing has moved for a while: a locked row, a slow network.
std::string WaitingForDatabaseText();

// ---- Message boxes ----------------------------------------------------------

// The message box's one button; "&" marks the O as its access key.
std::string MessageBoxOkButtonText();
// The error box for a failure that carries no text of its own.
std::string UnknownErrorText();

// ---- The command line --------------------------------------------------------

std::string UsageText();
std::string VersionText(std::string_view version);
// Every argument after the program's name, then the usage.
std::string UnrecognisedArgumentsText(std::span<const char* const> arguments);
// --lista as the last argument, or followed by another option; then the usage.
std::string MissingListFileText();
// An option given twice; then the usage.
std::string RepeatedOptionText(std::string_view option);
// --previa or --lista without --sem-janela; then the usage.
std::string OptionWithoutWindowText(std::string_view option);

// ---- A run from a script ------------------------------------------------------

// The first line of a preview's message, before what a press would say.
std::string PreviewFirstLine();
// A preview stopped before the end of the table.
std::string PreviewCancelledText();
// The list file is refused before anything is read; the path as given.
std::string ListIsFolderText(std::string_view path);
std::string ListFolderMissingText(std::string_view path);
std::string ListNotRegularFileText(std::string_view path);
// A file that is neither empty nor an earlier list.
std::string ListWouldReplaceAnotherFileText(std::string_view path);
// The folder does not let a file be made in it; detail: the system's reason.
std::string ListFolderNotWritableText(std::string_view path, std::string_view detail);
// Writing or renaming the list failed at the end; detail: the system's reason.
std::string ListNotWrittenText(std::string_view path, std::string_view detail);

// ---- Reading the settings file (the error box adds the full stop) ----------

std::string FileNotFoundText();
std::string PathNotFoundText();
std::string AccessDeniedText();
std::string DiskReadErrorText();

// ---- The database client --------------------------------------------------

// triedNames: the library names tried, separated by ", ", each with its
// detail below when it loaded but did not serve.
std::string ClientLibraryNotLoadedText(std::string_view triedNames);
std::string WithoutMasterEntryPointDetail(std::string_view libraryName);
std::string WithoutMasterInterfaceDetail(std::string_view libraryName);
// The database reported an error without any text.
std::string DatabaseErrorText();
// The database's answer came in a form the program cannot read: the table's
// description, or the packed rows of a read (an integer that is not one, a
// row cut short). In English, as the client's own errors are.
std::string UnreadableDescriptionText();
std::string PackedIntegerNotANumberText();
std::string PackedRowsCutShortText();
// A column the program reads as an integer holds other values (a text, a
// fraction): the table is refused before any row is read.
std::string ColumnNotIntegerText(std::string_view column, std::string_view table);
// An operation stopped by the user's Cancel.
std::string OperationCancelledText();

// ---- Labels (--etiquetas) ---------------------------------------------------

// A price on a label; amount: "12,34", "1.234,50".
std::string PriceLabelText(std::string_view amount);
// The command line: an option without its value, or out of place; then the usage.
std::string MissingLabelFileText();
std::string MissingEarlierListText();
std::string MissingSheetNameText();
std::string MissingStartLabelText();
// --da-lista, --folha or --inicio without --etiquetas.
std::string OptionWithoutLabelsText(std::string_view option);
// --etiquetas with --previa: a preview gives no product a barcode.
std::string LabelsWithPreviewText();
// --lista with --da-lista: no press runs, so there is no new list.
std::string ListWithEarlierListText();
// sheetNames: the names --folha takes, separated by ", ".
std::string UnknownSheetText(std::string_view name, std::string_view sheetNames);
std::string StartLabelOutOfRangeText(std::string_view given, std::string_view sheetName, unsigned labelsPerSheet);
// The label file is refused before anything is read; the path as given.
std::string LabelsIsFolderText(std::string_view path);
std::string LabelsFolderMissingText(std::string_view path);
std::string LabelsNotRegularFileText(std::string_view path);
// A file that is neither empty nor a PDF.
std::string LabelsWouldReplaceAnotherFileText(std::string_view path);
std::string LabelsFolderNotWritableText(std::string_view path, std::string_view detail);
std::string LabelsNotWrittenText(std::string_view path, std::string_view detail);
// The earlier list (--da-lista) cannot be read, or is not a list this
// program wrote; line: the first line that is not a list's, from 1.
std::string EarlierListNotReadText(std::string_view path, std::string_view detail);
std::string NotAnEarlierListText(std::string_view path);
std::string EarlierListBadLineText(std::string_view path, std::uint64_t line);
// The labels written, and the line added for the list's rows left out.
std::string LabelsWrittenText(std::uint64_t labels, std::string_view path);
std::string LabelsLeftOutLine(std::uint64_t rows);
// No product to print: no file is written.
std::string NoLabelsText(std::string_view path);
// The press ended without a connection to read the products' names from.
std::string LabelsWithoutConnectionText(std::string_view path);
