#include "Ean13Check.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WriteStall.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
const std::string ConflictText = "update conflicts with concurrent update";
constexpr int ProductCount = 8;
constexpr int ChangedByAnother = 6;

struct TOtherUser
{
    const char* name;
    const char* change;                 // SET clause committed on CODIGO 6 while the pass runs
    std::optional<std::string> barcode; // what CODIGO 6 holds in the end
};

void PrintTo(const TOtherUser& other, std::ostream* out)
{
    *out << other.name;
}

// Another user, on an attachment of their own to the test server, changes
// and commits product 6 while the window's pass is at product 3: the pass
// reaches a row changed after its transaction began.
class UpdateConflict : public testing::TestWithParam<TOtherUser>
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db.emplace(CreateStallableProdutoOnServer(dir / "produto.fdb", ProductCount));
        WriteFile(dir / "tovarind.txt", db->ConnectionName() + "\r\n");
    }

    TTempDir dir;
    TCurrentDirectory cwd{dir.Path()};
    std::optional<TTestDatabase> db;
    TShellUnderTest shell;
};

TEST_P(UpdateConflict, ThePressAfterItCommitsAndReadsTheTableAnewSoTheOtherUsersValueWins)
{
    {
        TWriteStall stall(*db, 3, [&] {
            db->ExecuteScript("UPDATE PRODUTO SET " + std::string(GetParam().change) +
                              " WHERE CODIGO = " + std::to_string(ChangedByAnother) + ";");
        });
        shell.PressOk();
        ASSERT_TRUE(stall.ActionRan());
    }
    ExpectOnlyBoxContaining(shell, TBoxKind::Error, ConflictText);
    const auto otherUsersRow = db->Query("SELECT * FROM PRODUTO WHERE CODIGO = 6");

    shell.ForgetShown();
    for (int press = 2; press <= 3; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        shell.PressOk();
        EXPECT_EQ(ShownTexts(shell.Boxes()), std::vector<std::string>{"message: Acabou"});
        shell.ForgetShown();
    }

    std::vector<TRow> expected;
    for (int codigo = 1; codigo <= ProductCount; ++codigo)
        expected.push_back({std::to_string(codigo), "1",
                            codigo == ChangedByAnother ? GetParam().barcode : ExpectedBarcode(codigo)});
    EXPECT_EQ(CommittedBarcodes(*db), expected);
    // Every other column of the other user's row is as they left it.
    auto row = db->Query("SELECT * FROM PRODUTO WHERE CODIGO = 6");
    auto before = otherUsersRow;
    for (auto* rows : {&row, &before})
        (*rows)[0][3].reset(); // CODIGOBARRA, the fourth column
    EXPECT_EQ(row, before);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UpdateConflict,
    testing::Values(TOtherUser{"GivesItsOwnBarcode", "CODIGOBARRA = '7891234567895'", "7891234567895"},
                    TOtherUser{"LeavesThePlaceholder", "NOME = 'Alterado no caixa', PRECOVENDA = 9.9",
                               ExpectedBarcode(ChangedByAnother)}),
    [](const testing::TestParamInfo<TOtherUser>& info) { return std::string(info.param.name); });
}
