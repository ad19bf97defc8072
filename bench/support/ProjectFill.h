#pragma once
// A project of the given number of amplifiers with two channels and all their blocks (about 127
// entities an amplifier), made straight in a database, as the serializer and project benchmarks
// share it.

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/LimiterFaderServices.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>

#include <memory>
#include <string>

namespace vesk::bench {

template <typename E>
E* make(quibel::server::Database& db)
{
    auto entity = std::make_shared<E>(quibel::server::random_uuid());
    db.add(entity);
    return entity.get();
}

using namespace pelko::server;

inline PEQFilterBank* peqBank(quibel::server::Database& db, int points)
{
    auto* bank = make<PEQFilterBank>(db);
    for (int i = 0; i < points; ++i) {
        auto* point = make<PEQFilterPoint>(db);
        point->setIndex(static_cast<std::uint32_t>(i), false);
        point->setFrequency(100.0 * (i + 1), false);
        point->setGain(-1.5 * i, false);
        point->setQuality(1.4, false);
        point->setBank(bank);
        bank->addEq(point);
    }
    return bank;
}

// Each amplifier with error flags, a firmware update and two channels; each channel with
// its meter, fader, delay, PEQ and speaker PEQ of 10 points, GEQ of 31 bands, crossover with its
// delay, peak limiter and error flags.
inline void fillProject(quibel::server::Database& db, int amplifiers)
{
    auto* rack = make<AmplifierRack>(db);
    for (int a = 0; a < amplifiers; ++a) {
        auto* amplifier = make<Amplifier>(db);
        amplifier->setIndex(static_cast<std::uint32_t>(a), false);
        amplifier->setName("Amplifier " + std::to_string(a), false);
        amplifier->setSerialNumber("SN" + std::to_string(100000 + a), false);
        amplifier->setErrorFlags(make<AmplifierErrorFlags>(db));
        amplifier->setFirmwareUpdate(make<FirmwareUpdate>(db));
        amplifier->setRack(rack);
        rack->addAmplifier(amplifier);
        for (int c = 0; c < 2; ++c) {
            auto* channel = make<AmplifierChannel>(db);
            channel->setLabel("Ch " + std::to_string(c + 1), false);
            channel->setIndex(static_cast<std::uint32_t>(c), false);
            channel->setVu(make<Vu>(db));
            channel->setFader(make<RelativeFader>(db));
            channel->setDelay(make<Delay>(db));
            channel->setPeq(peqBank(db, 10));
            channel->setSpeakerPeq(peqBank(db, 10));
            auto* geq = make<GEQFilterBank>(db);
            for (int b = 0; b < 31; ++b) {
                auto* band = make<GEQFilterPoint>(db);
                band->setIndex(static_cast<std::uint32_t>(b), false);
                band->setFrequency(20.0 * (b + 1), false);
                band->setBank(geq);
                geq->addEq(band);
            }
            channel->setGeq(geq);
            auto* crossover = make<XOverFilter>(db);
            crossover->setDelay(make<Delay>(db));
            channel->setXover(crossover);
            auto* limiter = make<PeakLimiter>(db);
            limiter->setThresholdVpk(PeakLimiterService::dBuToVpk(PeakLimiterService::kDefaultThresholdDBu), false);
            limiter->setThresholdDBu(PeakLimiterService::kDefaultThresholdDBu, false);
            channel->setPeakLimiter(limiter);
            channel->setErrorFlags(make<AmplifierChannelErrorFlags>(db));
            channel->setAmplifier(amplifier);
            amplifier->addChannel(channel);
        }
    }
}

} // namespace vesk::bench
