/*
 * Emits a PDF as numbered objects and remembers the byte offset at which each began. The
 * constructor writes the header, the catalog and the two fonts, each AddPage a page object and its
 * content stream, and Finish the page tree, the offset table and the trailer. All output passes
 * through Write, whose running count gives BeginObject its offsets, so a byte sent any other way
 * would shift every later one.
 */
#include "PdfWriter.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{
// Fixed numbers let an object be referred to before it is written: the catalog names object 2 at
// once, though Finish writes it last.
constexpr unsigned CatalogObject = 1;
constexpr unsigned PagesObject = 2;
constexpr unsigned RegularFontObject = 3;
constexpr unsigned BoldFontObject = 4;
constexpr unsigned FirstPageObject = 5; // then each page's content stream, and so on

// Two numbers a page: page 0 is object 5 with its content in 6, page 1 is 7 with 8.
unsigned PageObject(unsigned page)
{
    return FirstPageObject + 2 * page;
}

std::string Reference(unsigned object)
{
    return std::to_string(object) + " 0 R";
}
}

std::string PdfNumber(double value)
{
    // Thousandths, rounded half away from zero; whole numbers written bare.
    const long long thousandths = std::llround(value * 1000.0);
    // Integer arithmetic keeps the locale's decimal comma out: 12.5 becomes 12500, then "12" and
    // "500", then "12.5".
    std::string text = thousandths < 0 ? "-" : "";
    const unsigned long long magnitude = static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
    text += std::to_string(magnitude / 1000);
    unsigned long long fraction = magnitude % 1000;
    if (fraction != 0) {
        char decimals[4];
        // The padding keeps zeros after the point: 0.05 leaves 50, written "050" and trimmed to
        // "05". A fraction other than zero has a digit that stops the trimming.
        std::snprintf(decimals, sizeof decimals, "%03llu", fraction);
        std::string digits = decimals;
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text == "-0" ? "0" : text;
}

std::string PdfString(std::string_view bytes)
{
    std::string text = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + ")";
}

TPdfWriter::TPdfWriter(std::function<void(std::string_view)> write) : write_(std::move(write)), offsets_(FirstPageObject)
{
    // The second line's bytes above 127 tell tools the file is binary.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    BeginObject(CatalogObject);
    Write("<< /Type /Catalog /Pages " + Reference(PagesObject) + " >>\nendobj\n");
    BeginObject(RegularFontObject);
    Write("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n");
    BeginObject(BoldFontObject);
    Write("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n");
}

void TPdfWriter::Write(std::string_view bytes)
{
    write_(bytes);
    offset_ += bytes.size();
}

// Call it right before the object's first byte, as the current offset is what the table will hold.
void TPdfWriter::BeginObject(unsigned number)
{
    if (offsets_.size() <= number)
        offsets_.resize(number + 1);
    offsets_[number] = offset_;
    Write(std::to_string(number) + " 0 obj\n");
}

void TPdfWriter::AddPage(double width, double height, std::string_view content)
{
    if (finished_)
        throw std::logic_error("TPdfWriter::AddPage: the file is finished");
    const unsigned page = PageObject(pages_);
    BeginObject(page);
    Write("<< /Type /Page /Parent " + Reference(PagesObject) + " /MediaBox [0 0 " + PdfNumber(width) + " " +
          PdfNumber(height) + "] /Resources << /Font << /F1 " + Reference(RegularFontObject) + " /F2 " +
          Reference(BoldFontObject) + " >> >> /Contents " + Reference(page + 1) + " >>\nendobj\n");
    BeginObject(page + 1);
    // Length counts the content alone; the line break before endstream is not part of it.
    Write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n");
    Write(content);
    Write("\nendstream\nendobj\n");
    ++pages_;
}

void TPdfWriter::Finish()
{
    if (finished_)
        throw std::logic_error("TPdfWriter::Finish: finished already");
    // Set before anything is written, so if `write` throws midway a second call is refused rather
    // than appending another ending.
    finished_ = true;
    // Written last because Kids and Count need the final number of pages.
    BeginObject(PagesObject);
    std::string kids;
    for (unsigned page = 0; page < pages_; ++page)
        kids += (page == 0 ? "" : " ") + Reference(PageObject(page));
    Write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_) + " >>\nendobj\n");

    const std::uint64_t xref = offset_;
    // The size includes entry 0, the head of the free list: one page gives objects 1 to 6 and a
    // size of 7.
    Write("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n");
    std::string entries;
    for (std::size_t object = 1; object < offsets_.size(); ++object) {
        char entry[21];
        // The format requires entries of exactly 20 bytes, line end included, so a reader can seek
        // to one by number; the 21st char holds the terminator.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[object]));
        entries += entry;
    }
    Write(entries);
    Write("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + Reference(CatalogObject) +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}
