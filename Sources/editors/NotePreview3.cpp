#include "editors/NotePreview3.h"

#include "devices/Preview3.h"

namespace quillmar::editors {

namespace {

class SystemPreview final : public NotePreview3 {
public:
    void run(Bytes wav, double from, double length, float level, std::string device, Ready ready) override {
        // No finished callback: the player stops and lets go of itself once `length` has played.
        preview_.run(std::move(wav), from, length, level, std::move(device), {}, std::move(ready));
    }
    void stop() override { preview_.stop(); }

private:
    devices::Preview3 preview_;
};

}  // namespace

NotePreview3::Maker NotePreview3::system() {
    return [] { return std::make_unique<SystemPreview>(); };
}

}  // namespace quillmar::editors
