// The program's entry: one executable that starts as the studio, the audio companion or the command line.
#include "app/BundleInfo.h"
#include "app/StudioParts.h"
#include "frame/Launcher.h"

int main(int argc, char** argv) {
    quillmar::app::installStudioParts();
    const quillmar::frame::FixedBundle3 bundle({{std::string(quillmar::frame::Launcher::audioOnlyKey),
                                                 quillmar::app::velunAudioOnly}});
    quillmar::frame::Launcher::main(argc, argv, bundle);
    return 0;
}
