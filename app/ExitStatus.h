#pragma once

// Exit statuses of a run from a script.
namespace ExitStatus
{
constexpr int Done = 0;           // the pass ended ("Acabou")
constexpr int Failed = 1;         // any other failure, shown as an error
constexpr int InvalidDatabase = 2; // "O arquivo ... é inválido"
constexpr int Usage = 64;         // an argument the program does not know, a list it cannot write
// Ended by SIGINT (130) or SIGTERM (143), as shells report a signal: the
// press was cancelled and what it wrote committed.
constexpr int EndRequested(int signal) { return 128 + signal; }
}
