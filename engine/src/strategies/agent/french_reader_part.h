#pragma once
// What the reader's units share: a part of a sentence with its tokens, the word tests over them,
// the kinds of element a part speaks of, and how a finding is noted.
#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "strategies/agent/french_reader.h"
#include "strategies/agent/french_text.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;
using Toks = std::vector<Token>;

struct Part {
    string_view text;
    Toks toks;
};

enum class Kind { general, stop, target, risk, exit };

inline bool is(const Toks& t, std::size_t i, string_view w) {
    return i < t.size() && t[i].text == w;
}

inline bool oneOf(string_view w, std::initializer_list<string_view> words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// How many tokens from `i` spell `words`, or 0.
inline std::size_t seq(const Toks& t, std::size_t i, std::initializer_list<string_view> words) {
    std::size_t k = 0;
    for (const auto w : words) {
        if (!is(t, i + k, w)) return 0;
        ++k;
    }
    return k;
}

inline bool has(const Toks& t, std::size_t b, std::size_t e,
                std::initializer_list<string_view> words) {
    for (std::size_t i = b; i < e; ++i)
        if (oneOf(t[i].text, words)) return true;
    return false;
}

inline json numberJson(const std::string& text) { return json::parse(text); }

inline void add(std::vector<Finding>& out, std::string slot, std::string topic, std::string words,
                json value, std::string note = {}) {
    out.push_back(
        {std::move(slot), std::move(topic), trimmed(words), std::move(value), std::move(note), {}});
}

inline void unsupported(std::vector<Finding>& out, const Part& p, const std::string& note) {
    add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr, note);
}

}  // namespace tavro::agent::reader
