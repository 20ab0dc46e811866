#pragma once

#include "Application.h"
#include "BackgroundPress.h"
#include "IBDatabase.h"
#include "IBField.h"
#include "IBTable.h"
#include "IBTransaction.h"

#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui { class TForm1; }

// The main window: one Ok button that gives every product still carrying the
// placeholder barcode a real EAN-13 code. The components are members, built
// with the window and destroyed with it, last created first destroyed: the
// table (an unwritten edit is dropped), then the transaction (committed if
// still running), then the connection. A press of Ok works on a thread of
// its own (see TBackgroundPress) while the window stays alive.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(TApplication& application, QWidget* parent = nullptr);
    ~TForm1() override;

private:
    std::unique_ptr<Ui::TForm1> ui_;
    TApplication& application_;

public:
    QPushButton* const Button1;
    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    TIBTable Produto;
    TIntegerField ProdutoCODIGO;
    TIntegerField ProdutoFILIAL;
    TStringField ProdutoCODIGOBARRA;

    void Button1Click(QObject* Sender);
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A press cancelled by the user: what was written is committed and the
    // user is told how much. Cancelled before the table was opened, nothing
    // was written and nothing is said.
    TPressOutcome EndCancelledPress();
    void MoveOn(const std::function<void()>& heldBack);
    void ReadTheTableAfresh();

    bool placed_ = false;
    // What the press walks, for its progress: the rows counted first (-1
    // when not counted) and the rows done.
    std::atomic<std::int64_t> rowsToWalk_ = -1;
    std::atomic<std::uint64_t> rowsWalked_ = 0;
    std::vector<std::int32_t> takenBarcodeCodes_;
    // Last member: gone before the components it works on.
    TBackgroundPress press_;
};
