#pragma once

// Makes ZeroMQ receives fail with EINTR, as they do when a signal arrives while ZeroMQ waits.
// A test program that links this overrides zmq_msg_recv for every library it loads; a real
// signal cannot be timed into a receive that does not block, which is where frames are
// discarded.

#include <thread>

namespace huxtest {

enum class Interrupt {
    None,
    Every,       // each receive fails once with EINTR before it goes through
    Discarding,  // only non-blocking receives (dropping the rest of a message, wake-up bytes)
};

// From now on, on every thread but the calling one. Returns how many receives failed so far.
void interruptReceives(Interrupt mode);
int interruptedReceives();

// Restores plain receives when the scope ends.
class InterruptedReceives {
public:
    explicit InterruptedReceives(Interrupt mode) { interruptReceives(mode); }
    ~InterruptedReceives() { interruptReceives(Interrupt::None); }
    InterruptedReceives(const InterruptedReceives&) = delete;
    InterruptedReceives& operator=(const InterruptedReceives&) = delete;
};

} // namespace huxtest
