/*
 * Checks the OCP.1 wire format against fixed byte sequences, encoding and decoding separately, so
 * that a mistake shared by encoder and decoder does not cancel out. Other tests feed the stream
 * parser single bytes and damaged PDUs, encode the base types one by one, and make sure a failed
 * read leaves its target as it was. Multi-byte numbers have the high byte first.
 */
#include <aes70/OcaMethods.h>
#include <aes70/OcaProxyCall.h>
#include <aes70/Ocp1Message.h>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<OcaUint8>;

Bytes floats(std::initializer_list<float> values)
{
    Bytes out;
    Ocp1Writer w(out);
    for (float v : values)
        w.WriteFloat32(v);
    return out;
}

// Sync byte, version 1, PDU size 0x1A, message type, message count 1; then the message: size 0x11,
// handle 1, object 0x7531, method 4.1, no parameters. A message size counts its own four bytes, so
// 17 is 4 + 4 + 4 + 4 + 1. The PDU size leaves out the sync byte: 9 header bytes + 17 = 26, in an
// array of 27.
const Bytes kGetGain = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11,
                        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x75, 0x31, 0x00, 0x04, 0x00, 0x01, 0x00};
// As above with one parameter: the float -6, C0 C0 00 00, adds four bytes to both sizes (21 and
// 30).
const Bytes kSetGain = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1E, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00,
                        0x00, 0x02, 0x00, 0x00, 0x75, 0x31, 0x00, 0x04, 0x00, 0x02, 0x01, 0xC0, 0xC0, 0x00, 0x00};
// After the handle come one byte of status and one of parameter count, then three floats: 4 + 4 +
// 1 + 1 + 12 = 22.
const Bytes kGainResponse = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1F, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00,
                             0x00, 0x01, 0x00, 0x03, 0xC0, 0xC0, 0x00, 0x00, 0xC3, 0x10, 0x00, 0x00, 0x41, 0xA0, 0x00, 0x00};
// A notification has no handle: size, target 9702 (0x25E6) and method 3.1 come first, then two
// parameters, the empty context and the event data.
const Bytes kGainNotification = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x29, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20,
                                 0x00, 0x00, 0x25, 0xE6, 0x00, 0x03, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x75,
                                 0x31, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x01, 0xC0, 0x40, 0x00, 0x00, 0x01};
const Bytes kKeepAlive30 = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x04, 0x00, 0x01, 0x00, 0x1E};

// A failed EXPECT does not stop the test, so callers assert the size of a list before they index
// into it.
Ocp1Pdu decode(const Bytes& bytes)
{
    Ocp1Pdu pdu;
    std::string error;
    EXPECT_TRUE(DecodePdu(bytes.data(), bytes.size(), pdu, error)) << error;
    return pdu;
}
} // namespace

TEST(Ocp1Message, CommandsEncodeToGoldenBytes)
{
    // true asks for a response, which shows as message type 1 in the golden bytes.
    EXPECT_EQ(EncodeCommandPdu({Ocp1Command{1, 0x7531, OcaMethods::GainGetGain, {}}}, true), kGetGain);
    EXPECT_EQ(EncodeCommandPdu({Ocp1Command{2, 0x7531, OcaMethods::GainSetGain, {1, floats({-6.0f})}}}, true), kSetGain);
}

TEST(Ocp1Message, CommandsDecodeFromGoldenBytes)
{
    const Ocp1Pdu get = decode(kGetGain);
    ASSERT_EQ(get.type, Ocp1MessageType::CommandResponseRequired);
    ASSERT_EQ(get.commands.size(), 1u);
    EXPECT_EQ(get.commands[0].handle, 1u);
    EXPECT_EQ(get.commands[0].targetONo, 0x7531u);
    EXPECT_EQ(get.commands[0].methodId, OcaMethodID(4, 1));
    EXPECT_EQ(get.commands[0].parameters.count, 0);

    const Ocp1Pdu set = decode(kSetGain);
    ASSERT_EQ(set.commands.size(), 1u);
    EXPECT_EQ(set.commands[0].methodId, OcaMethodID(4, 2));
    EXPECT_EQ(set.commands[0].parameters.count, 1);
    EXPECT_EQ(set.commands[0].parameters.bytes, floats({-6.0f}));
}

