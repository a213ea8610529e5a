#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

enum class DialogKind { information, error };

struct DialogRequest {
    DialogKind kind = DialogKind::information;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;  // left to right; the first is the default
};

// The system's message dialogs. `ask` may be called from any thread: the dialog runs on the main
// thread while the caller waits for the index of the chosen button, or nothing when it was closed.
class MessageDialogs {
  public:
    virtual ~MessageDialogs() = default;
    virtual std::optional<std::size_t> ask(const DialogRequest& request) = 0;
};

}  // namespace tavro
