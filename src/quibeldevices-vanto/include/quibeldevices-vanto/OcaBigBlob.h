#pragma once
// An AES70 blob with a 32-bit length, for records larger than an OcaBlob's u16 length allows.

#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <aes70/OcaMarshal.h>

#include <cstdint>
#include <string>

class QUIBELDEVICES_VANTO_EXPORT OcaBigBlob : public IOcaMarshal {
public:
    OcaBigBlob() = default;
    OcaBigBlob(std::uint32_t length, const std::uint8_t* bytes);
    OcaBigBlob(const OcaBigBlob& other);
    OcaBigBlob& operator=(const OcaBigBlob& other);
    ~OcaBigBlob() override;

    void Marshal(IOcaWriter& writer) const override;
    // Refuses a length beyond the bytes that remain; the blob is left empty on any failure.
    bool Unmarshal(IOcaReader& reader) override;
    std::uint32_t GetSize(const IOcaWriter& writer) const override;
    std::string ToString() const override;

    const std::uint8_t* GetData() const { return m_bytes; }
    std::uint32_t GetDataSize() const { return m_length; }

    bool operator==(const OcaBigBlob& other) const;
    bool operator!=(const OcaBigBlob& other) const { return !(*this == other); }

private:
    void clear();

    std::uint32_t m_length = 0;
    std::uint8_t* m_bytes = nullptr;
};