TEST(Ocp1Message, ResponseBothWays)
{
    EXPECT_EQ(EncodeResponsePdu({Ocp1Response{1, OcaStatus::OK, {3, floats({-6.0f, -144.0f, 20.0f})}}}), kGainResponse);
    const Ocp1Pdu pdu = decode(kGainResponse);
    ASSERT_EQ(pdu.responses.size(), 1u);
    EXPECT_EQ(pdu.responses[0].handle, 1u);
    EXPECT_EQ(pdu.responses[0].status, OcaStatus::OK);
    float gain = 0, min = 0, max = 0;
    EXPECT_EQ(aes70::detail::unpack(OcaMessageParameters(pdu.responses[0].parameters.count, pdu.responses[0].parameters.bytes),
                                    gain, min, max),
              OcaStatus::OK);
    EXPECT_EQ(gain, -6.0f);
    EXPECT_EQ(min, -144.0f);
    EXPECT_EQ(max, 20.0f);
}

TEST(Ocp1Message, NotificationBothWays)
{
    // Event parameters stay raw bytes, since the value's type depends on the property: 4 bytes of
    // property ID, 4 of value and 1 for the kind of change.
    Bytes parameters = ocp1::encode(OcaPropertyID(4, 1));
    const Bytes value = floats({-3.0f});
    parameters.insert(parameters.end(), value.begin(), value.end());
    parameters.push_back(1); // current value changed
    const Ocp1Notification n{9702, OcaMethodID(3, 1), OcaBlob(), OcaEvent(0x7531, OcaEventID(1, 1)), parameters};
    EXPECT_EQ(EncodeNotificationPdu({n}), kGainNotification);

    const Ocp1Pdu pdu = decode(kGainNotification);
    ASSERT_EQ(pdu.notifications.size(), 1u);
    EXPECT_EQ(pdu.notifications[0].targetONo, 9702u);
    EXPECT_EQ(pdu.notifications[0].methodId, OcaMethodID(3, 1));
    EXPECT_TRUE(pdu.notifications[0].context.IsEmpty());
    EXPECT_EQ(pdu.notifications[0].event, OcaEvent(0x7531, OcaEventID(1, 1)));
    EXPECT_EQ(pdu.notifications[0].eventParameters, parameters);
}

TEST(Ocp1Message, KeepAliveBothWays)
{
    EXPECT_EQ(EncodeKeepAlivePdu(30), kKeepAlive30);
    const Ocp1Pdu pdu = decode(kKeepAlive30);
    ASSERT_TRUE(pdu.keepAlive);
    EXPECT_EQ(pdu.keepAlive->heartbeatSeconds, 30);
    // The newer form carries milliseconds in 32 bits.
    const Bytes ms = {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x04, 0x00, 0x01, 0x00, 0x00, 0x07, 0xD0};
    // The two forms differ in length, 2 or 4 bytes after the header. 0x07D0 is 2000 ms, reported
    // as 2 s.
    EXPECT_EQ(decode(ms).keepAlive->heartbeatSeconds, 2);
}

// TCP keeps no message borders, so the parser must hold incomplete data between calls. Here the
// first PDU is complete after byte 12 and the second after byte 39.
TEST(Ocp1Message, ParserSplitsAStreamFedByteByByte)
{
    Bytes stream = kKeepAlive30;
    stream.insert(stream.end(), kGetGain.begin(), kGetGain.end());
    Ocp1PduParser parser;
    std::vector<Ocp1MessageType> types;
    for (OcaUint8 b : stream) {
        parser.Feed(&b, 1);
        Ocp1Pdu pdu;
        while (parser.Next(pdu) == Ocp1PduParser::Result::Pdu)
            types.push_back(pdu.type);
    }
    EXPECT_EQ(types, (std::vector<Ocp1MessageType>{Ocp1MessageType::KeepAlive, Ocp1MessageType::CommandResponseRequired}));
}

