#pragma once

#include <string>

namespace tavro {

// The system's default handler for web and mail addresses (the user's browser or mail program).
class Opener {
  public:
    virtual ~Opener() = default;
    // Failures are the handler's to report; the shell ignores them.
    virtual void open(const std::string& address) = 0;
};

}  // namespace tavro
