#include <pelko-server/serializer/Migration20170613_AddXOverDelay.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/SerializeService.h>

#include <quibelcommon-log/Log.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace pelko::server {

namespace {

// As the delay service makes a crossover's block, so that a later unit change converts a real
// maximum instead of zeroing it.
constexpr double NewBlockMaximum = 200.0;

} // namespace

Migration20170613_AddXOverDelay::Migration20170613_AddXOverDelay()
    : Migration(quibel::server::Version(1, 0, 1))
{
}

Migration20170613_AddXOverDelay::~Migration20170613_AddXOverDelay() = default;

void Migration20170613_AddXOverDelay::doUp(std::shared_ptr<quibel::server::FileContainer> container)
{
    const std::string fileName = quibel::server::SerializeService::FILENAME_ENTITIES_JSON;
    try {
        if (!container || !container->exists(fileName))
            return;
        // Read as the load reads it: a file it refuses (a class given twice) is left for the load
        // to refuse, never stored again with one of the two lists gone.
        nlohmann::json document = container->load(fileName, quibel::server::SerializeService::fileBounds());
        if (!document.is_object())
            throw std::runtime_error("the file does not hold a JSON object");
        const auto found = document.find(XOverFilter::CLASS_NAME);
        if (found == document.end() || found->empty())
            return;
        const nlohmann::json crossovers = *found;
        if (!document.contains(Delay::CLASS_NAME))
            document[Delay::CLASS_NAME] = nlohmann::json::array();
        // std::map nodes stay put, so the reference survives later insertions.
        nlohmann::json& delays = document[Delay::CLASS_NAME];

        XOverFilterJsonSerializer crossoverSerializer;
        DelayJsonSerializer delaySerializer;
        delaySerializer.setOutputData(&delays);
        nlohmann::json rewritten = nlohmann::json::array();
        for (const auto& element : crossovers) {
            nlohmann::json input = element;
            crossoverSerializer.setOutputData(&input);
            const auto crossover = std::dynamic_pointer_cast<XOverFilter>(crossoverSerializer.deserialize());
            if (!crossover)
                throw std::runtime_error("a crossover could not be read");
            if (!crossover->delayId()) {
                Delay block(quibel::server::random_uuid());
                block.setBypass(false, false);
                block.setDelay(0.0, false);
                block.setMaxDelay(NewBlockMaximum, false);
                block.setUnit(MS, false);
                block.setMaxDelayMS(NewBlockMaximum, false);
                block.setConsistent(true, false);
                crossover->setDelay(&block);
                crossover->setDelayId(block.id());
                delaySerializer.serialize(&block);
            }
            crossoverSerializer.setOutputData(&rewritten);
            crossoverSerializer.serialize(crossover.get());
        }
        document[XOverFilter::CLASS_NAME] = std::move(rewritten);
        container->store(fileName, document);
    } catch (const std::exception& error) {
        QB_LOG_WARNING << "Adding delay blocks to the crossovers of " << fileName
                       << " failed, the file is left as it was: " << error.what();
    }
}

} // namespace pelko::server
