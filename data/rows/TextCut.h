#pragma once

#include <cstddef>
#include <string_view>

// Character sets whose texts are UTF-8: UNICODE_FSS and UTF8, by the id
// the client library reports for a column.
bool IsUtf8CharacterSet(unsigned characterSetId);

// The longest start of text that holds at most characters characters and
// maxBytes bytes, cut between characters: a UTF-8 character is its lead
// byte and the continuation bytes (10xxxxxx) after it; any other character
// set is taken as one byte a character.
std::string_view FirstCharacters(std::string_view text, std::size_t characters, std::size_t maxBytes, bool utf8);
