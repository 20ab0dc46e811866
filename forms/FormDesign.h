#pragma once

#include <string>

// Sizes in pixels at 96 pixels per inch; a denser screen scales them.
struct TFontDesign
{
    std::string name;
    int height = 0; // negative: the characters' height, as the system's font records have it
};

struct TFormDesign
{
    std::string caption; // Windows-1252
    int outerWidth = 0;  // frame included
    int outerHeight = 0;
    TFontDesign font;
};

struct TButtonDesign
{
    std::string caption; // Windows-1252
    int left = 0;        // client coordinates
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TProgressDialogTexts
{
    std::string caption; // Windows-1252
    std::string cancelButton;
};

enum class TSessionKind { Window, WithoutWindow };
