#pragma once

#include <stdexcept>
#include <string>

// How a press of Ok ended, for the window's thread to tell the user once the
// work is over. A failure is not an outcome: it is raised.
struct TPressOutcome
{
    // The plain message to show; empty when there is nothing to say (a
    // press cancelled before it opened the table).
    std::string message;
    // The database could not be opened: after the message the program ends.
    bool endsProgram = false;
};

// A press whose database did not answer a cancel: the connection was cut
// from this side, and the server undoes what the press had written.
class EConnectionAbandoned : public std::runtime_error
{
public:
    EConnectionAbandoned();
};
