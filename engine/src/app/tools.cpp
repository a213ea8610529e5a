#include "app/tools.h"

#include <algorithm>
#include <stdexcept>

namespace tavro::app {

bool ToolArgs::parse(const std::vector<std::string>& accepted, std::string& error) {
  values_.clear();
  for (std::size_t i = 0; i < args_.size(); ++i) {
    const auto& a = args_[i];
    if (std::find(accepted.begin(), accepted.end(), a) == accepted.end()) {
      error = "unexpected argument " + a;
      return false;
    }
    if (i + 1 >= args_.size()) {
      error = a + " needs a value";
      return false;
    }
    values_.emplace_back(a, args_[++i]);
  }
  return true;
}

std::optional<std::string> ToolArgs::value(const std::string& name) const {
  for (const auto& [k, v] : values_)
    if (k == name) return v;
  return std::nullopt;
}

void ToolRegistry::add(std::vector<std::string> words, std::string usage, Tool tool) {
  for (const auto& e : entries_)
    if (e.words == words) throw std::invalid_argument("duplicate tool");
  entries_.push_back({std::move(words), std::move(usage), std::move(tool)});
}

ToolRegistry::Found ToolRegistry::find(const std::vector<std::string>& command) const {
  Found best;
  for (const auto& e : entries_) {
    if (e.words.size() > command.size() || e.words.size() <= best.words) continue;
    if (std::equal(e.words.begin(), e.words.end(), command.begin())) best = {&e.tool, e.words.size()};
  }
  return best;
}

std::string ToolRegistry::list() const {
  std::string out;
  for (const auto& e : entries_) out += "  tavro-engine " + e.usage + "\n";
  return out;
}

}  // namespace tavro::app
