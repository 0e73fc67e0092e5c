// The program's entry: one executable that starts as the studio, the audio companion or the command line.
#include <string>

#include "app/BundleInfo.h"
#include "app/StudioParts.h"
#include "core/StartMarks.h"
#include "frame/Launcher.h"
#include "updater/UpdaterSettings3.h"

int main(int argc, char** argv) {
    quillmar::startMarks::mark("main");
    // Registration comes before the launcher so that the factories, views and window shell are in
    // place before a window can be made.
    quillmar::app::installStudioParts();
    quillmar::startMarks::mark("parts");
    using quillmar::updater::FixedBundle3;
    namespace keys = quillmar::updater::bundleKeys;
    FixedBundle3::Keys values{{std::string(keys::audioOnly), quillmar::app::velunAudioOnly},
                              {std::string(keys::shortVersion), std::string(quillmar::app::shortVersion)},
                              {std::string(keys::executable), std::string(quillmar::app::executable)},
                              {std::string(keys::identifier), std::string(quillmar::app::identifier)}};
    // An empty release version leaves the key out, so the bundle holds no entry for it instead of
    // a blank one.
    if (*quillmar::app::releaseVersion)
        values.emplace(std::string(keys::releaseVersion), std::string(quillmar::app::releaseVersion));
    // One bundle object serves both the updater settings and the launcher; this local pointer
    // keeps it alive while the launcher runs, so the reference passed below stays valid.
    auto bundle = std::make_shared<const FixedBundle3>(values);
    quillmar::updater::UpdaterSettings3 settings = quillmar::updater::UpdaterSettings3::build();
    settings.bundle = bundle;
    quillmar::updater::installUpdaterSettings(std::move(settings));
    quillmar::frame::Launcher::main(argc, argv, *bundle);
    return 0;
}
