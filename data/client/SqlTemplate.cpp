/*
 * Copies a template into sql in one pass, putting a value in place of each slot. lineStart is
 * where the current line begins in sql, not in the template; it tells whether a slot starts its
 * line and how far to indent. Values are not searched for slots, so a brace inside one stays text.
 */
#include "client/SqlTemplate.h"

#include "client/IBError.h"

#include <set>

std::string FillSqlTemplate(std::string_view text, const std::map<std::string, std::string>& slots)
{
    std::string sql;
    std::set<std::string> used;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c != '{') {
            sql += c;
            if (c == '\n')
                lineStart = sql.size();
            ++at;
            continue;
        }
        const std::size_t close = text.find('}', at);
        if (close == std::string_view::npos)
            throw EComponentMisuse("FillSqlTemplate", "a slot is not closed");
        const std::string name(text.substr(at + 1, close - at - 1));
        const auto value = slots.find(name);
        if (value == slots.end())
            throw EComponentMisuse("FillSqlTemplate", "no value for slot " + name);
        used.insert(name);
        const bool startsLine = sql.find_first_not_of(' ', lineStart) == std::string::npos;
        // An empty value alone on its line takes the line with it.
        if (value->second.empty() && startsLine && close + 1 < text.size() && text[close + 1] == '\n') {
            // Drops the indentation already copied, and the step of two skips the brace and the
            // newline: "a\n  {X}\nb" with X empty gives "a\nb".
            sql.resize(lineStart);
            at = close + 2;
            continue;
        }
        // Lines after the first line up under the slot when it starts its line.
        const std::string indent = startsLine ? std::string(sql.size() - lineStart, ' ') : std::string();
        for (const char v : value->second) {
            // The indent waits for a line's first character, so blank lines get no trailing
            // spaces.
            if (!sql.empty() && sql.back() == '\n' && v != '\n')
                sql += indent;
            sql += v;
            if (v == '\n')
                lineStart = sql.size();
        }
        at = close + 1;
    }
    // Each used name is a key of slots and a repeated slot counts once, so the sizes differ only
    // when a value was left over.
    if (used.size() != slots.size())
        throw EComponentMisuse("FillSqlTemplate", "a value has no slot");
    return sql;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += items[i];
    }
    return joined;
}
