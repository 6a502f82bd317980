// SPDX-License-Identifier: GPL-3.0-or-later
// kelvaro-render-audio: kelvaro-render with the sound devices, which kelvaro-render starts for
// --play and --list-devices.

#include "Play.h"
#include "Run.h"

namespace {

class ServerSound final : public kelvaro::render::Sound {
public:
    void ListDevices(std::ostream& out) override { kelvaro::render::ListDevices(out); }
    void Play(std::span<const std::uint8_t> signal, const kelvaro::render::Options& options,
              bool toneBlock) override {
        kelvaro::render::Play(signal, options, toneBlock);
    }
};

} // namespace

int main(int argc, char** argv) {
    return kelvaro::render::Run(argc, argv,
                                [](int&, char**) { return std::make_unique<ServerSound>(); });
}
