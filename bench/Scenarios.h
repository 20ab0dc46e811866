#pragma once

#include <filesystem>

// The catalogues of a later day, made once from a base catalogue and kept
// beside it (produto-N-nothing.fdb, produto-N-steady.fdb): a press on them
// finds the first pass done long ago, its old record versions swept away.

// The base after its first pass (the reference's, whose result is ours row
// for row) and a sweep: no placeholder left, nothing to write.
std::filesystem::path NothingToWriteCatalogue(const std::filesystem::path& base);

// The nothing-to-write catalogue with some 2,500 placeholders again, then
// swept: half of them new products with codes above every other, as an
// import appends them, half existing rows reset across the whole key range.
std::filesystem::path SteadyCatalogue(const std::filesystem::path& base);
