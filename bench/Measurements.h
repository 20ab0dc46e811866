#pragma once

#include "Reference.h"

#include <map>
#include <string>

// One measured run, made in a process of its own so every run starts cold
// and its memory figures are its own. Results come back as key=value lines.
using TFigures = std::map<std::string, double>;

// In the child: the reference block on a database, its attach included
// (seconds) and apart (connect_seconds).
TFigures MeasureReference(const std::string& connectionName, TReferenceWalk walk);
// The plainest forms of the table's reading and writing, to measure what
// each mechanism buys: "reads" (the plain SELECT instead of packed reads),
// "rows" (write groups with every row told whole), "lookups" (the write
// guard looking each row up, without probing the group's range first),
// "groups" (write groups as large as the engine's pace allows next to the
// engine too, not kept within half its page cache). Empty: none.
struct TPlainForms
{
    bool reads = false;
    bool rows = false;
    bool lookups = false;
    bool groups = false;
};
TPlainForms PlainFormsFromList(const std::string& list);
std::string PlainFormsList(const TPlainForms& plain);

// In the child: two presses of Ok through the real window, the settings
// file in workFolder naming the database.
TFigures MeasureWindowPass(const std::string& connectionName, const std::string& workFolder,
                           const TPlainForms& plain = {});

// In the child: one press through the real window, cancelled with the
// progress dialog's Cancelar once some barcodes are written; how long the
// user then waits for the box, unless the press was over first
// (cancel_landed 0).
TFigures MeasureCancel(const std::string& connectionName, const std::string& workFolder);

// Resident and peak resident memory of this process, in bytes.
double ResidentBytes();
double PeakResidentBytes();
