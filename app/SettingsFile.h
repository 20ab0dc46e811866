#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

// The settings file's first line is longer than any database name: too
// long to be one.
class EFirstLineTooLong : public std::runtime_error
{
public:
    explicit EFirstLineTooLong(std::string start)
        : std::runtime_error("the settings file's first line is too long"), start_(std::move(start))
    {
    }
    // The line's first bytes, as many as a line may have.
    const std::string& Start() const { return start_; }

private:
    std::string start_;
};

// The settings file: "tovarind.txt" in the process's current directory (not
// the program's folder), the platform's separator always appended. On
// Windows in UTF-8, as ReadTextFileFirstLine takes it there.
std::string SettingsFilePath();

// The first line of a text handed over in pieces of any size: it ends at the
// first LF; a CR is never part of it (before an LF it ends the line with it,
// alone it is dropped and the line goes on). A UTF-8 byte-order mark at the
// very start of the text is not part of it either. Nothing after the line
// is kept, and of a line longer than MaxLineBytes no more than its start, so
// neither a long tail nor a line without an end costs memory.
class TFirstLineReader
{
public:
    // Far above any database name: a longer first line is none.
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    void Feed(std::string_view piece);
    // True once the line's end was seen, or once the line is known to be
    // too long; later pieces change nothing.
    bool Complete() const { return complete_ || TooLong(); }
    bool TooLong() const;
    // The line so far; empty for an empty text. Of a line too long, its
    // first MaxLineBytes bytes.
    std::string Line() const;

private:
    std::size_t MarkBytes() const;

    std::string kept_; // the line's bytes so far, CRs left out, a mark included
    std::size_t seen_ = 0; // bytes fed before the line's end, CRs included
    bool carriageReturnAtStart_ = false; // a CR among the text's first three bytes
    bool complete_ = false;
};

// The first line of a text, as TFirstLineReader reads it.
std::string FirstLine(std::string_view text);

// The first line of a text file, read through to its end without keeping
// the rest; raises EInOutError when the file cannot be read and
// EFirstLineTooLong, without reading on, past TFirstLineReader::MaxLineBytes.
// A file that keeps the read waiting (a FIFO, a device) is waited for in
// short slices, with checkCancelled called between them and between pieces:
// it raises to end the read.
//
// On Windows the path is UTF-8 (a path that is not is taken in the ANSI
// code page), and the line comes back as DatabaseNameFromFirstLine gives
// it with the system's ANSI code page.
std::string ReadTextFileFirstLine(const std::string& path, const std::function<void()>& checkCancelled = {});

// The name a settings file's first line gives the database, for a client
// that takes file names in the ANSI code page (Firebird's on Windows). Why
// converted here rather than passed as UTF-8 with isc_dpb_utf8_filename:
// the name is also shown in the program's messages, which are Windows-1252
// (the ANSI code page of the shops' Windows), and the client opens a local
// file through the ANSI code page either way, so UTF-8 would reach no file
// more. A line of ASCII, or one that is not strict UTF-8 (written in the
// ANSI code page by an older editor), is kept as it is; a UTF-8 line (as
// Notepad saves it) becomes `toAnsi` of its characters, or stays as it is
// when `toAnsi` gives nothing (a character the code page lacks).
std::string DatabaseNameFromFirstLine(std::string_view line,
                                      const std::function<std::optional<std::string>(std::u32string_view)>& toAnsi);

// The database name as the program's messages show it, in Windows-1252. On
// Windows the name is in the ANSI code page already. Elsewhere the name goes
// to the client as the file holds it, and a file written there holds UTF-8:
// a strict UTF-8 name is shown by its characters (one the code page lacks
// as "?"), any other byte for byte.
std::string DatabaseNameShown(const std::string& name);
