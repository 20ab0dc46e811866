#pragma once

// The process's exit status, for main to return once every object it made
// is gone (the transaction committed, the connection detached). When an
// attach the user abandoned still waits for its server, the client
// library's exit handling would wait for it too, up to the connect timeout:
// the process then leaves at once, its output flushed, without that handling.
int LeaveProcess(int status);
