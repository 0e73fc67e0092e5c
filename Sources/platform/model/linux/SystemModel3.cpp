#include "platform/model/LanguageModel3.h"

#include "core/Failure.h"

namespace quillmar::platform {

namespace {

class NoModel final : public LanguageModel3 {
public:
    bool available() override { return false; }
    void respond(const std::string&, const std::string&, Reply reply) override {
        // Not reached through `available`; a caller that asks anyway hears an error, as from a failed model.
        reply({}, std::make_exception_ptr(Failure::invalid()));
    }
};

}  // namespace

std::shared_ptr<LanguageModel3> systemModel() {
    static const auto shared = std::make_shared<NoModel>();
    return shared;
}

}  // namespace quillmar::platform
