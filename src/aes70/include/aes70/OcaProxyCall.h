#pragma once
// Typed calls over the command handler controller; the proxies are thin names over these.

#include <aes70/OcaCommandHandlerController.h>

#include <tuple>

namespace aes70::detail {

template <typename... In>
OcaMessageParameters pack(const In&... in)
{
    OcaMessageParameters p;
    (p.Add(in), ...);
    return p;
}

// Reads exactly the expected values; the outputs change only when all of them were read.
template <typename... Out>
OcaStatus unpack(const OcaMessageParameters& p, Out&... out)
{
    if (p.GetParameterCount() != sizeof...(Out))
        return OcaStatus::ParameterError;
    std::tuple<Out...> values;
    Ocp1Reader r = p.GetReader();
    const bool ok = std::apply([&](auto&... v) { return (ocp1::unmarshal(r, v) && ...); }, values);
    if (!ok || r.Remaining() != 0)
        return OcaStatus::ParameterError;
    std::tie(out...) = std::move(values);
    return OcaStatus::OK;
}

template <typename... Out, typename... In>
OcaStatus call(OcaSessionID s, OcaONo o, const OcaMethodID& m, std::tuple<const In&...> in, Out&... out)
{
    OcaMessageParameters response;
    const OcaStatus status = OcaCommandHandlerController::GetInstance().SendCommandWithResponse(
        s, o, m, std::apply([](const auto&... v) { return pack(v...); }, in), response);
    if (status != OcaStatus::OK)
        return status;
    return unpack(response, out...);
}

template <typename... Out>
OcaStatus get(OcaSessionID s, OcaONo o, const OcaMethodID& m, Out&... out)
{
    return call(s, o, m, std::tuple<>(), out...);
}

template <typename... In>
OcaStatus set(OcaSessionID s, OcaONo o, const OcaMethodID& m, const In&... in)
{
    OcaMessageParameters response;
    return OcaCommandHandlerController::GetInstance().SendCommandWithResponse(s, o, m, pack(in...), response);
}

template <typename... In>
bool begin(OcaSessionID s, OcaONo o, const OcaMethodID& m, OcaUint32& handle, IAsyncDelegate* d, void* c,
           const In&... in)
{
    return OcaCommandHandlerController::GetInstance().BeginSendCommandWithResponse(s, o, m, pack(in...), handle, d, c);
}

template <typename... Out>
OcaStatus end(OcaSessionID s, OcaUint32 handle, Out&... out)
{
    OcaMessageParameters response;
    const OcaStatus status = OcaCommandHandlerController::GetInstance().EndSendCommandWithResponse(s, handle, response);
    if (status != OcaStatus::OK || sizeof...(Out) == 0)
        return status;
    return unpack(response, out...);
}

} // namespace aes70::detail
