// The message-box helper for user-facing messages that are not script errors, and the
// diagnostic trace of start-up, screen-mode and renderer progress.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvane {

// Formats printf-style into a 1024-byte buffer and shows a modal message box with the caption
// (may be empty). Format and caption are code page 932 texts written by the engine itself.
platform::MessageBoxAnswer ShowMessage(std::string_view caption, platform::MessageBoxKind kind,
                                       platform::MessageBoxIcon icon, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Progress texts nobody reads in a release build; kept so that a debugger or a test can hook them.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
using TraceSink = void (*)(const char* text);
void SetTraceSink(TraceSink sink);

// A code page 932 copy of a UTF-8 text written in our sources (messages, built-in error texts).
std::string Sjis(std::string_view utf8);

}  // namespace corvane
