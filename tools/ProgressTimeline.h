#pragma once

#include "Forms.h"

#include <chrono>
#include <functional>

// A long press played from readings, no database needed: the progress
// dialog's pictures at a third, two thirds and the end of it show what a
// press shows. The readings are those of a far link's press as a user saw
// it: 30,000 products to walk, the walk far ahead of the writes, which come
// back in groups.
inline constexpr std::chrono::milliseconds TimelineLength{9000};

// Runs the press over `window`, its Ok button `ok`, through the program's own
// background press and dialog; `picture` runs on the window's thread with
// "third", "two-thirds" and "end" at those moments of the press, the dialog
// up. Returns once the press is over.
void RunTimelinePress(TForm& window, TButton& ok, const std::function<void(const char* phase)>& picture);
