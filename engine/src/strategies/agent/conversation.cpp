/*
 * Turns a Conversation into one JSON document and back, and sorts point statuses into two groups.
 * toJson writes its keys even for an absent part, with null as the value, and conversationFrom
 * reads them with at(), which throws on a missing key. The two must therefore change together, and
 * a key newly required by the reader would make documents stored earlier fail to load.
 */
#include "strategies/agent/conversation.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// The explicit null keeps the key present, as the reader expects to find it.
template <typename T>
json optional(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

// Only null counts as absent; a value that can't convert to T makes get throw.
template <typename T>
std::optional<T> optionalFrom(const json& j) {
    if (j.is_null()) return std::nullopt;
    return j.get<T>();
}

}  // namespace

bool pending(const std::string& s) { return s == status::toAsk || s == status::asked; }
// Not the opposite of pending: not_supported and set_aside belong to neither group, so both
// functions return false for them.
bool settled(const std::string& s) {
    return s == status::translated || s == status::judgment || s == status::byDefault;
}

json toJson(const Conversation& c) {
    // Created as an array so that a conversation without points gives [] and not null.
    json points = json::array();
    for (const auto& p : c.points)
        points.push_back({{"id", p.id},
                          {"topic", p.topic},
                          {"words", p.words},
                          {"source",
                           {{"file", optional(p.source.file)},
                            {"page", optional(p.source.page)},
                            {"message", optional(p.source.message)}}},
                          {"status", p.status},
                          {"rules", p.rules},
                          {"note", p.note},
                          {"slot", p.slot},
                          {"value", p.value}});
    // Stays null when there is no question set; a set with an empty list still gives an object
    // with its id.
    json questions = nullptr;
    if (c.questions) {
        json items = json::array();
        for (const auto& q : c.questions->items) {
            json options = json::array();
            for (const auto& o : q.options)
                options.push_back({{"label", o.label}, {"description", o.description}});
            items.push_back({{"header", q.header},
                             {"question", q.question},
                             {"options", options},
                             {"multiSelect", q.multiSelect},
                             {"points", q.points},
                             {"slot", q.slot}});
        }
        questions = {{"id", c.questions->id}, {"items", items}};
    }
    json draft = nullptr;
    if (c.draft) {
        json issues = json::array();
        for (const auto& i : c.draft->issues)
            issues.push_back({{"path", i.path}, {"message", i.message}});
        draft = {{"strategy", c.draft->strategy},
                 {"valid", c.draft->valid},
                 {"issues", issues},
                 {"lines", c.draft->lines},
                 {"strategyType", optional(c.draft->strategyType)},
                 {"updatedAt", c.draft->updatedAt},
                 {"version", optional(c.draft->version)}};
    }
    return {{"points", points},
            {"questions", questions},
            {"draft", draft},
            {"base", c.base},
            {"description", c.description},
            {"messages", c.messages},
            {"questionSets", c.questionSets}};
}

// An empty object or a value that isn't an object yields the default Conversation; anything else
// must hold all the top-level keys. A throw leaves the caller with no Conversation rather than a
// half-filled one.
Conversation conversationFrom(const json& j) {
    Conversation c;
    if (!j.is_object() || j.empty()) return c;  // a row made when a file came first
    for (const auto& p : j.at("points")) {
        Point point;
        point.id = p.at("id");
        point.topic = p.at("topic");
        point.words = p.at("words");
        const auto& s = p.at("source");
        // Filled by position, so the order must be that of Source: file, page, message.
        point.source = {optionalFrom<std::string>(s.at("file")), optionalFrom<int>(s.at("page")),
                        optionalFrom<int>(s.at("message"))};
        point.status = p.at("status");
        point.rules = p.at("rules").get<std::vector<std::string>>();
        point.note = p.at("note");
        point.slot = p.at("slot");
        point.value = p.at("value");
        c.points.push_back(std::move(point));
    }
    if (const auto& q = j.at("questions"); !q.is_null()) {
        QuestionSet set{q.at("id"), {}};
        for (const auto& item : q.at("items")) {
            // Also positional: the empty braces stand for the options, which the loop below fills,
            // and the values must stay in the order Question declares its members.
            Question question{item.at("header"),
                              item.at("question"),
                              {},
                              item.at("multiSelect"),
                              item.at("points").get<std::vector<std::string>>(),
                              item.at("slot")};
            for (const auto& o : item.at("options"))
                question.options.push_back({o.at("label"), o.at("description")});
            set.items.push_back(std::move(question));
        }
        c.questions = std::move(set);
    }
    // A null draft leaves c.draft empty, which is not the same as a draft that is present with
    // valid false.
    if (const auto& d = j.at("draft"); !d.is_null()) {
        Draft draft;
        draft.strategy = d.at("strategy");
        draft.valid = d.at("valid");
        for (const auto& i : d.at("issues"))
            draft.issues.push_back({i.at("path"), i.at("message")});
        draft.lines = d.at("lines").get<std::vector<std::string>>();
        // strategyType and version go through optionalFrom because toJson writes null for them
        // when unset, and a direct conversion of null to a string or an int would throw.
        draft.strategyType = optionalFrom<std::string>(d.at("strategyType"));
        draft.updatedAt = d.at("updatedAt");
        draft.version = optionalFrom<int>(d.at("version"));
        c.draft = std::move(draft);
    }
    // base stays raw JSON, so null passes through unchanged, while the next three values must
    // convert to a string or an int.
    c.base = j.at("base");
    c.description = j.at("description");
    c.messages = j.at("messages");
    c.questionSets = j.at("questionSets");
    return c;
}

}  // namespace tavro::agent
