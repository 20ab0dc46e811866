#pragma once

// A field whose new value no row of another owner may hold, as the table
// sets it and its queue of rows to write takes it. Fields are named by
// their index in the row layout. Plain data, so the table's header carries
// it without the client library's.
struct TWriteGuard
{
    unsigned guarded;
    unsigned owner;
    // Whether the range of the new values is probed before each row is
    // looked up (see TRowGroupUpdate::TGuard).
    bool rangeProbe = true;
};
