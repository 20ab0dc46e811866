#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Splits text into lines: a line ends at LF or CR LF; a CR not followed by LF
// is dropped and the line goes on. A last line without an end still counts;
// an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line of a text file; raises EInOutError when it cannot be read.
std::vector<std::string> ReadTextFileLines(const std::string& path);
