/*
 * Checks a relay that sits between a client and a server and holds data back for a set delay. Most
 * tests join a loopback client to a small server through it and look at what arrives, when, what
 * is counted and how connections end. The last sends the window's whole pass over PRODUTO through
 * the relay to a database server.
 */
#include "DelayRelay.h"
#include "EchoServer.h"
#include "ProdutoRows.h"
#include "ShellUnderTest.h"
#include "ShownBoxes.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void; after a
// failure the caller still gets the empty socket.
TSocket ConnectThrough(const TDelayRelay& relay)
{
    TSocket socket = ConnectToLoopback(relay.Port());
    EXPECT_TRUE(socket) << "the relay does not accept connections";
    return socket;
}

// Bytes no two stretches of which look alike, so a lost, doubled or
// reordered chunk shows.
std::string Pattern(std::size_t size)
{
    // The i / 251 term shifts the values as the bytes go on; i * 7 alone would repeat every 256
    // bytes. Byte 0 is 0, byte 256 is 1.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}
}

// The delay each way, in microseconds.
class DelayRelayCarriesEveryByte : public testing::TestWithParam<int>
{
};

TEST_P(DelayRelayCarriesEveryByte, BothWaysInOrderAndPassesTheEndOn)
{
    // Declared before the relay, so it is destroyed after it and outlives the connections the
    // relay holds to it.
    TEchoServer echo;
    TDelayRelay relay(std::chrono::microseconds(GetParam()), echo.Port());
    const TSocket socket = ConnectThrough(relay);
    const std::string sent = Pattern(3 * 1024 * 1024 + 17);

    // The sender writes in uneven pieces while the replies come back, so
    // the relay's queues hold many chunks each way at once.
    std::thread sender([&] {
        std::size_t offset = 0;
        // Sizes run 1, 6, 31, 156, 781 and on, always between 1 and 65521, so each turn makes
        // progress; the last piece is cut to what is left.
        for (std::size_t piece = 1; offset < sent.size(); piece = piece * 5 % 65521 + 1) {
            const std::size_t size = std::min(piece, sent.size() - offset);
            ASSERT_TRUE(socket.SendAll(std::string_view(sent).substr(offset, size)));
            offset += size;
        }
        // Ends only the sending direction: the replies still on their way can be read.
        socket.ShutdownSend();
    });
    std::string received(sent.size(), '\0');
    const bool complete = socket.ReceiveAll(received.data(), received.size());
    // Joined before the ASSERT below, which returns on failure: destroying a thread still joinable
    // would terminate the test program.
    sender.join();
    ASSERT_TRUE(complete);
    // Compared inside EXPECT_TRUE so a failure does not print two strings of three megabytes.
    EXPECT_TRUE(received == sent) << "the echo differs from what was sent";
    char extra;
    // Zero means the end of the stream; a doubled byte would give 1 here.
    EXPECT_EQ(socket.Receive(&extra, 1), 0u) << "the echo server's end did not come through";
    EXPECT_GT(relay.ClientChunks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayRelayCarriesEveryByte, testing::Values(0, 500, 2000),
                         [](const auto& info) { return "Delay" + std::to_string(info.param) + "us"; });

TEST(DelayRelay, NeverDeliversAChunkBeforeItsDelay)
{
    TEchoServer echo;
    const auto delay = 3ms;
    TDelayRelay relay(delay, echo.Port());
    const TSocket socket = ConnectThrough(relay);
    for (int trip = 0; trip < 5; ++trip) {
        const auto start = std::chrono::steady_clock::now();
        char reply = 0;
        ASSERT_TRUE(socket.SendAll("x"));
        ASSERT_TRUE(socket.ReceiveAll(&reply, 1));
        EXPECT_EQ(reply, 'x');
        // The byte is delayed going and coming, so a trip takes at least 6 ms. There is no upper
        // bound, as a busy machine may add any amount.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * delay) << "trip " << trip;
    }
}

// The relay tells reads from other requests by the size of their answers:
// a server that answers each one-byte request with as many bytes as the
// request's byte names, in kilobytes.
TEST(DelayRelay, CountsTheRequestsWhoseAnswerIsLarge)
{
    // Listening before the thread starts, so the relay can connect even if Accept has not been
    // reached yet.
    const TSocket listener = ListenOnLoopback();
    std::thread server([&listener] {
        const TSocket connection = Accept(listener);
        char kilobytes;
        while (connection.Receive(&kilobytes, 1) == 1) {
            if (!connection.SendAll(std::string(static_cast<std::size_t>(kilobytes) * 1024, 'a')))
                break;
        }
    });
    {
        // The inner block destroys the socket and the relay before server.join(): the server's
        // loop waits in Receive until its connection ends, so joining earlier would hang.
        TDelayRelay relay(500us, listener.LocalPort());
        const TSocket socket = ConnectThrough(relay);
        // Two answers of 10 KB in a row are two small ones, not one large;
        // the 40 KB answer arrives in many chunks and counts once.
        for (const char kilobytes : {1, 40, 10, 10, 16, 15}) {
            ASSERT_TRUE(socket.SendAll(std::string(1, kilobytes)));
            std::string answer(static_cast<std::size_t>(kilobytes) * 1024, '\0');
            // The whole answer is read before the next request goes out, so no two answers
            // overlap.
            ASSERT_TRUE(socket.ReceiveAll(answer.data(), answer.size()));
        }
        EXPECT_EQ(relay.ClientRequests(), 6u);
        // The two are the 40 KB and 16 KB answers; 15 KB must still count as small, which pins the
        // limit between those sizes.
        EXPECT_EQ(relay.LargeAnswers(), 2u);
    }
    server.join();
}

TEST(DelayRelay, ClosesAClientWhoseServerCannotBeReached)
{
    // A port nobody listens on any more.
    const std::uint16_t closedPort = ListenOnLoopback().LocalPort();
    TDelayRelay relay(0us, closedPort);
    // Connecting succeeds even so, because the relay itself accepts; the failure shows only as the
    // end of the stream.
    const TSocket socket = ConnectThrough(relay);
    char byte;
    EXPECT_EQ(socket.Receive(&byte, 1), 0u);
}

TEST(DelayRelay, GoingAwayCutsItsOpenConnections)
{
    TEchoServer echo;
    // Declared outside the block so that it outlives the relay and can see its end.
    TSocket socket;
    {
        TDelayRelay relay(1ms, echo.Port());
        socket = ConnectThrough(relay);
        char reply = 0;
        ASSERT_TRUE(socket.SendAll("y"));
        // The full round trip proves the connection was up on both sides before the relay goes.
        ASSERT_TRUE(socket.ReceiveAll(&reply, 1));
    }
    char byte;
    EXPECT_EQ(socket.Receive(&byte, 1), 0u);
}

TEST(DelayRelay, CarriesThePassOfTheWindowToTheServer)
{
    REQUIRE_TEST_SERVER();
    TTempDir dir;
    auto db = TTestDatabase::CreateOnServer(dir / "relayed.fdb");
    db.LoadFixture("produto.sql");
    // Covers a code with two rows, a real barcode, a null one and a longer code; only the rows
    // with the placeholder should change.
    db.ExecuteScript(InsertProduto(5, 1, Placeholder) + InsertProduto(5, 2, Placeholder) +
                     InsertProduto(6, 1, "7891234567895") + InsertProduto(7, 1, std::nullopt) +
                     InsertProduto(123, 1, Placeholder));
    TDelayRelay relay(500us, 3050);
    // Names the relay's port instead of the server's, which is what takes the window through the
    // relay.
    WriteFile(dir / "tovarind.txt",
              "localhost/" + std::to_string(relay.Port()) + ":" + (dir / "relayed.fdb").string() + "\r\n");
    TCurrentDirectory cwd(dir.Path());

    TShellUnderTest shell;
    shell.PressOk();

    ExpectOnlyBox(shell, TBoxKind::Message, "Acabou");
    EXPECT_GT(relay.ClientChunks(), 0u) << "the window did not go through the relay";
    // New barcodes are 7, the code padded to eleven digits and the check digit. For code 5 the
    // weighted sum is 7 + 3 * 5 = 22, so 8 completes it to 30; both rows of code 5 get the same
    // one.
    EXPECT_EQ(CommittedBarcodes(db), (std::vector<TRow>{
                                         {"5", "1", "7000000000058"},
                                         {"5", "2", "7000000000058"},
                                         {"6", "1", "7891234567895"},
                                         {"7", "1", std::nullopt},
                                         {"123", "1", "7000000001239"},
                                     }));
}
