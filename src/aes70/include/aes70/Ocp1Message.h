#pragma once
// OCP.1 PDUs: the sync byte 0x3B, a header (protocol version 1, PDU size without the sync byte,
// message type, message count) and messages of that type.

#include <aes70/OcaTypes.h>
#include <aes70/aes70_export.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

constexpr OcaUint8 OCP1_SYNC_BYTE = 0x3B;
constexpr OcaUint16 OCP1_PROTOCOL_VERSION = 1;
constexpr std::size_t OCP1_HEADER_SIZE = 10; // sync byte included

enum class Ocp1MessageType : OcaUint8 {
    Command = 0,
    CommandResponseRequired = 1,
    Notification = 2,
    Response = 3,
    KeepAlive = 4,
};

// Parameters: a count and the marshalled values.
struct AES70_EXPORT Ocp1Parameters {
    OcaUint8 count = 0;
    std::vector<OcaUint8> bytes;
};

struct AES70_EXPORT Ocp1Command {
    OcaUint32 handle = 0;
    OcaONo targetONo = 0;
    OcaMethodID methodId;
    Ocp1Parameters parameters;
};

struct AES70_EXPORT Ocp1Response {
    OcaUint32 handle = 0;
    OcaStatus status = OcaStatus::OK;
    Ocp1Parameters parameters;
};

// A notification as AES70-3 gives it: the subscriber's method, its context and the event;
// eventParameters holds what follows the event (for PropertyChanged: property id, value, change type).
struct AES70_EXPORT Ocp1Notification {
    OcaONo targetONo = 0;
    OcaMethodID methodId;
    OcaBlob context;
    OcaEvent event;
    std::vector<OcaUint8> eventParameters;
};

struct AES70_EXPORT Ocp1KeepAlive {
    OcaUint16 heartbeatSeconds = 0;
};

struct AES70_EXPORT Ocp1Pdu {
    Ocp1MessageType type = Ocp1MessageType::Command;
    std::vector<Ocp1Command> commands; // Command and CommandResponseRequired
    std::vector<Ocp1Response> responses;
    std::vector<Ocp1Notification> notifications;
    std::optional<Ocp1KeepAlive> keepAlive;
};

AES70_EXPORT std::vector<OcaUint8> EncodeCommandPdu(const std::vector<Ocp1Command>& commands, bool responseRequired);
AES70_EXPORT std::vector<OcaUint8> EncodeResponsePdu(const std::vector<Ocp1Response>& responses);
AES70_EXPORT std::vector<OcaUint8> EncodeNotificationPdu(const std::vector<Ocp1Notification>& notifications);
AES70_EXPORT std::vector<OcaUint8> EncodeKeepAlivePdu(OcaUint16 heartbeatSeconds);

// Splits a byte stream into PDUs. Feed what arrives; Next gives complete PDUs in order.
class AES70_EXPORT Ocp1PduParser {
public:
    enum class Result { Pdu, NeedMore, Error };
    explicit Ocp1PduParser(std::size_t maxPduSize = 1u << 20) : m_maxPduSize(maxPduSize) {}
    void Feed(const OcaUint8* data, std::size_t size);
    // On Error the stream cannot be trusted any more; error() tells why.
    Result Next(Ocp1Pdu& pdu);
    const std::string& error() const { return m_error; }
    // The bytes of the PDU the last Next call gave.
    const std::vector<OcaUint8>& lastPdu() const { return m_last; }

private:
    std::vector<OcaUint8> m_buffer;
    std::vector<OcaUint8> m_last;
    std::size_t m_maxPduSize;
    std::string m_error;
};

// Decodes one complete PDU (sync byte included); false with a reason on malformed input.
AES70_EXPORT bool DecodePdu(const OcaUint8* data, std::size_t size, Ocp1Pdu& pdu, std::string& error);
