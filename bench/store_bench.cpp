// Removing the first card of a store of 1,000: the store's one replacement of the file
// against the same change made as 4,001 single-key writes, each reading the file and
// replacing it. Prints both times, their ratio, whether the files came out the same
// and how many times each replaced the file.
//
// Then the same removal on files whose card sections hold only IpAddress, so that the
// rewrite adds three keys to every section: for each count given as an argument
// (default 8,000 and 100,000 cards) the time and a checksum of the file written, to be
// compared between builds. The time per card stays about the same as the count grows
// when the rewrite is linear.
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "cardlist/CardStore.h"

namespace {

constexpr int kCards = 1000;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string StoreOfCards(int count) {
    IniFile file;
    file.WriteInt("INIT", "nCount", count);
    for (int number = 1; number <= count; ++number) {
        std::string section = "Screen" + std::to_string(number);
        file.WriteInt(section, "CardType", 21 + number % 3);
        file.WriteInt(section, "CommunicationMode", 1);
        file.WriteInt(section, "NetPort", 5005 + number % 7);
        file.WriteString(
            section, "IpAddress",
            "10.78." + std::to_string(number / 250) + "." + std::to_string(number % 250));
    }
    return file.Text();
}

// Counts the renames onto a file name in a directory while it is watched.
class ReplacementCounter {
public:
    explicit ReplacementCounter(const std::string& directory) : m_fd(inotify_init1(IN_NONBLOCK)) {
        // Watching both ends of a rename keeps the kernel from folding successive
        // renames into one event.
        inotify_add_watch(m_fd, directory.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplacementCounter() { close(m_fd); }
    int Take() {
        int count = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                count += (event->mask & IN_MOVED_TO) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Removes the first of `count` cards whose sections lack every key but IpAddress.
bool RemoveFromSparseCards(const std::string& directory, int count) {
    std::string text = "[INIT]\r\nnCount=" + std::to_string(count) + "\r\n";
    for (int number = 1; number <= count; ++number) {
        text += "[Screen" + std::to_string(number) + "]\r\nIpAddress=10." +
                std::to_string(number / 65536) + "." + std::to_string(number / 256 % 256) + "." +
                std::to_string(number % 256) + "\r\n";
    }
    const std::string path = directory + "/Sparse.ini";
    std::ofstream(path, std::ios::binary) << text;
    CardStore store(path);
    if (store.LoadCardList() || store.Count() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "store_bench: the sparse store did not load\n");
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool removed = static_cast<bool>(store.RemoveCard(0));
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    const std::string written = ReadBytes(path);
    std::printf(
        "RemoveCard(0) of %6d cards without keys: %10.3f ms, %6.2f us a card, "
        "%zu bytes written, checksum %016zx\n",
        count, seconds * 1e3, seconds * 1e6 / count, written.size(),
        std::hash<std::string>{}(written));
    std::filesystem::remove(path);
    return removed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "store_bench-XXXXXX").string();
    const std::string directory = mkdtemp(pattern.data());
    const std::string storePath = directory + "/Store.ini";
    const std::string referencePath = directory + "/Reference.ini";
    const std::string initial = StoreOfCards(kCards);
    std::ofstream(storePath, std::ios::binary) << initial;
    std::ofstream(referencePath, std::ios::binary) << initial;
    ReplacementCounter counter(directory);

    CardStore store(storePath);
    if (store.LoadCardList() || store.Count() != kCards) {
        std::fprintf(stderr, "store_bench: the store did not load\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    bool removed = static_cast<bool>(store.RemoveCard(0));
    const double storeSeconds = Seconds(std::chrono::steady_clock::now() - start);
    const int storeReplacements = counter.Take();

    // The same change as single writes: nCount, then the four keys of every card left.
    CardStore reference(referencePath);
    reference.LoadCardList();
    int writes = 0;
    auto write = [&](const std::string& section, const char* key, const std::string& value) {
        ++writes;
        return static_cast<bool>(UpdateIniFile(
            referencePath, [&](IniFile& file) { return file.WriteString(section, key, value); }));
    };
    start = std::chrono::steady_clock::now();
    bool written = write("INIT", "nCount", std::to_string(kCards - 1));
    for (std::size_t i = 1; i < reference.Count(); ++i) {
        const ScreenInfo& record = reference.At(i);
        const std::string section = "Screen" + std::to_string(i);
        written = write(section, "CardType", std::to_string(record.CardType)) &&
                  write(section, "CommunicationMode", std::to_string(record.CommunicationMode)) &&
                  write(section, "NetPort", std::to_string(record.NetPort)) &&
                  write(section, "IpAddress", record.Ip()) && written;
    }
    const double referenceSeconds = Seconds(std::chrono::steady_clock::now() - start);
    const int referenceReplacements = counter.Take();

    const bool same = removed && written && ReadBytes(storePath) == ReadBytes(referencePath);
    std::printf("store of %d cards, file of %zu bytes, in %s\n", kCards, initial.size(),
                directory.c_str());
    std::printf("RemoveCard(0):        %10.3f ms, %d replacement(s) of the file\n",
                storeSeconds * 1e3, storeReplacements);
    std::printf("%d single writes:   %10.3f ms, %d replacement(s) of the file\n", writes,
                referenceSeconds * 1e3, referenceReplacements);
    std::printf("ratio single writes / RemoveCard: %.1f\n", referenceSeconds / storeSeconds);
    std::printf("resulting files the same: %s\n", same ? "yes" : "NO");

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {8000, 100000};
    }
    bool sparseRemoved = true;
    for (const int count : counts) {
        sparseRemoved = RemoveFromSparseCards(directory, count) && sparseRemoved;
    }
    std::filesystem::remove_all(directory);
    return same && sparseRemoved ? 0 : 1;
}
