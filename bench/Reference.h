#pragma once

#include <chrono>
#include <string>

// Which rows the reference's block walks, in primary-key order either way.
enum class TReferenceWalk
{
    // Every row of the table, as our pass reads them.
    WholeTable,
    // Only the rows holding the placeholder, found by the engine: the least
    // a pass that writes them could read.
    KeptRows,
};

// The same walk and update done inside the engine by one server-side block:
// a FOR SELECT in primary-key order that gives each placeholder row the
// barcode the window would give it. Attaches, runs, commits, detaches, and
// says how long the attach took.
std::chrono::steady_clock::duration RunReferencePass(const std::string& connectionName, TReferenceWalk walk);

// Count, placeholder count and a digest of (CODIGO, FILIAL, CODIGOBARRA)
// over the whole table in key order: two databases with the same digest hold
// the same barcodes row for row.
struct TTableDigest
{
    long long rows = 0;
    long long placeholders = 0;
    unsigned long long hash = 0;
    bool operator==(const TTableDigest&) const = default;
};
TTableDigest DigestProducts(const std::string& connectionName);

// Makes an index inactive, as a database that lacks it would be: the engine
// no longer keeps it or plans with it.
void DeactivateIndex(const std::string& connectionName, const std::string& indexName);
