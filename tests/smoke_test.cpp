/*
 * Presses the window's button once on a small embedded database and checks the closing message and
 * the barcodes written in place of the placeholders.
 */
#include "RecordingMessageBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "Unit1.h"

#include <gtest/gtest.h>

TEST(Smoke, PassOnSmallTable)
{
    TTempDir dir;
    auto db = TTestDatabase::CreateEmbedded(dir / "a.fdb");
    db.ExecuteScript("CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, CODIGOBARRA VARCHAR(13), PRIMARY KEY (CODIGO, FILIAL));\n"
                     "COMMIT;\n"
                     "INSERT INTO PRODUTO VALUES (123, 1, '0000000000000');\n"
                     "INSERT INTO PRODUTO VALUES (1, 1, '0000000000000');\n");
    // Only the first line names the database; the second must be ignored.
    WriteFile(dir / "tovarind.txt", db.ConnectionName() + "\r\nsecond\r\n");
    TCurrentDirectory cwd(dir.Path());
    auto boxes = std::make_unique<TRecordingMessageBoxes>();
    // Kept before the move, as the application takes over the boxes.
    auto* shown = boxes.get();
    TApplication app("Test", std::move(boxes));
    {
        TForm1 form(app);
        form.Button1->click();
        ASSERT_EQ(shown->shown.size(), 1u);
        EXPECT_EQ(shown->shown[0].text.toStdString(), "Acabou");
    }
    auto rows = db.Query("SELECT CODIGO, CODIGOBARRA FROM PRODUTO ORDER BY CODIGO");
    ASSERT_EQ(rows.size(), 2u);
    // Stem 700000000001 weighs 7 + 3*1 = 10, so the check digit is 0.
    EXPECT_EQ(*rows[0][1], "7000000000010");
    EXPECT_EQ(*rows[1][1], "7000000001239");
}