TEST(Ocp1Message, MalformedPdusAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Takes the bytes by value, so the golden constant stays as it is.
    auto patched = [](Bytes b, std::size_t at, OcaUint8 v) {
        b[at] = v;
        return b;
    };
    // The patched cases differ from a valid command in one byte. Index 13 is the low byte of the
    // message size, properly 17: 0x40 reaches past the end, and 5 is too short for the fixed
    // fields. Index 9 is the low byte of the message count.
    const std::vector<Case> cases = {
        {"bad sync byte", patched(kGetGain, 0, 0x3A)},
        {"protocol version 2", patched(kGetGain, 2, 0x02)},
        {"unknown message type", patched(kGetGain, 7, 0x09)},
        {"message size beyond the PDU", patched(kGetGain, 13, 0x40)},
        {"message size too small", patched(kGetGain, 13, 0x05)},
        {"two messages announced, one present", patched(kGetGain, 9, 0x02)},
        {"keep-alive of three bytes", {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x00, 0x01, 0x00, 0x1E, 0x00}},
        {"PDU size below the header", {0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01}},
        {"PDU size of 4 GB", {0x3B, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        Ocp1PduParser parser;
        parser.Feed(c.bytes.data(), c.bytes.size());
        Ocp1Pdu pdu;
        // The error must come at once: a parser that believed the 4 GB size would wait for data
        // that never arrives.
        EXPECT_EQ(parser.Next(pdu), Ocp1PduParser::Result::Error) << c.what;
        EXPECT_FALSE(parser.error().empty()) << c.what;
    }
}

TEST(Ocp1Message, BaseTypesEncodeAsAes70Gives)
{
    struct Case {
        const char* what;
        Bytes encoded;
        Bytes expected;
    };
    // The string holds 2 characters in 3 bytes, because the first takes two in UTF-8. Its literal
    // is split since b is a hex digit and would otherwise join the escape. The network address is
    // a blob of 4 bytes: an empty string's length and the port.
    const std::vector<Case> cases = {
        {"string counts code points", ocp1::encode(OcaString("\xC3\x84" "b")), {0x00, 0x02, 0xC3, 0x84, 0x62}},
        {"blob has a u16 length", ocp1::encode(OcaBlob(Bytes{0xAA, 0xBB})), {0x00, 0x02, 0xAA, 0xBB}},
        {"bitstring of 9 bits takes 2 bytes", ocp1::encode(OcaBitstring(9, {0x80, 0x80})), {0x00, 0x09, 0x80, 0x80}},
        {"mute state is one byte", ocp1::encode(OcaMuteState::Muted), {0x01}},
        {"class id", ocp1::encode(OcaClassIDs::Gain), {0x00, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05}},
        {"list of versions",
         ocp1::encode(std::vector<OcaVersion>{OcaVersion(1, 2, 3, 4)}),
         {0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0x00, 0x04}},
        {"network address of empty host, port 0", ocp1::encode(Ocp1NetworkAddress("", 0).ToNetworkAddress()),
         {0x00, 0x04, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.encoded, c.expected) << c.what;
}

TEST(Ocp1Message, TruncatedValuesLeaveTheTargetUnchanged)
{
    // The length says 5 but two characters follow, so the reader must fail before it assigns
    // anything.
    OcaString text("kept");
    const Bytes shortString = {0x00, 0x05, 'a', 'b'};
    Ocp1Reader r1(shortString);
    EXPECT_FALSE(text.Unmarshal(r1));
    EXPECT_EQ(text.GetString(), "kept");

    OcaBlob blob(Bytes{1});
    const Bytes shortBlob = {0x00, 0x03, 0x01};
    Ocp1Reader r2(shortBlob);
    EXPECT_FALSE(blob.Unmarshal(r2));
    EXPECT_EQ(blob.GetBytes(), Bytes{1});

    // Three values are announced and two are there. 2.0 could be read, yet gain keeps 1.5: unpack
    // must not store anything until all values have been read.
    float gain = 1.5f, min = 0, max = 0;
    EXPECT_EQ(aes70::detail::unpack(OcaMessageParameters(3, floats({2.0f, 3.0f})), gain, min, max),
              OcaStatus::ParameterError);
    EXPECT_EQ(gain, 1.5f);
}
