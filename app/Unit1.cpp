#include "Unit1.h"

#include "client/IBError.h"
#include "SettingsFile.h"
#include "TakenBarcodes.h"
#include "UserTexts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

namespace
{
const std::string PlaceholderBarcode = "0000000000000";
// The database name the window was designed with: the connection keeps it
// until a press finds a name on the settings file's first line (an empty
// first line names none).
const std::string DesignTimeDatabaseName = "D:\\Projetos\\Brevant 3\\Tovarind.GDB";
// The window as it was designed: its outer size, frame included (it opens
// centred on the screen rather than at its designed position), its font,
// and the button in client coordinates.
TFormDesign Form1Design()
{
    return {.caption = MainWindowCaption(), .outerWidth = 544, .outerHeight = 375,
            .font = {.name = "MS Sans Serif", .height = -11}};
}

TButtonDesign Button1Design()
{
    return {.caption = OkButtonText(), .left = 232, .top = 160, .width = 75, .height = 25};
}

// The product table's rows are cached this many at a time.
constexpr unsigned ProdutoBufferChunks = 1000;
// Changed rows are written up to this many in one round trip, which over a
// network costs what one row's would. What a group's packed parameters hold
// decides first, fewer rows than this (see TRowGroupUpdate).
constexpr unsigned ProdutoWriteGroupRows = 20000;
// The barcode field's characters: an EAN-13.
constexpr unsigned BarcodeCharacters = 13;

// A generated barcode: this prefix, the code with the mask, a check digit.
const TGeneratedBarcodeShape GeneratedBarcodeShape{.prefix = "7", .codeDigits = 11};

// The code with the mask "00000000000": at least eleven digits, zero-padded
// on the left, a "-" in front of a negative value.
std::string FormatCodeMask(std::int32_t code)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*lld", static_cast<int>(GeneratedBarcodeShape.codeDigits),
                  std::llabs(static_cast<long long>(code)));
    return (code < 0 ? "-" : "") + std::string(digits);
}
}

