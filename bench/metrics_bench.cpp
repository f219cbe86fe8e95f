// What the metrics of run cost a large site: for a card list of 10,000 cards (or the
// count given as the first argument), the time to record one pass's results of every
// card, and the time and size of one writing of the metrics file after it: the median
// of 20 writings into a temporary directory in DIRECTORY (the second argument; the
// system's temporary directory by default; the system unit writes into /run, a
// tmpfs, which /dev/shm stands for), and of making its text alone.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "cardlist/CardStore.h"
#include "cli/Metrics.h"
#include "link/Clock.h"

namespace {

std::string StoreOfCards(int count) {
    IniFile file;
    file.WriteInt("INIT", "nCount", count);
    for (int number = 1; number <= count; ++number) {
        const std::string section = "Screen" + std::to_string(number);
        file.WriteInt(section, "CardType", 21);
        file.WriteInt(section, "CommunicationMode", 1);
        file.WriteInt(section, "NetPort", 5005);
        file.WriteString(
            section, "IpAddress",
            "10.78." + std::to_string(number / 250) + "." + std::to_string(number % 250 + 1));
    }
    return file.Text();
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int cards = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path parent =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "lumo-bench-XXXXXX").string();
    if (cards <= 0 || mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "usage: metrics_bench [CARDS [DIRECTORY]]\n");
        return 2;
    }
    const std::filesystem::path directory = pattern;
    const std::string settings = (directory / "Set.ini").string();
    const std::string path = (directory / "lumochron.prom").string();
    const FileOutcome written = ReplaceFile(settings, [cards] { return StoreOfCards(cards); });
    CardStore store(settings);
    if (!written || store.LoadCardList() || store.Count() != static_cast<std::size_t>(cards)) {
        std::fprintf(stderr, "metrics_bench: cannot make the card list\n");
        return 1;
    }

    ServiceMetrics metrics(path, store, Clock::System(), "bench");
    metrics.Schedule(CorrectionMode::Ip, std::chrono::seconds(600));
    const auto passStart = std::chrono::steady_clock::now();
    metrics.PassStarted();
    PassCounts counts;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const bool succeeded = i % 10 != 0;
        ++(succeeded ? counts.succeeded : counts.failed);
        metrics.CardResult(store.IdAt(i), succeeded, 0);
    }
    metrics.PassEnded(counts);
    const double recordMs = Milliseconds(std::chrono::steady_clock::now() - passStart);

    std::vector<double> texts;
    std::vector<double> writes;
    for (int i = 0; i < 20; ++i) {
        auto start = std::chrono::steady_clock::now();
        const std::string text = MetricsText(metrics.Snapshot());
        texts.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        if (const std::optional<std::string> failure = metrics.Write()) {
            std::fprintf(stderr, "metrics_bench: %s\n", failure->c_str());
            return 1;
        }
        writes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(texts.begin(), texts.end());
    std::sort(writes.begin(), writes.end());
    const auto size = std::filesystem::file_size(path);
    std::printf(
        "metrics of %d cards in %s: recording a pass %.1f ms; writing the file %.1f ms "
        "(median of %zu, %.1f to %.1f), making the text alone %.1f ms; %ju bytes "
        "(%.0f per card)\n",
        cards, parent.c_str(), recordMs, writes[writes.size() / 2], writes.size(), writes.front(),
        writes.back(), texts[texts.size() / 2], static_cast<std::uintmax_t>(size),
        static_cast<double>(size) / cards);
    std::filesystem::remove_all(directory);
    return 0;
}
