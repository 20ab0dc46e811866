#pragma once

#include "Application.h"
#include "BackgroundPress.h"
#include "Forms.h"
#include "GivenBarcode.h"
#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class EIBError;
class TTakenBarcodes;

// The main window: one Ok button that gives every product still carrying the
// placeholder barcode a real EAN-13 code. The components are members, built
// with the window and destroyed with it, last created first destroyed: the
// table (an unwritten edit is dropped), then the transaction (committed if
// still running), then the connection. A press of Ok works on a thread of
// its own (see TBackgroundPress) while the window stays alive.
class TForm1 : public TForm
{
public:
    explicit TForm1(TApplication& application);
    ~TForm1();

private:
    TApplication& application_;

public:
    TButton* const Button1;
    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    TIBTable Produto;
    TIntegerField ProdutoCODIGO;
    TIntegerField ProdutoFILIAL;
    TStringField ProdutoCODIGOBARRA;

    void Button1Click(TButton* Sender);
    // The EAN-13 check digit of twelve decimal digits, "0" to "9"; "Erro"
    // for any other input. Never raises.
    static void DefineEAN13(const std::string& code, std::string& result);
    // The barcode a product with a non-negative code receives: "7", the code
    // with the mask "00000000000", the check digit.
    static std::string GeneratedBarcode(std::int32_t code);
    // The CODIGO of the products the last press left with the placeholder
    // because their barcode belongs to another product, each once, in the
    // order the walk met them (as far as that press went).
    const std::vector<std::int32_t>& TakenBarcodeCodes() const { return takenBarcodeCodes_; }

    // How the last press ended: walked to the end, stopped by a cancel (the
    // cancel's message, or the connection abandoned), the database not
    // opened, or a failure shown in the error box.
    enum class TPressEnd { NotRun, Finished, Cancelled, InvalidDatabase, Failed };
    TPressEnd LastPressEnd() const { return lastPressEnd_; }

    // For a run from a script. From the next press on, presses keep the rows
    // they give a barcode (GivenBarcodes).
    void KeepGivenBarcodes() { keepGiven_ = true; }
    // From the next press on, a press is a preview: the same walk and the
    // same decisions, in a read-only transaction, nothing edited. A preview
    // that reaches the end hands the rows a press would give a barcode to
    // showRows, then shows the press's message under a first line saying
    // that nothing was written.
    void MakePreview(std::function<void(std::span<const TGivenBarcode>)> showRows);
    // The rows the last press gave a barcode, in key order, when kept: for a
    // preview, those a press would give; otherwise those written and
    // committed, so far as known (see CommitLastPress).
    const std::vector<TGivenBarcode>& GivenBarcodes() const { return givenBarcodes_; }
    // Commits what the last press wrote and left uncommitted (the rows before
    // a refused one), as closing the window does; a failed commit is rolled
    // back and raised. GivenBarcodes then holds exactly the rows the press
    // left committed.
    void CommitLastPress();

private:
    // A press cancelled by the user: what was written is committed and the
    // user is told how much; cancelled before the table was opened, that
    // none was.
    TPressOutcome EndCancelledPress();
    void MoveOn(const std::function<void()>& heldBack);
    void ReadTheTableAfresh();
    // What the pass does with the current row; a press and a preview both
    // walk by it. Give: `barcode` is the one to write.
    enum class TRowAction { Leave, KeepNegative, KeepWithoutCode, KeepTaken, Give };
    TRowAction DecideRow(TTakenBarcodes& takenBarcodes, std::string& barcode);
    // The rows given a barcode are cut to those the table has written: it
    // writes them in the order they were edited.
    void KeepOnlyWrittenGiven();
    // After a commit: the rows written so far are durable.
    void MarkGivenCommitted();
    // Writes the rows still queued, then commits the press's work and goes
    // on in the same transaction; a refused commit is undone (see
    // UndoRefusedCommit) and raised.
    void CommitPressWork();
    // Rolls back the transaction whose commit the database refused, unless
    // the failure was the user's cancel; the rows given are cut to those
    // committed before.
    void UndoRefusedCommit(const EIBError& refusal);

    // What the press walks, for its progress: the rows counted first (-1
    // when not counted) and the rows done.
    std::atomic<std::int64_t> rowsToWalk_ = -1;
    std::atomic<std::uint64_t> rowsWalked_ = 0;
    std::vector<std::int32_t> takenBarcodeCodes_;
    TPressEnd lastPressEnd_ = TPressEnd::NotRun;
    bool keepGiven_ = false;
    bool preview_ = false;
    std::function<void(std::span<const TGivenBarcode>)> showPreviewRows_;
    // A press's rows given a barcode, in the order edited; in a press, the
    // first committedGiven_ of them are committed.
    std::vector<TGivenBarcode> givenBarcodes_;
    std::size_t committedGiven_ = 0;
    std::uint64_t writtenAtPressStart_ = 0;
    // Last member: gone before the components it works on.
    TBackgroundPress press_;
};
