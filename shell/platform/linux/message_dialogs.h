#pragma once

#include "core/message_dialogs.h"

namespace tavro::linux_shell {

// GTK message dialogs, run on the main thread whichever thread asks.
class GtkMessageDialogs final : public MessageDialogs {
  public:
    std::optional<std::size_t> ask(const DialogRequest& request) override;
};

}  // namespace tavro::linux_shell
