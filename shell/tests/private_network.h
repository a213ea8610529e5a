#pragma once

namespace tavro::testing {

// Moves this process, and every child it starts afterwards, into a network namespace of its own
// with only loopback up, and a private /tmp/.X11-unix: fixed ports (the local profile's engine
// port) are then free whatever else runs on the machine, and X servers started here and outside
// leave each other's sockets alone. Needs root, or unprivileged user namespaces; false when
// neither works (call it before starting any thread).
bool enter_private_network();

// Whether a TCP port on 127.0.0.1 can be bound here now.
bool loopback_port_free(int port);

}  // namespace tavro::testing
