#pragma once

// Enumerations of the Hux protocol with their wire values; the server and the
// client end include this one definition so the two can never drift apart.

namespace quibel {
namespace common {

enum class HuxMethod : int {
    GET = 1,
    PUT = 2,
    POST = 3,
    DEL = 4,
    SUB = 5,
    UNSUB = 6,
};

// There is deliberately no value 2.
enum class HuxEventType : int {
    CHANGED = 1,
    ADDED = 3,
    REMOVED = 4,
};

enum class HuxStatus : int {
    OK = 200,
    BAD_REQUEST = 400,
    FORBIDDEN = 403,
    NOT_FOUND = 404,
    // Carried out, it would undo a change made by someone else: a save over a file that changed
    // on disk since it was opened or saved here.
    CONFLICT = 409,
    // Never on the wire: the client makes it up when a response does not arrive in time.
    REQUEST_TIMEOUT = 408,
    INTERNAL_SERVER_ERROR = 500,
    NOT_IMPLEMENTED = 501,
    // The peer has as many requests in progress as one peer may have.
    SERVICE_UNAVAILABLE = 503,
};

enum class HuxProtocolVersion : int {
    V1 = 1, // client-only layout
    V2 = 2, // the layout the server speaks
};

} // namespace common
} // namespace quibel
