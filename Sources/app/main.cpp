// The program's entry: one executable that starts as the studio, the audio companion or the command line.
#include <QtQml/qqmlextensionplugin.h>

#include "app/BundleInfo.h"
#include "frame/Launcher.h"
#include "frame/Studio.h"
#include "stage/Studio.h"
#include "instruments/InstrumentViews3.h"
#include "strings/StringBoardView3.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)

int main(int argc, char** argv) {
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    const quillmar::frame::FixedBundle3 bundle({{std::string(quillmar::frame::Launcher::audioOnlyKey),
                                                 quillmar::app::velunAudioOnly}});
    quillmar::frame::Launcher::main(argc, argv, bundle);
    return 0;
}
