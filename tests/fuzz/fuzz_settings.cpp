// The settings reader on any file content: it never throws, never lets a DefaultSetout or a
// chord's setout outside 0..79 through, keeps no two chords of the same keys or buttons, orders
// the key chords by key with the most modifiers first, and logs at most one line per key (or one
// for the whole file) besides one per chord entry it leaves out.
#include <bitset>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "fuzz_file.h"
#include "recording_loader.h"

namespace {

void Check(bool property) {
    if (!property) {
        std::abort();
    }
}

bool IsSetout(std::int32_t setout) {
    return setout >= 0 && setout <= 79;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_file::Put("Pantrix-config.json", data, size);
    const pantrix::Settings settings = pantrix::ReadSettings(fuzz_file::Folder());
    Check(IsSetout(settings.DefaultSetout));

    const auto& keys = settings.SetoutKeys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Check(IsSetout(keys[i].setout));
        Check(keys[i].chord.key >= 1 && keys[i].chord.key <= 254);
        if (i > 0) {
            const auto& a = keys[i - 1].chord;
            const auto& b = keys[i].chord;
            Check(a.key < b.key ||
                  (a.key == b.key && a.modifiers != b.modifiers &&
                   std::bitset<8>(a.modifiers).count() >= std::bitset<8>(b.modifiers).count()));
        }
    }
    std::bitset<0x40000> padChords;
    for (const std::uint32_t buttons :
         {settings.PadPantrix.buttons, settings.PadPantrixDefault.buttons,
          settings.PadPantrixUndo.buttons}) {
        if (buttons != 0) {
            Check(buttons < padChords.size() && !padChords[buttons]);
            padChords[buttons] = true;
        }
    }
    for (const auto& pad : settings.PadSetouts) {
        Check(IsSetout(pad.setout));
        Check(pad.chord.buttons != 0 && pad.chord.buttons < padChords.size() &&
              !padChords[pad.chord.buttons]);
        padChords[pad.chord.buttons] = true;
    }

    const std::string problem = "[Pantrix] Pantrix-config.json: ";
    std::size_t keyLines = 0;
    for (const std::string& line : testing_loader::Texts()) {
        keyLines += line.rfind(problem + "SetoutKeys \"", 0) != 0 &&
                    line.rfind(problem + "PadSetouts \"", 0) != 0;
    }
    Check(keyLines <= 13);  // eight value keys, three pad chords, two chord objects
    return 0;
}
