// The test relay (support/TcpRelay.h) as a program, for the shell tests:
// prints its port, then takes one command a line on standard input (cut,
// restore) and answers "done" once the command has taken effect. Ends at
// the end of its input, closing every relayed connection.
#include "TcpRelay.h"

#include <iostream>
#include <string>

int main()
{
    TTcpRelay relay;
    std::cout << relay.Port() << std::endl;
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "cut")
            relay.Cut();
        else if (command == "restore")
            relay.Restore();
        else {
            std::cerr << "unknown command: " << command << '\n';
            return 64;
        }
        std::cout << "done" << std::endl;
    }
    return 0;
}
