#pragma once

#include <string>

#include "core/message_dialogs.h"

namespace tavro {

// The two native message boxes of the update flow, in their words.
DialogRequest update_offer_dialog(const std::string& offered, const std::string& running);
DialogRequest update_failure_dialog(const std::string& error);

// The offer's answer that installs: its first button.
inline constexpr std::size_t kInstallAnswer = 0;

}  // namespace tavro
