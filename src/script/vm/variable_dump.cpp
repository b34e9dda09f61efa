#include "script/vm/variable_dump.h"

#include <new>
#include <nlohmann/json.hpp>

#include "platform/encoding.h"
#include "platform/files.h"
#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "script/vm/variables.h"

namespace corvane::vm {
namespace {

using json = nlohmann::json;

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
// The text is handed on in pieces of about this size, so that a dump of large arrays never
// needs memory in proportion to the whole file.
constexpr size_t kChunkSize = 1 << 20;

// Lossy conversion already replaced what UTF-8 cannot hold; replace anything left over too.
std::string JsonText(std::string_view cp932) {
  return json(platform::Cp932ToUtf8Lossy(cp932))
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ElementText(const VariableRecord& record, size_t e) {
  switch (record.type) {
    case VarType::kInteger:
      return std::to_string(e < record.ints.size() ? record.ints[e] : 0);
    case VarType::kReal:
      return json(e < record.reals.size() ? record.reals[e] : 0.0).dump();
    case VarType::kString:
      return JsonText(e < record.texts.size() ? std::string_view(record.texts[e]) : "");
    default:
      return "null";
  }
}

// Writes the dump in the layout of a JSON text indented by two spaces, handing each piece to
// emit as it grows past the chunk size.
template <typename Emit>
void WriteDump(Emit&& emit) {
  std::string out = "{\n  \"variables\": {";
  bool first_variable = true;
  ForEachUserVariable([&](int32_t number, const VariableRecord& record) {
    out += first_variable ? "\n    \"" : ",\n    \"";
    first_variable = false;
    out += std::to_string(number) + "\": ";
    if (record.dim_count == 0) {
      out += ElementText(record, 0);
      return;
    }
    out += "[";
    for (int64_t e = 0; e < record.element_count; ++e) {
      out += e == 0 ? "\n      " : ",\n      ";
      out += ElementText(record, static_cast<size_t>(e));
      if (out.size() >= kChunkSize) {
        emit(out);
        out.clear();
      }
    }
    out += "\n    ]";
  });
  out += first_variable ? "},\n  \"error\": " : "\n  },\n  \"error\": ";
  if (runtime::AnyErrorReported()) {
    const runtime::ReportedError& first = runtime::FirstError();
    out += "{\n    \"id\": " + std::to_string(first.id) +
           ",\n    \"text\": " + JsonText(first.text) + "\n  }";
  } else {
    out += "null";
  }
  out += "\n}\n";
  emit(out);
}

// The dump without variables, when there was no memory left for the whole one: the error still
// tells what happened.
std::string ErrorOnlyDump() {
  const runtime::ReportedError& first = runtime::FirstError();
  return "{\"variables\": {}, \"error\": {\"id\": " + std::to_string(first.id) +
         ", \"text\": " + JsonText(first.text) + "}}\n";
}

}  // namespace

std::string VariableDumpJson() {
  std::string text;
  WriteDump([&](const std::string& piece) { text += piece; });
  return text;
}

bool WriteVariableDump(const std::string& utf8_path) {
  {
    platform::AtomicFileWriter writer;
    try {
      if (!writer.Open(utf8_path)) return false;
      bool ok = true;
      WriteDump([&](const std::string& piece) { ok = writer.Write(piece.data(), piece.size()); });
      return ok && writer.Commit();
    } catch (const std::bad_alloc&) {
      // The writer's destructor removes the partial file.
      runtime::OnAllocationFailure();
    }
  }
  runtime::ReportSystemError(kErrorOutOfMemory);
  const std::string text = ErrorOnlyDump();
  return platform::WriteFileAtomic(utf8_path, text.data(), text.size());
}

}  // namespace corvane::vm
