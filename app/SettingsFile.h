#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// An input/output failure on a text file, with the run-time's classic code
// and text (2 "File not found", 3 "Path not found", 5 "Access denied",
// 100 "Disk read error").
class EInOutError : public std::runtime_error
{
public:
    EInOutError(int errorCode, const std::string& message) : std::runtime_error(message), errorCode_(errorCode) {}
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// The settings file: "tovarind.txt" in the process's current directory (not
// the program's folder), the platform's separator always appended.
std::string SettingsFilePath();

// The first line of a text handed over in pieces of any size: it ends at the
// first LF; a CR is never part of it (before an LF it ends the line with it,
// alone it is dropped and the line goes on). A UTF-8 byte-order mark at the
// very start of the text is not part of it either. Nothing after the line
// is kept, so a long tail costs no memory.
class TFirstLineReader
{
public:
    void Feed(std::string_view piece);
    // True once the line's end was seen; later pieces change nothing.
    bool Complete() const { return complete_; }
    // The line so far; empty for an empty text.
    std::string Line() const;

private:
    std::string raw_; // bytes before the first LF, CRs included
    bool complete_ = false;
};

// The first line of a text, as TFirstLineReader reads it.
std::string FirstLine(std::string_view text);

// The first line of a text file, read through to its end without keeping
// the rest; raises EInOutError when the file cannot be read.
std::string ReadTextFileFirstLine(const std::string& path);