TForm1::TForm1(TApplication& application)
    : TForm(Form1Design()),
      application_(application),
      Button1(AddButton(Button1Design(), [this] { application_.HandleEvent([this] { Button1Click(Button1); }); })),
      IBDatabase1(DesignTimeDatabaseName, LoginParamsFromEnvironment(), CurrentSqlDialect),
      IBTransaction1(IBDatabase1),
      Produto(IBDatabase1, IBTransaction1, "PRODUTO", ProdutoBufferChunks, ProdutoWriteGroupRows),
      ProdutoCODIGO(Produto, "CODIGO"),
      ProdutoFILIAL(Produto, "FILIAL"),
      ProdutoCODIGOBARRA(Produto, "CODIGOBARRA", BarcodeCharacters),
      press_(*this, *Button1,
             {.connectingTo = [this] { return DatabaseNameShown(IBDatabase1.AttachingTo()); },
              .rowsRead = [this] { return Produto.RowsRead(); },
              .rowsWritten = [this] { return Produto.RowsWritten(); },
              .rowsToWalk =
                  [this] {
                      const std::int64_t rows = rowsToWalk_.load();
                      return rows < 0 ? std::nullopt : std::optional<std::uint64_t>(rows);
                  },
              .rowsWalked = [this] { return rowsWalked_.load(); },
              .rowsWaiting = [this] { return static_cast<std::uint64_t>(Produto.RowsWaiting()); },
              .roundTrip = [this] { return Produto.RoundTrip(); },
              .linkBacklog = [this] { return Produto.LinkBacklog(); },
              .cancelDatabase = [this] { IBDatabase1.CancelOperation(); },
              .abandonConnection = [this] { IBDatabase1.AbandonConnection(); },
              .clearPendingCancel = [this] { IBDatabase1.ClearPendingCancel(); }},
             [this] { return EndCancelledPress(); }, [this] { application_.Terminate(); })
{
    // Only the rows that can change come to the program; the pass still
    // tests each one byte for byte (a CHAR column's padded placeholder is
    // equal for the database and is left alone).
    Produto.SetFilter(ProdutoCODIGOBARRA, PlaceholderBarcode);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click(TButton* /*Sender*/)
{
    // The work runs off the window's thread; the user is told how it ended
    // once the press is over.
    const auto work = [this]() -> TPressOutcome {
        lastPressEnd_ = TPressEnd::Failed; // until the press ends otherwise
        ReadTheTableAfresh();
        givenBarcodes_.clear();
        committedGiven_ = 0;
        writtenAtPressStart_ = Produto.RowsWritten();

        // The database named on the settings file's first line; an empty first
        // line keeps the current name and lets the table connect.
        std::string databaseName;
        try {
            databaseName = ReadTextFileFirstLine(SettingsFilePath(), [this] { press_.CheckCancelled(); });
        } catch (const EFirstLineTooLong& tooLong) {
            // No database has such a name: answered as a name that cannot be opened.
            lastPressEnd_ = TPressEnd::InvalidDatabase;
            return {.message = InvalidDatabaseFileTooLongNameText(tooLong.Start()), .endsProgram = true};
        }
        if (!databaseName.empty()) {
            IBDatabase1.SetDatabaseName(databaseName);
            try {
                IBDatabase1.Open();
                IBTransaction1.SetActive(true);
            } catch (const EIBError& error) {
                // Any failure the client or the server reports: no file, not a
                // database, no client library, a refused login, no server.
                if (IsCancellation(error))
                    throw;
                lastPressEnd_ = TPressEnd::InvalidDatabase;
                return {.message = InvalidDatabaseFileText(DatabaseNameShown(databaseName)), .endsProgram = true};
            }
        }

        // A product with a negative code keeps its placeholder: its stem would
        // not be a barcode. So does one without a code (a table whose key
        // leaves CODIGO free), which no barcode stands for, and one whose
        // barcode another product already holds: it would answer the scanner.
        // The user is told of each.
        std::uint64_t negativeCodes = 0;
        std::uint64_t nullCodes = 0;
        std::uint64_t takenBarcodeRows = 0;
        takenBarcodeCodes_.clear();
        std::unordered_set<std::int32_t> listedCodes;
        const auto keepsPlaceholderAsTaken = [&](std::int32_t code) {
            ++takenBarcodeRows;
            // Each product once, wherever its rows lie in the walk.
            if (listedCodes.insert(code).second)
                takenBarcodeCodes_.push_back(code);
        };
        rowsToWalk_ = -1;
        rowsWalked_ = 0;
        Produto.Open();
        // Where an index leads with the barcode, the table counted the rows
        // to walk through it; without one, counting would be another scan of
        // the table.
        if (const auto rows = Produto.FilterCount())
            rowsToWalk_ = static_cast<std::int64_t>(*rows);
        TTakenBarcodes takenBarcodes(IBDatabase1, IBTransaction1, Produto, ProdutoCODIGOBARRA, ProdutoCODIGO,
                                     GeneratedBarcodeShape, PlaceholderBarcode, !preview_);
        // The rows after one held back are walked again: counted once.
        std::size_t furthestRow = 0;
        Produto.First();
        while (!Produto.Eof()) {
            press_.CheckCancelled();
            std::string barcode;
            switch (DecideRow(takenBarcodes, barcode)) {
            case TRowAction::Leave:
                break;
            case TRowAction::KeepNegative:
                if (Produto.RecNo() > furthestRow)
                    ++negativeCodes;
                break;
            case TRowAction::KeepWithoutCode:
                if (Produto.RecNo() > furthestRow)
                    ++nullCodes;
                break;
            case TRowAction::KeepTaken:
                keepsPlaceholderAsTaken(ProdutoCODIGO.AsInteger());
                break;
            case TRowAction::Give:
                if (keepGiven_)
                    givenBarcodes_.push_back({ProdutoCODIGO.AsInteger(),
                                              ProdutoFILIAL.IsNull() ? std::nullopt
                                                                     : std::optional(ProdutoFILIAL.AsInteger()),
                                              barcode});
                if (!preview_) {
                    Produto.Edit();
                    ProdutoCODIGOBARRA.SetAsString(barcode);
                }
                break;
            }
            furthestRow = std::max(furthestRow, Produto.RecNo());
            MoveOn([&] { keepsPlaceholderAsTaken(ProdutoCODIGO.AsInteger()); });
            // After a row held back, the rows after it are walked again:
            // until then, they are not done.
            rowsWalked_ = Produto.Eof() ? furthestRow : std::min(furthestRow, Produto.RecNo() - 1);
        }
        CommitPressWork();

        std::string message = negativeCodes == 0 ? DoneText() : DoneWithNegativeCodesText(negativeCodes);
        if (nullCodes != 0)
            message += "\n" + WithoutCodeLine(nullCodes);
        if (takenBarcodeRows != 0)
            message += "\n" + TakenBarcodesLine(takenBarcodeRows, takenBarcodeCodes_);
        if (preview_)
            message = PreviewFirstLine() + "\n" + message;
        lastPressEnd_ = TPressEnd::Finished;
        return {.message = message};
    };
    TPressOutcome outcome;
    try {
        outcome = press_.Run(work);
    } catch (const EConnectionAbandoned&) {
        // The cancel was answered by cutting the connection.
        lastPressEnd_ = TPressEnd::Cancelled;
        throw;
    }
    if (preview_ && lastPressEnd_ == TPressEnd::Finished && showPreviewRows_)
        showPreviewRows_(givenBarcodes_);
    if (!outcome.message.empty())
        application_.ShowMessage(outcome.message);
    if (outcome.endsProgram)
        application_.Terminate();
}

TForm1::TRowAction TForm1::DecideRow(TTakenBarcodes& takenBarcodes, std::string& barcode)
{
    if (ProdutoCODIGOBARRA.AsString() != PlaceholderBarcode)
        return TRowAction::Leave;
    if (ProdutoCODIGO.IsNull())
        return TRowAction::KeepWithoutCode;
    const std::int32_t code = ProdutoCODIGO.AsInteger();
    if (code < 0)
        return TRowAction::KeepNegative;
    if (takenBarcodes.HeldByAnotherProduct(code))
        return TRowAction::KeepTaken;
    barcode = GeneratedBarcode(code);
    return TRowAction::Give;
}

void TForm1::MakePreview(std::function<void(std::span<const TGivenBarcode>)> showRows)
{
    preview_ = true;
    keepGiven_ = true;
    showPreviewRows_ = std::move(showRows);
    // Takes effect when the next press starts its transaction.
    IBTransaction1.SetReadOnly(true);
}

void TForm1::KeepOnlyWrittenGiven()
{
    if (preview_)
        return;
    const std::uint64_t written = Produto.RowsWritten() - writtenAtPressStart_;
    if (written < givenBarcodes_.size())
        givenBarcodes_.resize(static_cast<std::size_t>(written));
}

void TForm1::MarkGivenCommitted()
{
    KeepOnlyWrittenGiven();
    committedGiven_ = givenBarcodes_.size();
}

// A commit the database refuses (a trigger on the transaction's commit, a
// constraint checked then) leaves the transaction running with the press's
// rows in it: a later commit, the next press's or the window's closing,
// could then make durable what the user was told failed. The transaction is
// rolled back at once instead, and the next press starts a new one. A
// commit stopped by the user's cancel is no refusal: the cancel's ending
// commits again.
void TForm1::UndoRefusedCommit(const EIBError& refusal)
{
    if (IsCancellation(refusal) || !IBTransaction1.InTransaction())
        return;
    // A failure, also where a cancel's ending was refused: nothing of the
    // press was kept.
    lastPressEnd_ = TPressEnd::Failed;
    try {
        IBTransaction1.Rollback();
    } catch (...) {
        // The handle is gone all the same: the server undoes the work.
    }
    givenBarcodes_.resize(committedGiven_);
}

void TForm1::CommitPressWork()
{
    // A row the database refuses is the press's failure, and the rows
    // before it stay written: they go before the commit, outside its undo.
    Produto.WritePendingRows();
    try {
        IBTransaction1.CommitRetaining();
    } catch (const EIBError& refusal) {
        UndoRefusedCommit(refusal);
        throw;
    }
    MarkGivenCommitted();
}

void TForm1::CommitLastPress()
{
    if (preview_)
        return;
    if (!IBTransaction1.InTransaction()) {
        // Lost with the connection: only what a commit made durable stays.
        givenBarcodes_.resize(committedGiven_);
        return;
    }
    try {
        IBTransaction1.Commit();
    } catch (...) {
        try {
            IBTransaction1.Rollback();
        } catch (...) {
            // The server undoes the work when the handle goes.
        }
        givenBarcodes_.resize(committedGiven_);
        throw;
    }
    MarkGivenCommitted();
}

// Moves to the next row. A row the table held back, its barcode being
// another product's as the database found it when the row was sent, keeps
// its placeholder; the walk goes on after it, and the rows after it, not
// written, come again.
void TForm1::MoveOn(const std::function<void()>& heldBack)
{
    for (;;) {
        try {
            Produto.Next();
            return;
        } catch (const EValueHeld&) {
            heldBack();
            // The held row and those after it were not written; the latter
            // come again.
            KeepOnlyWrittenGiven();
            Produto.Cancel();
        }
    }
}

TPressOutcome TForm1::EndCancelledPress()
{
    lastPressEnd_ = TPressEnd::Cancelled;
    if (preview_)
        return {.message = PreviewCancelledText()};
    // Stopped before the table opened (still connecting, say): nothing was
    // written, and the user is told so as after any cancel.
    if (!Produto.Active())
        return {.message = CancelledPressText(0, PlaceholderBarcode)};
    // A row held back keeps its placeholder, and the rows after it are left
    // for the next press. The rows still queued go in groups that each come
    // back soon, so that the watch on the cancel sees them move however hard
    // the table's triggers work.
    for (;;) {
        try {
            Produto.WritePendingRowsPaced();
            break;
        } catch (const EValueHeld&) {
            Produto.Cancel();
        }
    }
    CommitPressWork();
    return {.message = CancelledPressText(press_.RowsWritten(), PlaceholderBarcode)};
}

// Every press answers for the table as it is when the press starts. A
// connection found lost is dropped with its transaction and the rows the
// table held (the server has rolled back what was written in it), so this
// press connects as a first press does. Otherwise what the last press wrote
// is committed, which closes the table: this press reads it anew in a new
// transaction. The transaction is a snapshot, so going on in the old one
// would show neither the rows other users added or changed since, nor, after
// an update conflict, the other user's value; and a read cancelled or failed
// in it must not outlive its press.
//
// Over a far link every request is a round trip: the commit, when there is
// one, is also what finds the connection lost, and a ping asks only when it
// fails (a lost connection's request may fail with any code).
void TForm1::ReadTheTableAfresh()
{
    if (!IBTransaction1.InTransaction()) {
        IBDatabase1.DropIfLost();
        return;
    }
    try {
        IBTransaction1.Commit();
    } catch (const EIBError& refusal) {
        if (!IBDatabase1.DropIfLost()) {
            UndoRefusedCommit(refusal);
            throw;
        }
    }
}

std::string TForm1::GeneratedBarcode(std::int32_t code)
{
    // Twelve characters for every non-negative code; the 13-character field
    // stores the whole barcode.
    const std::string stem = GeneratedBarcodeShape.prefix + FormatCodeMask(code);
    std::string checkDigit;
    DefineEAN13(stem, checkDigit);
    return stem + checkDigit;
}

void TForm1::DefineEAN13(const std::string& code, std::string& result)
{
    result = "Erro";
    for (char c : code) {
        if (c < '0' || c > '9')
            return;
    }
    if (code.size() != 12)
        return;
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
    result = std::string(1, static_cast<char>('0' + (10 - sum % 10) % 10));
}
