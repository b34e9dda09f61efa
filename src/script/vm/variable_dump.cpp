#include "script/vm/variable_dump.h"

#include <nlohmann/json.hpp>

#include "platform/encoding.h"
#include "platform/files.h"
#include "runtime/error_report.h"
#include "script/vm/variables.h"

namespace corvane::vm {
namespace {

// Ordered, so that variables appear in number order (1000, 1001, ..., 10000).
using json = nlohmann::ordered_json;

json ElementValue(const VariableRecord& record, size_t e) {
  switch (record.type) {
    case VarType::kInteger:
      return e < record.ints.size() ? json(record.ints[e]) : json(0);
    case VarType::kReal:
      return e < record.reals.size() ? json(record.reals[e]) : json(0.0);
    case VarType::kString:
      return e < record.texts.size() ? json(platform::Cp932ToUtf8Lossy(record.texts[e])) : json("");
    default:
      return json(nullptr);
  }
}

// A scalar is its value; an array is the list of its elements in linear order.
json VariableValue(const VariableRecord& record) {
  if (record.dim_count == 0) return ElementValue(record, 0);
  json elements = json::array();
  for (int64_t e = 0; e < record.element_count; ++e) {
    elements.push_back(ElementValue(record, static_cast<size_t>(e)));
  }
  return elements;
}

}  // namespace

std::string VariableDumpJson() {
  json variables = json::object();
  ForEachUserVariable([&](int32_t number, const VariableRecord& record) {
    variables[std::to_string(number)] = VariableValue(record);
  });
  json error = nullptr;
  if (runtime::AnyErrorReported()) {
    const runtime::ReportedError& first = runtime::FirstError();
    error = json{{"id", first.id}, {"text", platform::Cp932ToUtf8Lossy(first.text)}};
  }
  json dump = {{"variables", std::move(variables)}, {"error", std::move(error)}};
  // Lossy conversion already replaced what UTF-8 cannot hold; replace anything left over too.
  return dump.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool WriteVariableDump(const std::string& utf8_path) {
  std::string text = VariableDumpJson();
  return platform::WriteFileAtomic(utf8_path, text.data(), text.size());
}

}  // namespace corvane::vm
