#pragma once

#include <string>
#include <string_view>
#include <vector>

// An identifier as a quoted SQL name: any case and any character stay what
// they are, and an inner double quote is doubled.
inline std::string QuoteIdentifier(std::string_view identifier)
{
    std::string quoted = "\"";
    for (char c : identifier) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// Quoted names separated by commas.
inline std::string QuotedIdentifierList(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ", ") + QuoteIdentifier(name);
    return list;
}
