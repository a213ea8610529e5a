#pragma once

#include <string>

#include "core/opener.h"

namespace tavro::linux_shell {

// Hands an address to the user's default handler through GIO (never through a shell command).
class GioOpener final : public Opener {
  public:
    void open(const std::string& address) override;
};

}  // namespace tavro::linux_shell
