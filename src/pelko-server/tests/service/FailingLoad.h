#pragma once
// A service that takes the file when it is staged and fails its load once: a failure after the
// open project was given up, as a full disk or a fault no check foresaw would make it.

#include <quibelserver-model/Service.h>

#include <memory>

namespace pelko::server::test {

class FailingLoad : public quibel::server::Service {
public:
    using Service::Service;
    bool load(const std::shared_ptr<quibel::server::FileContainer>&) override
    {
        if (!failing)
            return true;
        failing = false;
        setLoadRefusal("damaged: the test's part cannot be taken");
        return false;
    }
    bool failing = true;
};

} // namespace pelko::server::test
