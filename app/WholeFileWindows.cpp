#include "WholeFile.h"

#include "Windows1252.h"
#include "WindowsFiles.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <utility>

namespace
{
// The system's own text for an error, in Windows-1252, without the full
// stop and line end it comes with (the messages put it in parentheses).
std::string SystemReason(DWORD error)
{
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, static_cast<DWORD>(std::size(text)), nullptr);
    std::string reason;
    for (DWORD at = 0; at < length; ++at)
        reason += UnicodeToWindows1252(text[at]).value_or('?');
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? "erro " + std::to_string(error) : reason;
}

// The folder the path names its file in.
std::wstring FolderOf(const std::wstring& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::wstring(L".") : folder.wstring();
}

// What is at a path that exists, to a file about to replace it.
enum class TFound
{
    Replaceable, // an empty file or one the kind may replace
    AnotherFile,
    NotRegular, // a link, a folder, a device, a pipe
};

TFound WhatIsAt(const std::wstring& path, const WIN32_FILE_ATTRIBUTE_DATA& status, const TWholeFileKind& kind)
{
    // A reparse point (a symbolic link, a junction) is not followed, as a
    // symbolic link is not on Linux.
    if (status.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return TFound::NotRegular;
    const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::uint64_t size = std::uint64_t(status.nFileSizeHigh) << 32 | status.nFileSizeLow;
    if (!file)
        return size == 0 ? TFound::Replaceable : TFound::AnotherFile;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return TFound::NotRegular;
    if (size == 0)
        return TFound::Replaceable;
    std::string start(kind.startBytes, '\0');
    std::size_t got = 0;
    for (DWORD read = 1; read > 0 && got < start.size(); got += read) {
        if (!ReadFile(file.Get(), start.data() + got, static_cast<DWORD>(start.size() - got), &read, nullptr))
            break;
    }
    start.resize(got);
    return kind.mayReplace(start) ? TFound::Replaceable : TFound::AnotherFile;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The six characters mkstemp's names end with on Linux.
std::wstring RandomSuffix(std::mt19937& random)
{
    static constexpr wchar_t Characters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Characters) - 2);
    std::wstring suffix;
    for (int i = 0; i < 6; ++i)
        suffix += Characters[pick(random)];
    return suffix;
}

// Removes the partial files of the list, beside it, that no run has open:
// the ones runs killed before their end left. A run keeps its own open
// without sharing its deletion, so the system refuses to remove those.
void RemoveAbandonedPartials(const std::wstring& stem, const std::wstring& own)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((stem + L"??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::wstring folder = std::filesystem::path(stem).parent_path().wstring();
    do {
        const std::wstring partial = folder + L"\\" + found.cFileName;
        const bool plainFile = !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        if (plainFile && partial != own && partial.size() == stem.size() + 6)
            DeleteFileW(partial.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void CloseFile(void* handle)
{
    CloseHandle(handle);
}

// What is at a path that exists must be an empty file or one the kind may replace.
void RefuseUnlessReplaceable(const std::wstring& path, const WIN32_FILE_ATTRIBUTE_DATA& status,
                             const std::string& shownPath, const TWholeFileKind& kind)
{
    switch (WhatIsAt(path, status, kind)) {
    case TFound::NotRegular:
        throw EWholeFile(kind.notRegularFile(shownPath));
    case TFound::AnotherFile:
        throw EWholeFile(kind.wouldReplaceAnotherFile(shownPath));
    case TFound::Replaceable:
        break;
    }
}
}

TWholeFile::TWholeFile(std::string path, std::string shownPath, const TWholeFileKind& kind)
    : path_(WideFromCodePage(path, CP_ACP)), shownPath_(std::move(shownPath)), kind_(kind)
{
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &status)) {
        const bool folder = status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool link = status.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (folder && !link)
            throw EWholeFile(kind_.isFolder(shownPath_));
        RefuseUnlessReplaceable(path_, status, shownPath_, kind_);
    } else if (const DWORD error = GetLastError(); error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        const DWORD folder = GetFileAttributesW(FolderOf(path_).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
            throw EWholeFile(kind_.folderMissing(shownPath_));
    } else {
        throw EWholeFile(kind_.folderNotWritable(shownPath_, SystemReason(error)));
    }

    // Beside the path, so the move at the end stays within one volume; named
    // after the file, as on Linux, so that the file a run killed before its
    // end leaves behind is found beside it.
    const std::wstring stem =
        FolderOf(path_) + L"\\" + std::filesystem::path(path_).filename().wstring() + L".parcial-";
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        std::wstring candidate = stem;
        candidate += RandomSuffix(random);
        const HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = {file, CloseFile};
            temporaryPath_ = std::move(candidate);
            break;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
            throw EWholeFile(kind_.folderNotWritable(shownPath_, SystemReason(error)));
    }
    RemoveAbandonedPartials(stem, temporaryPath_);
}

TWholeFile::~TWholeFile()
{
    file_.reset();
    if (!written_ && !temporaryPath_.empty())
        DeleteFileW(temporaryPath_.c_str());
}

void TWholeFile::Append(std::string_view bytes)
{
    if (written_ || !file_)
        throw std::logic_error("TWholeFile::Append: the file is in place already");
    if (!WriteAll(file_.get(), bytes))
        throw EWholeFile(kind_.notWritten(shownPath_, SystemReason(GetLastError())));
}

void TWholeFile::Commit()
{
    if (written_ || !file_)
        throw std::logic_error("TWholeFile::Commit: the file is in place already");
    const auto failed = [this](DWORD error) { return EWholeFile(kind_.notWritten(shownPath_, SystemReason(error))); };
    if (!FlushFileBuffers(file_.get()))
        throw failed(GetLastError());
    if (!CloseHandle(file_.release()))
        throw failed(GetLastError());
    // Whatever took the path's place during the press must be as safe to
    // replace as what was checked before it.
    if (WIN32_FILE_ATTRIBUTE_DATA status{}; GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &status)) {
        RefuseUnlessReplaceable(path_, status, shownPath_, kind_);
    }
    // rename() does not replace a file on Windows; write-through returns
    // once the move is on the disk.
    if (!MoveFileExW(temporaryPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw failed(GetLastError());
    written_ = true;
}
