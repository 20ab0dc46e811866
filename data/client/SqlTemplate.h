#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// SQL written as one readable text with named slots, {NAME}, filled from
// a map. A value of several lines keeps the slot's indentation on each of
// its lines, so a generated block reads as if written by hand. Every slot
// must have a value and every value a slot: a mismatch is a programming
// error, raised as EComponentMisuse. Values are SQL the program itself
// builds (identifiers quoted, numbers), never data: data goes in parameters.
std::string FillSqlTemplate(std::string_view text, const std::map<std::string, std::string>& slots);

// The items with the separator between them.
std::string Joined(const std::vector<std::string>& items, std::string_view separator);
