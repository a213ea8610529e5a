/*
 * Keeps the command-line tools and reads their arguments. Registering a tool derives its flags
 * from its usage line, so one text drives the listing, the check of a command and the message when
 * it does not fit. A command is matched by its leading words, and what follows goes to a ToolArgs,
 * which has to be parsed before it is asked for values.
 */
#include "app/tools.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace tavro::app {
namespace {

// The usage line without its description, which follows two spaces.
std::string synopsis(const std::string& usage) { return usage.substr(0, usage.find("  ")); }

}  // namespace

// On false the pairs read so far stay in values_, so value() means something only after true.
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
    // A flag given twice is stored twice, and the first one wins.
    for (const auto& [k, v] : values_)
        if (k == name) return v;
    return std::nullopt;
}

void ToolRegistry::add(std::vector<std::string> words, std::string usage, Tool tool) {
    for (const auto& e : entries_)
        if (e.words == words) throw std::invalid_argument("duplicate tool");
    Entry entry{std::move(words), std::move(usage), std::move(tool), {}, {}};
    // The description is cut off first, so a flag mentioned there is not taken for one of the
    // tool's.
    std::istringstream in(synopsis(entry.usage));
    int depth = 0;
    for (std::string token; in >> token;) {
        const auto opens = std::count(token.begin(), token.end(), '[');
        const auto closes = std::count(token.begin(), token.end(), ']');
        // Opening brackets count before the flag test and closing ones after it, so a flag next to
        // its bracket is optional. In `--email E [--password P]`, --email is met at depth 0 and is
        // required, --password at depth 1 and is not; `P]` brings the depth back to 0.
        depth += static_cast<int>(opens);
        std::erase_if(token, [](char c) { return c == '[' || c == ']'; });
        if (token.starts_with("--")) {
            entry.flags.push_back(token);
            if (depth == 0) entry.required.push_back(token);
        }
        depth -= static_cast<int>(closes);
    }
    entries_.push_back(std::move(entry));
}

const ToolRegistry::Entry* ToolRegistry::match(const std::vector<std::string>& command) const {
    const Entry* best = nullptr;
    for (const auto& e : entries_) {
        // Only a longer match replaces best, so with both `user` and `user create` registered,
        // `user create --email E` finds the second in either order.
        if (e.words.empty() || e.words.size() > command.size() ||
            (best && e.words.size() <= best->words.size()))
            continue;
        if (std::equal(e.words.begin(), e.words.end(), command.begin())) best = &e;
    }
    return best;
}

ToolRegistry::Found ToolRegistry::find(const std::vector<std::string>& command) const {
    const auto* e = match(command);
    // The pointer leads into entries_ and may dangle after the next add().
    return e ? Found{&e->tool, e->words.size()} : Found{};
}

std::string ToolRegistry::usageError(const std::vector<std::string>& command) const {
    const auto* e = match(command);
    if (!e) return "";
    ToolArgs args({command.begin() + static_cast<long>(e->words.size()), command.end()});
    std::string error;
    if (args.parse(e->flags, error))
        for (const auto& flag : e->required)
            if (!args.value(flag)) {
                error = flag + " is needed";
                break;
            }
    return error.empty() ? "" : error + "\nusage: tavro-engine " + synopsis(e->usage);
}

std::string ToolRegistry::list() const {
    std::string out;
    for (const auto& e : entries_) out += "  tavro-engine " + e.usage + "\n";
    return out;
}

}  // namespace tavro::app
