#pragma once

class EIBError;

// An error raised inside one of the table's own EXECUTE BLOCKs as the
// statement it stands for would have raised it: the engine adds where in
// the block it happened, which is the table's business, not the user's.
EIBError WithoutBlockFrames(const EIBError& error);
