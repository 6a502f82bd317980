// kelvaro-render-audio: kelvaro-render with the sound devices of Qt Multimedia, which
// kelvaro-render starts for --play and --list-devices.

#include "Play.h"
#include "Run.h"

#include <QCoreApplication>

namespace {

class QtSound final : public kelvaro::render::Sound {
public:
    QtSound(int& argc, char** argv) : application_(argc, argv) {}

    void ListDevices(std::ostream& out) override { kelvaro::render::ListDevices(out); }
    void Play(const kelvaro::SignalStream& stream,
              const kelvaro::render::Options& options) override {
        kelvaro::render::Play(stream, options);
    }

private:
    // The sound devices of Qt Multimedia need the application object.
    QCoreApplication application_;
};

} // namespace

int main(int argc, char** argv) {
    return kelvaro::render::Run(argc, argv, [](int& count, char** arguments) {
        return std::make_unique<QtSound>(count, arguments);
    });
}
