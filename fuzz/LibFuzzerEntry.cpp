// The libFuzzer entry of a fuzz program, which holds exactly one target.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vesk::fuzz::Entry entry = [] {
        auto& all = vesk::fuzz::targets();
        if (all.size() != 1 || !all.begin()->second.entry)
            vesk::fuzz::fail("a fuzz program holds exactly one target");
        return all.begin()->second.entry;
    }();
    return entry(data, size);
}
