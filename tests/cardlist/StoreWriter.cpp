// Keeps changing a settings file through the card store, as fast as it can, until it
// is killed: appends cards up to 30, then removes the first one, and writes the
// start-up keys between store changes. Writes one byte to its standard output when it
// starts its work. Exits 3 when the file it finds cannot be loaded, 4 when a write
// fails.
#include <cstdio>
#include <string>

#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string path = argv[1];
    std::fputc('!', stdout);
    std::fflush(stdout);
    for (int round = 0; round < 1000000; ++round) {
        CardStore store(path);
        if (store.LoadCardList()) {
            return 3;
        }
        bool written;
        if (round % 2 == 1) {
            StartupSettings settings{1, round % 4, 0, 1};
            written = static_cast<bool>(SaveStartupSettings(path, settings, std::to_string(round)));
        } else if (store.Count() < 30) {
            ScreenInfo record;
            record.CardType = 21;
            record.CommunicationMode = 1;
            record.NetPort = 5005 + round % 100;
            record.SetIp("10.78." + std::to_string(round % 256) + "." +
                         std::to_string(round % 200));
            written = static_cast<bool>(store.AppendCard(record));
        } else {
            written = static_cast<bool>(store.RemoveCard(0));
        }
        if (!written) {
            return 4;
        }
    }
    return 0;
}
