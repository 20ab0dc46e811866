#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Writes a PDF 1.4 file front to back through `write`, a page at a time: a
// page's objects go out as soon as it is added, so what is kept grows only
// by an offset per object (the cross-reference table at the end needs
// them), not with what the pages hold. Text is set in two standard fonts,
// /F1 Helvetica and /F2 Helvetica-Bold, both with WinAnsiEncoding
// (Windows-1252 bytes as they are). The bytes depend only on the pages
// added: no date, no random file identifier.
class TPdfWriter
{
public:
    explicit TPdfWriter(std::function<void(std::string_view)> write);
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    // A page of width x height points whose content stream is `content`.
    void AddPage(double width, double height, std::string_view content);
    // The page tree, the cross-reference table and the trailer; after the
    // last page, once.
    void Finish();

    unsigned Pages() const { return pages_; }

private:
    void Write(std::string_view bytes);
    void BeginObject(unsigned number);

    std::function<void(std::string_view)> write_;
    std::uint64_t offset_ = 0;
    std::vector<std::uint64_t> offsets_; // by object number; [0] unused
    unsigned pages_ = 0;
    bool finished_ = false;
};

// A number as a content stream or a dictionary writes it: at most three
// decimals, no exponent, no trailing zeros, the same on every platform.
std::string PdfNumber(double value);
// A literal string: ( ) and \ escaped, the bytes otherwise as they are.
std::string PdfString(std::string_view bytes);
