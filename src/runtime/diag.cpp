/*
 * Formats printf-style texts into 1024-byte stack buffers for modal message boxes and for an
 * optional trace hook, and converts UTF-8 written in the sources to code page 932.
 */
#include "runtime/diag.h"

#include <cstdarg>
#include <cstdio>

#include "platform/encoding.h"

namespace corvane {
namespace {
// Null until SetTraceSink installs a hook; while it is null, Trace returns before formatting
// anything.
TraceSink g_trace_sink = nullptr;
}

platform::MessageBoxAnswer ShowMessage(std::string_view caption, platform::MessageBoxKind kind,
                                       platform::MessageBoxIcon icon, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Longer output is cut at 1023 bytes plus the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return platform::Get().ShowMessageBox(caption, buffer, kind, icon);
}

void Trace(const char* format, ...) {
  if (!g_trace_sink) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  g_trace_sink(buffer);
}

void SetTraceSink(TraceSink sink) {
  g_trace_sink = sink;
}

std::string Sjis(std::string_view utf8) {
  return platform::Utf8ToCp932Lossy(utf8);
}

}  // namespace corvane
